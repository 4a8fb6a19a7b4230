import type { Note, NoteAiConfig, SortConfig } from "../../store/types";
import { localDayKey } from "../../library/dayKeys";

// Notes in the order the sort config asks; "none" keeps the user's order.
export function sortNotes(notes: Note[], config: SortConfig, locale: string): Note[] {
  if (config.by === "none" || config.by === "icon") return notes;
  const collator = new Intl.Collator(locale, { sensitivity: "base", numeric: true });
  const sign = config.dir === "desc" ? -1 : 1;
  const key = config.by === "title" ? "title" : config.by === "created" ? "createdAt" : "updatedAt";
  return [...notes].sort((a, b) => {
    const order = key === "title" ? collator.compare(a.title, b.title) : a[key] - b[key];
    return order * sign || collator.compare(a.title, b.title);
  });
}

// Whether the list shows a section's notes in the section's own order: only there does a sub-page
// stand under the page it belongs to.
export const keepsOwnOrder = (config: SortConfig) =>
  (config.by === "none" || config.by === "icon") && !config.roleGroup;

type Role = NoteAiConfig["role"];

/** A heading of the list: a local day, or the role the AI gives the notes below it. */
export type GroupHeading = { day: string } | { role: Role };

export interface NoteGroup {
  heading: GroupHeading | null;
  notes: Note[];
}

// Grouped by the AI role (a note the guide has not set reads as reference, as the guide shows it),
// each group in the sorted order; else consecutive notes of one local day share a heading when the
// sort is by a date.
export function groupNotes(notes: Note[], config: SortConfig, configs: Record<string, NoteAiConfig>): NoteGroup[] {
  if (!config.roleGroup) return groupByDay(notes, config);
  const roles: Role[] = config.roleDirRulesFirst ? ["rules", "context"] : ["context", "rules"];
  const roleOf = (note: Note): Role => (configs[note.id]?.role === "rules" ? "rules" : "context");
  return roles
    .map((role) => ({ heading: { role }, notes: notes.filter((note) => roleOf(note) === role) }))
    .filter((group) => group.notes.length > 0);
}

function groupByDay(notes: Note[], config: SortConfig): NoteGroup[] {
  if (config.by !== "created" && config.by !== "updated") return [{ heading: null, notes }];
  const groups: Array<{ day: string; notes: Note[] }> = [];
  for (const note of notes) {
    const date = new Date(config.by === "created" ? note.createdAt : note.updatedAt);
    const day = localDayKey(date);
    const last = groups[groups.length - 1];
    if (last && last.day === day) last.notes.push(note);
    else groups.push({ day, notes: [note] });
  }
  return groups.map(({ day, notes }) => ({ heading: { day }, notes }));
}
