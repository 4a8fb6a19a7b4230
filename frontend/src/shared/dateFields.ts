// The typed text of the date and time fields: days are kept as "YYYY-MM-DD" and times as "HH:MM" (the
// forms the stored files use), and a field shows them in numbers in the order of the interface's
// language ("12/14/2026" in English, "14/12/2026" in Arabic; "3:05 PM" or "15:05" as the clock setting
// says). Reading is forgiving about separators, Arabic-Indic digits and a time typed without its colon.
import { localDayKey } from "../library/dayKeys";
import { dateLocale, type DateLook } from "./dates";

type DatePart = "year" | "month" | "day";
const SEPARATOR = "/";

const pad = (n: number) => String(n).padStart(2, "0");

/** The order in which the language writes a date's numbers. */
function datePartOrder(language: string): DatePart[] {
  const parts = new Intl.DateTimeFormat(dateLocale(language), {
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).formatToParts(new Date(2026, 11, 14));
  const order = parts.map((p) => p.type).filter((t): t is DatePart => t === "year" || t === "month" || t === "day");
  return order.length === 3 ? order : ["month", "day", "year"];
}

/** What a date field shows for a kept day; "" for none. */
export function dateFieldText(day: string, language: string): string {
  const parsed = splitDay(day);
  if (!parsed) return "";
  const values: Record<DatePart, string> = {
    year: String(parsed.year),
    month: pad(parsed.month),
    day: pad(parsed.day),
  };
  return datePartOrder(language)
    .map((part) => values[part])
    .join(SEPARATOR);
}

/** The example a date field gives in its label: "MM/DD/YYYY" or the Arabic letters for it. */
export function dateFieldPattern(language: string, names: Record<DatePart, string>): string {
  return datePartOrder(language)
    .map((part) => names[part])
    .join(SEPARATOR);
}

function splitDay(day: string): { year: number; month: number; day: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return null;
  const [year, month, date] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return realDay(year, month, date) ? { year, month, day: date } : null;
}

function realDay(year: number, month: number, day: number): boolean {
  const date = new Date(year, month - 1, day);
  return (
    year >= 1 && date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day && year <= 9999
  );
}

/** Arabic-Indic and Persian digits as the Western digits the fields keep. */
function westernDigits(text: string): string {
  return text.replace(/[\u0660-\u0669\u06f0-\u06f9]/g, (d) => String((d.charCodeAt(0) & 0xf) % 10));
}

const dayKey = (year: number, month: number, day: number) =>
  `${String(year).padStart(4, "0")}-${pad(month)}-${pad(day)}`;

/** The day a typed text names, or null when it names none. "" reads as no day (""). */
export function readDateField(text: string, language: string): string | null {
  const groups = westernDigits(text).match(/\d+/g) ?? [];
  if (groups.length === 0) return text.trim() === "" ? "" : null;
  // Eight digits in a row: the language's order ("12162026"), else the stored one ("20261216").
  if (groups.length === 1 && groups[0].length === 8 && westernDigits(text).trim() === groups[0]) {
    const run = groups[0];
    const order = datePartOrder(language);
    const split = order.map((part, i) => {
      const start = order.slice(0, i).reduce((at, p) => at + (p === "year" ? 4 : 2), 0);
      return run.slice(start, start + (part === "year" ? 4 : 2));
    });
    return (
      readDateField(split.join(SEPARATOR), language) ??
      readDateField(`${run.slice(0, 4)}-${run.slice(4, 6)}-${run.slice(6)}`, language)
    );
  }
  if (groups.length !== 3 || /[^\d\s/.\-\u200e\u200f,]/.test(westernDigits(text))) return null;
  // A leading four-digit year is the stored order, whatever the language.
  const order: DatePart[] = groups[0].length === 4 ? ["year", "month", "day"] : datePartOrder(language);
  const values: Partial<Record<DatePart, string>> = {};
  order.forEach((part, i) => (values[part] = groups[i]));
  const yearText = values.year!;
  if (yearText.length !== 4 && yearText.length !== 2) return null;
  const year = yearText.length === 2 ? 2000 + Number(yearText) : Number(yearText);
  const month = Number(values.month);
  const day = Number(values.day);
  return realDay(year, month, day) ? dayKey(year, month, day) : null;
}

export function dateOfDay(day: string): Date | null {
  const parsed = splitDay(day);
  return parsed ? new Date(parsed.year, parsed.month - 1, parsed.day) : null;
}

/** Which number of a field's text the caret stands in: 0, 1, 2 from the start of the text. */
export function partAt(text: string, caret: number): number {
  const groups = [...text.matchAll(/[0-9\u0660-\u0669\u06f0-\u06f9]+|[^\s\d:/]+/g)];
  let index = 0;
  for (let i = 0; i < groups.length; i++) {
    if ((groups[i].index ?? 0) <= caret) index = i;
  }
  return index;
}

/** Where the numbers of a field's text stand, as [start, end) ranges: used to select the part stepped. */
export function partRanges(text: string): Array<[number, number]> {
  return [...text.matchAll(/[0-9\u0660-\u0669\u06f0-\u06f9]+|[^\s\d:/]+/g)].map((m) => [
    m.index ?? 0,
    (m.index ?? 0) + m[0].length,
  ]);
}

/** A day moved by `by` in the part of the field at `part` (0–2 in the field's order); from `today` when empty. */
export function stepDay(day: string, part: number, by: number, language: string, today: Date): string {
  const start = dateOfDay(day);
  if (!start) return localDayKey(today);
  const which = datePartOrder(language)[part] ?? "day";
  if (which === "day") return localDayKey(new Date(start.getFullYear(), start.getMonth(), start.getDate() + by));
  const year = start.getFullYear() + (which === "year" ? by : 0);
  const month = start.getMonth() + (which === "month" ? by : 0);
  // The 31st of a month stepped into a shorter one stays on that month's last day.
  const last = new Date(year, month + 1, 0).getDate();
  return localDayKey(new Date(year, month, Math.min(start.getDate(), last)));
}

// ---- times

function dayPeriods(language: string): [string, string] {
  const format = new Intl.DateTimeFormat(dateLocale(language), { hour: "numeric", hourCycle: "h12" });
  const period = (hour: number) =>
    format.formatToParts(new Date(2026, 0, 1, hour)).find((p) => p.type === "dayPeriod")?.value ?? "";
  return [period(9) || "AM", period(15) || "PM"];
}

/** What a time field shows for a kept time; "" for none. */
export function timeFieldText(time: string, look: DateLook): string {
  const match = /^(\d{2}):(\d{2})$/.exec(time);
  if (!match) return "";
  const hour = Number(match[1]);
  const minute = match[2];
  if (look.timeFormat === "24h") return `${pad(hour)}:${minute}`;
  const [am, pm] = dayPeriods(look.language);
  return `${hour % 12 === 0 ? 12 : hour % 12}:${minute} ${hour < 12 ? am : pm}`;
}

/** The time a typed text names ("HH:MM"), "" for an empty text, or null when it names none. */
export function readTimeField(text: string, language: string): string | null {
  const plain = westernDigits(text).trim();
  if (plain === "") return "";
  const [am, pm] = dayPeriods(language).map((p) => p.toLowerCase());
  const words = plain
    .toLowerCase()
    .replace(/[\d:.\s\u200e\u200f]+/g, " ")
    .trim();
  let period: "am" | "pm" | null = null;
  if (words !== "") {
    if (words === am || /^a\.?m?\.?$/.test(words) || words === "ص") period = "am";
    else if (words === pm || /^p\.?m?\.?$/.test(words) || words === "م") period = "pm";
    else return null;
  }
  const groups = plain.match(/\d+/g) ?? [];
  let hour: number;
  let minute: number;
  if (groups.length === 1 && groups[0].length >= 3 && groups[0].length <= 4) {
    // "1430" and "930" read as 14:30 and 9:30.
    hour = Number(groups[0].slice(0, -2));
    minute = Number(groups[0].slice(-2));
  } else if (groups.length === 1 && groups[0].length <= 2) {
    hour = Number(groups[0]);
    minute = 0;
  } else if (groups.length === 2 && groups[0].length <= 2 && groups[1].length === 2) {
    hour = Number(groups[0]);
    minute = Number(groups[1]);
  } else {
    return null;
  }
  if (minute > 59) return null;
  if (period) {
    if (hour < 1 || hour > 12) return null;
    hour = (hour % 12) + (period === "pm" ? 12 : 0);
  } else if (hour > 23) {
    return null;
  }
  return `${pad(hour)}:${pad(minute)}`;
}

/** A time moved by `by` in the hour (0), minute (1) or day-period (2) part; wraps round the day. */
export function stepTime(time: string, part: number, by: number, now: Date): string {
  const match = /^(\d{2}):(\d{2})$/.exec(time);
  if (!match) return `${pad((now.getHours() + 1) % 24)}:00`;
  const minutes = Number(match[1]) * 60 + Number(match[2]);
  const step = part === 0 ? 60 : part === 1 ? 1 : 12 * 60;
  const next = (((minutes + by * step) % 1440) + 1440) % 1440;
  return `${pad(Math.floor(next / 60))}:${pad(next % 60)}`;
}
