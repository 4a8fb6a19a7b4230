// The data of a Tasks block: a small task list with steps, due dates, durations and timers,
// normalised every time it is read or written.
import { FONT_KEYS } from "./fonts";
import { MarkKind } from "./model";
import { cutText } from "./cutText";

export interface FormatMark {
  k: MarkKind;
  s: number;
  e: number;
  v?: string;
}

interface TextFormat {
  marks?: FormatMark[];
  dir?: "ltr" | "rtl";
}

interface TaskStep {
  id: string;
  text: string;
  done: boolean;
  format?: TextFormat;
}

interface Task {
  id: string;
  title: string;
  description: string;
  done: boolean;
  steps: TaskStep[];
  titleFormat?: TextFormat;
  descriptionFormat?: TextFormat;
  due?: string;
  duration?: { amount: number; unit: "minutes" | "hours" | "days" | "weeks" | "months" };
  timer?: { startedAt: number; pausedAt: number | null; pausedMs: number };
  tookMs?: number;
}

export interface TasksData {
  v: 1;
  title: string;
  tasks: Task[];
  titleFormat?: TextFormat;
}

const MAX_TASKS = 200;
const MAX_STEPS = 100;
const ID = /^[A-Za-z0-9]{4,24}$/;
const UNITS = ["minutes", "hours", "days", "weeks", "months"] as const;

export function randomId(random: () => number = Math.random): string {
  let id = "";
  for (let i = 0; i < 8; i++) id += Math.floor(random() * 36).toString(36);
  return id;
}

function str(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function title(value: unknown, max: number): string {
  return cutText(str(value).replace(/\r\n?|\n/g, " "), max);
}

function body(value: unknown, max: number): string {
  return cutText(str(value).replace(/\r\n?/g, "\n"), max);
}

function validDate(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!m) return undefined;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (y < 1900 || y > 2999 || mo < 1 || mo > 12 || d < 1) return undefined;
  const days = new Date(Date.UTC(y, mo, 0)).getUTCDate();
  return d <= days ? value : undefined;
}

function markValueValid(kind: MarkKind, v: unknown): boolean {
  if (typeof v !== "string") return false;
  switch (kind) {
    case MarkKind.Bold:
      return /^[1-9]00$/.test(v);
    case MarkKind.Color:
    case MarkKind.Highlight:
      return /^#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(v) || /^rgba?\([^()]*\)$/i.test(v);
    case MarkKind.FontSize:
      return /^\d{1,3}(\.\d+)?px$/.test(v);
    case MarkKind.FontFamily:
      return FONT_KEYS.includes(v);
    default:
      return true;
  }
}

const FORMAT_KINDS = [
  MarkKind.Bold,
  MarkKind.Italic,
  MarkKind.Underline,
  MarkKind.Strike,
  MarkKind.Code,
  MarkKind.Color,
  MarkKind.Highlight,
  MarkKind.FontSize,
  MarkKind.FontFamily,
];
const VALUED = [MarkKind.Bold, MarkKind.Color, MarkKind.Highlight, MarkKind.FontSize, MarkKind.FontFamily];

function format(value: unknown, textLength: number): TextFormat | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const o = value as Record<string, unknown>;
  let marks: FormatMark[] = [];
  if (Array.isArray(o.marks)) {
    for (const raw of o.marks) {
      if (typeof raw !== "object" || raw === null) continue;
      const m = raw as Record<string, unknown>;
      const k = m.k as MarkKind;
      if (!FORMAT_KINDS.includes(k) || typeof m.s !== "number" || typeof m.e !== "number") continue;
      const s = Math.max(0, Math.min(textLength, Math.trunc(m.s)));
      const e = Math.max(0, Math.min(textLength, Math.trunc(m.e)));
      if (e <= s) continue;
      if (VALUED.includes(k)) {
        if (!markValueValid(k, m.v)) continue;
        marks.push({ k, s, e, v: m.v as string });
      } else {
        marks.push({ k, s, e });
      }
    }
    // Marks of one kind and value are merged side by side, so that a mark of another value that
    // starts between them does not keep them apart.
    const value = (m: FormatMark) => m.v ?? "";
    marks.sort((a, b) => a.k - b.k || (value(a) < value(b) ? -1 : value(a) > value(b) ? 1 : a.s - b.s));
    const merged: FormatMark[] = [];
    for (const m of marks) {
      const last = merged[merged.length - 1];
      if (last && last.k === m.k && last.v === m.v && m.s <= last.e) last.e = Math.max(last.e, m.e);
      else merged.push({ ...m });
    }
    merged.sort((a, b) => a.k - b.k || a.s - b.s);
    marks = merged.slice(0, 300);
  }
  const out: TextFormat = {};
  if (marks.length) out.marks = marks;
  if (o.dir === "ltr" || o.dir === "rtl") out.dir = o.dir;
  return out.marks || out.dir ? out : undefined;
}

function uniqueId(value: unknown, used: Set<string>, random: () => number): string {
  let id = typeof value === "string" && ID.test(value) && !used.has(value) ? value : "";
  while (!id || used.has(id)) id = randomId(random);
  used.add(id);
  return id;
}

function withOptional<T extends object>(target: T, key: string, value: unknown): void {
  if (value !== undefined) (target as Record<string, unknown>)[key] = value;
}

export function emptyTasksData(): TasksData {
  return { v: 1, title: "", tasks: [] };
}

/** Tasks data from any value; what fails its check is replaced or dropped, never failing. */
export function normaliseTasksData(value: unknown, random: () => number = Math.random): TasksData {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return emptyTasksData();
  const o = value as Record<string, unknown>;
  const used = new Set<string>();
  const tasks: Task[] = [];
  for (const raw of Array.isArray(o.tasks) ? o.tasks.slice(0, MAX_TASKS) : []) {
    if (typeof raw !== "object" || raw === null) continue;
    const t = raw as Record<string, unknown>;
    const steps: TaskStep[] = [];
    for (const rawStep of Array.isArray(t.steps) ? t.steps.slice(0, MAX_STEPS) : []) {
      if (typeof rawStep !== "object" || rawStep === null) continue;
      const s = rawStep as Record<string, unknown>;
      const text = body(s.text, 1000);
      const step: TaskStep = { id: uniqueId(s.id, used, random), text, done: s.done === true };
      withOptional(step, "format", format(s.format, text.length));
      steps.push(step);
    }
    const taskTitle = title(t.title, 300);
    const description = body(t.description, 4000);
    const task: Task = {
      id: uniqueId(t.id, used, random),
      title: taskTitle,
      description,
      done: steps.length ? steps.every((s) => s.done) : t.done === true,
      steps,
    };
    withOptional(task, "titleFormat", format(t.titleFormat, taskTitle.length));
    withOptional(task, "descriptionFormat", format(t.descriptionFormat, description.length));
    withOptional(task, "due", validDate(t.due));
    if (typeof t.duration === "object" && t.duration !== null) {
      const d = t.duration as Record<string, unknown>;
      if (
        Number.isInteger(d.amount) &&
        (d.amount as number) >= 1 &&
        (d.amount as number) <= 99999 &&
        UNITS.includes(d.unit as (typeof UNITS)[number])
      ) {
        task.duration = { amount: d.amount as number, unit: d.unit as (typeof UNITS)[number] };
      }
    }
    if (typeof t.timer === "object" && t.timer !== null) {
      const r = t.timer as Record<string, unknown>;
      const startedAt = r.startedAt;
      const pausedAt = r.pausedAt ?? null;
      const pausedMs = r.pausedMs ?? 0;
      if (
        typeof startedAt === "number" &&
        startedAt > 0 &&
        typeof pausedMs === "number" &&
        pausedMs >= 0 &&
        (pausedAt === null || (typeof pausedAt === "number" && pausedAt >= startedAt))
      ) {
        task.timer = { startedAt, pausedAt: pausedAt as number | null, pausedMs };
      }
    }
    if (typeof t.tookMs === "number" && t.tookMs >= 1000) task.tookMs = Math.round(t.tookMs);
    tasks.push(task);
  }
  const dataTitle = title(o.title, 300);
  const data: TasksData = { v: 1, title: dataTitle, tasks };
  withOptional(data, "titleFormat", format(o.titleFormat, dataTitle.length));
  return data;
}

/** Tasks data from its JSON text; text that is not JSON gives empty Tasks data. */
export function parseTasksData(text: string, random?: () => number): TasksData {
  try {
    return normaliseTasksData(JSON.parse(text), random);
  } catch {
    return emptyTasksData();
  }
}

export function newTasksData(random?: () => number): TasksData {
  return normaliseTasksData(
    { v: 1, title: "", tasks: [{ title: "", description: "", done: false, steps: [] }] },
    random,
  );
}
