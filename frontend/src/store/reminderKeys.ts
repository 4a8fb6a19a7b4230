// The reminder screen's small keys: the unfinished new reminder and the order of each group.
import { clearLocal, LOCAL_KEYS, readLocal, writeLocal } from "./localKeys";
import { isPlainObject } from "./localStore";
import { cutText } from "../blockeditor/cutText";

export interface ReminderDraftSource {
  type: "note" | "quickNote";
  id: string;
  title: string;
  sourceBlockId?: unknown;
  sourceLineText?: string;
  sourceTaskId?: unknown;
}

interface ReminderDraft {
  title: string;
  description: string;
  date: string;
  time: string;
  source: ReminderDraftSource | null;
  savedAt: number;
}

const text = (value: unknown, max: number) => (typeof value === "string" ? cutText(value, max) : "");

function draftSource(value: unknown): ReminderDraftSource | null {
  if (!isPlainObject(value) || (value.type !== "note" && value.type !== "quickNote")) return null;
  const source: ReminderDraftSource = { type: value.type, id: text(value.id, 128), title: text(value.title, 256) };
  if (value.type === "note") {
    if (value.sourceBlockId !== undefined) source.sourceBlockId = value.sourceBlockId;
    if (value.sourceLineText !== undefined) source.sourceLineText = text(value.sourceLineText, 120);
    if (value.sourceTaskId !== undefined) source.sourceTaskId = value.sourceTaskId;
  }
  return source;
}

function normaliseDraft(value: unknown): ReminderDraft | null {
  if (!isPlainObject(value)) return null;
  const draft: ReminderDraft = {
    title: text(value.title, 256),
    description: text(value.description, 2000),
    date: text(value.date, 32),
    time: text(value.time, 32),
    source: draftSource(value.source),
    savedAt: typeof value.savedAt === "number" ? value.savedAt : 0,
  };
  return draft.title.trim() || draft.description.trim() || draft.source ? draft : null;
}

export function readReminderDraft(): ReminderDraft | null {
  return normaliseDraft(readLocal(LOCAL_KEYS.reminderAddDraft));
}

// A draft with nothing in it is removed rather than saved.
export function saveReminderDraft(draft: Omit<ReminderDraft, "savedAt">): void {
  const normalised = normaliseDraft({ ...draft, savedAt: Date.now() });
  if (normalised) writeLocal(LOCAL_KEYS.reminderAddDraft, normalised);
  else clearLocal(LOCAL_KEYS.reminderAddDraft);
}

export type ReminderGroup = "overdue" | "today" | "snoozed" | "upcoming" | "history";
export interface GroupSort {
  by: string;
  dir: "asc" | "desc";
}

export const GROUP_SORT_DEFAULTS: Record<ReminderGroup, GroupSort> = {
  overdue: { by: "due", dir: "asc" },
  today: { by: "closest", dir: "asc" },
  snoozed: { by: "backSoonest", dir: "asc" },
  upcoming: { by: "due", dir: "asc" },
  history: { by: "finished", dir: "desc" },
};

export function readGroupSort(): Record<ReminderGroup, GroupSort> {
  const stored = readLocal(LOCAL_KEYS.reminderGroupSort);
  const firstRead = !readLocal(LOCAL_KEYS.reminderGroupSortCleaned);
  const result = { ...GROUP_SORT_DEFAULTS };
  const kept: Record<string, GroupSort> = {};
  for (const group of Object.keys(GROUP_SORT_DEFAULTS) as ReminderGroup[]) {
    const entry = isPlainObject(stored) ? stored[group] : undefined;
    if (!isPlainObject(entry)) continue;
    const allowed = [GROUP_SORT_DEFAULTS[group].by, "due", "title", "added"];
    if (!allowed.includes(entry.by as string) || (entry.dir !== "asc" && entry.dir !== "desc")) continue;
    const sort: GroupSort = { by: entry.by as string, dir: entry.dir };
    // The first read cleans up orders of older versions; after it, every order stored is the user's choice.
    if (firstRead && (group === "snoozed" || (group === "today" && sort.by === "due" && sort.dir === "asc"))) continue;
    result[group] = sort;
    kept[group] = sort;
  }
  if (firstRead) {
    writeLocal(LOCAL_KEYS.reminderGroupSortCleaned, true);
    writeLocal(LOCAL_KEYS.reminderGroupSort, kept);
  }
  return result;
}

/** Keeps one group's chosen order beside the others' stored ones. */
export function writeGroupSort(group: ReminderGroup, sort: GroupSort): void {
  const current = readGroupSort();
  const stored: Partial<Record<ReminderGroup, GroupSort>> = {};
  for (const g of Object.keys(GROUP_SORT_DEFAULTS) as ReminderGroup[]) {
    const chosen = g === group ? sort : current[g];
    const fallback = GROUP_SORT_DEFAULTS[g];
    if (chosen.by !== fallback.by || chosen.dir !== fallback.dir) stored[g] = chosen;
  }
  writeLocal(LOCAL_KEYS.reminderGroupSort, stored);
}
