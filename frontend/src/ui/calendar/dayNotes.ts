// The notes the calendar lists for a day, in the order the user chose for that list.
import type { CalendarSortConfig } from "../../store/smallStores";

export type DayNote = { id: string; title: string; createdAt: number; updatedAt: number };

/** The day's notes in the calendar's chosen order. */
export function sortDayNotes(notes: DayNote[], sort: CalendarSortConfig, locale: string): DayNote[] {
  const key = (n: DayNote) => (sort.by === "created" ? n.createdAt : n.updatedAt);
  const compare =
    sort.by === "title"
      ? (a: DayNote, b: DayNote) => a.title.localeCompare(b.title, locale, { sensitivity: "base", numeric: true })
      : (a: DayNote, b: DayNote) => key(a) - key(b);
  const sorted = [...notes].sort(compare);
  return sort.dir === "desc" ? sorted.reverse() : sorted;
}
