// Every date and time the interface shows is written here, so that one day reads the same on every
// screen: the language's own words and order, Western digits in both languages (as the interface texts
// use), and hours on the 12- or 24-hour clock the settings choose.
import { useMemo } from "react";
import { useStore } from "../store";

// The clock matters only to the styles that show a time.
export type DateLook = { language: string; timeFormat?: "12h" | "24h" };

type DateStyle =
  /** "Dec 14, 2026" */
  | "date"
  /** "Dec 14" this year, "Dec 14, 2025" in another */
  | "shortDate"
  /** "Dec 14, 2026, 3:05 PM" */
  | "dateTime"
  /** "Dec 14, 2026, 3:05:09 PM", for moments that the minute does not tell apart */
  | "dateTimeSeconds"
  /** "3:05 PM" */
  | "time"
  /** "Monday, December 14" */
  | "longDay"
  /** "December 2026" */
  | "monthYear"
  /** "Mon" */
  | "weekday"
  /** "M", for a column of a month's days */
  | "narrowWeekday";

export function dateLocale(language: string): string {
  return language === "ar" ? "ar-u-nu-latn" : "en";
}

// Weeks start on Saturday in Arabic and on Monday otherwise (0 is Sunday).
export function firstWeekday(language: string): number {
  return language === "ar" ? 6 : 1;
}

function optionsOf(style: DateStyle, look: DateLook, at: Date): Intl.DateTimeFormatOptions {
  const clock: Intl.DateTimeFormatOptions = {
    hour: "numeric",
    minute: "2-digit",
    hourCycle: look.timeFormat === "24h" ? "h23" : "h12",
  };
  switch (style) {
    case "date":
      return { year: "numeric", month: "short", day: "numeric" };
    case "shortDate":
      return at.getFullYear() === new Date().getFullYear()
        ? { month: "short", day: "numeric" }
        : { year: "numeric", month: "short", day: "numeric" };
    case "dateTime":
      return { year: "numeric", month: "short", day: "numeric", ...clock };
    case "dateTimeSeconds":
      return { year: "numeric", month: "short", day: "numeric", ...clock, second: "2-digit" };
    case "time":
      return clock;
    case "longDay":
      return { weekday: "long", month: "long", day: "numeric" };
    case "monthYear":
      return { year: "numeric", month: "long" };
    case "weekday":
      return { weekday: "short" };
    case "narrowWeekday":
      return { weekday: "narrow" };
  }
}

const formats = new Map<string, Intl.DateTimeFormat>();

function formatterOf(style: DateStyle, look: DateLook, at: Date = new Date()): Intl.DateTimeFormat {
  const options = optionsOf(style, look, at);
  const key = `${look.language}|${JSON.stringify(options)}`;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(dateLocale(look.language), options);
    formats.set(key, format);
  }
  return format;
}

/** A moment (a Date or milliseconds since the epoch) as the interface shows it. */
export function showDate(at: Date | number, style: DateStyle, look: DateLook): string {
  const date = typeof at === "number" ? new Date(at) : at;
  if (Number.isNaN(date.getTime())) return "";
  return formatterOf(style, look, date).format(date);
}

/** A calendar day kept as "YYYY-MM-DD", shown at noon so that no time zone moves it. */
export function showDay(day: string, style: DateStyle, look: DateLook): string {
  const [year, month, date] = day.split("-").map(Number);
  if (!year || !month || !date) return day;
  return showDate(new Date(year, month - 1, date, 12), style, look);
}

/** The look of the settings as they stand, for code outside components. */
export function currentDateLook(): DateLook {
  const { language, timeFormat } = useStore.getState();
  return { language, timeFormat };
}

export function useDateLook(): DateLook {
  const language = useStore((s) => s.language);
  const timeFormat = useStore((s) => s.timeFormat);
  return useMemo(() => ({ language, timeFormat }), [language, timeFormat]);
}

/** The user's time zone as its IANA name, or null when the platform does not tell. */
export function localTimeZone(): string | null {
  return Intl.DateTimeFormat().resolvedOptions().timeZone ?? null;
}
