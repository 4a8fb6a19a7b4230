// The reminders screen's groups and the order inside each: a pending reminder snoozed into the
// future is "snoozed", else it goes by its due day against today; completed and deleted ones are
// "history".
import { localDayKey } from "../../library/dayKeys";
import type { GroupSort, ReminderGroup } from "../../store/reminderKeys";
import { dueTimeOf, type Reminder } from "./reminderClient";

export const GROUP_ORDER: ReminderGroup[] = ["overdue", "today", "snoozed", "upcoming", "history"];

export function groupOf(r: Reminder, now: number): ReminderGroup {
  if (r.status !== "pending") return "history";
  if (r.snoozedUntil !== null && r.snoozedUntil > now) return "snoozed";
  const today = localDayKey(new Date(now));
  if (r.dueDate < today) return "overdue";
  return r.dueDate === today ? "today" : "upcoming";
}

// When a finished reminder was finished: completed, or else its last change (the deletion).
const finishedAt = (r: Reminder) => r.completedAt ?? r.updatedAt;

function key(r: Reminder, by: string, now: number): number | string {
  switch (by) {
    case "closest":
      return Math.abs(dueTimeOf(r) - now);
    case "backSoonest":
      return r.snoozedUntil ?? dueTimeOf(r);
    case "finished":
      return finishedAt(r);
    case "title":
      return r.title.toLocaleLowerCase();
    case "added":
      return r.createdAt;
    default:
      return dueTimeOf(r);
  }
}

function compare(a: number | string, b: number | string): number {
  if (typeof a === "string" && typeof b === "string") return a.localeCompare(b);
  return (a as number) - (b as number);
}

/** One group's reminders in its order; ties go by due time, then by id, so the order never flickers. */
export function sortGroup(list: Reminder[], sort: GroupSort, now: number): Reminder[] {
  const sign = sort.dir === "desc" ? -1 : 1;
  return [...list].sort(
    (a, b) =>
      sign * compare(key(a, sort.by, now), key(b, sort.by, now)) ||
      dueTimeOf(a) - dueTimeOf(b) ||
      a.id.localeCompare(b.id),
  );
}

export function groupReminders(
  items: Reminder[],
  sorts: Record<ReminderGroup, GroupSort>,
  now: number,
): Record<ReminderGroup, Reminder[]> {
  const groups: Record<ReminderGroup, Reminder[]> = { overdue: [], today: [], snoozed: [], upcoming: [], history: [] };
  for (const r of items) groups[groupOf(r, now)].push(r);
  for (const group of GROUP_ORDER) groups[group] = sortGroup(groups[group], sorts[group], now);
  return groups;
}
