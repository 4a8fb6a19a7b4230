import type { Note, SortConfig } from "../../store/types";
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

// Consecutive notes of one local day share a heading; only date sorts group.
export function groupByDay(notes: Note[], config: SortConfig): Array<{ day: string | null; notes: Note[] }> {
  if (config.by !== "created" && config.by !== "updated") return [{ day: null, notes }];
  const groups: Array<{ day: string | null; notes: Note[] }> = [];
  for (const note of notes) {
    const date = new Date(config.by === "created" ? note.createdAt : note.updatedAt);
    const day = localDayKey(date);
    const last = groups[groups.length - 1];
    if (last && last.day === day) last.notes.push(note);
    else groups.push({ day, notes: [note] });
  }
  return groups;
}
