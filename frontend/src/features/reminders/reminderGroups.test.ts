import { describe, expect, it } from "vitest";
import { GROUP_SORT_DEFAULTS, type GroupSort } from "../../store/reminderKeys";
import type { Reminder } from "./reminderClient";
import { groupOf, groupReminders, sortGroup } from "./reminderGroups";
import { makeReminder } from "../../../test/testReminders";

// Sunday 10 May 2026, 12:00 local time.
const NOW = new Date(2026, 4, 10, 12, 0).getTime();
const at = (day: number, hour: number) => new Date(2026, 4, day, hour, 0).getTime();

const reminder = (id: string, extra: Partial<Reminder> = {}): Reminder => makeReminder({ id, title: id, ...extra });

describe("reminder groups", () => {
  it.each([
    ["due yesterday", { dueDate: "2026-05-09" }, "overdue"],
    ["due this morning", { dueTime: "08:00" }, "today"],
    ["due tonight", { dueTime: "23:00" }, "today"],
    ["due tomorrow", { dueDate: "2026-05-11" }, "upcoming"],
    ["snoozed past now", { dueDate: "2026-05-01", snoozedUntil: NOW + 1 }, "snoozed"],
    ["with a snooze that has ended", { dueDate: "2026-05-01", snoozedUntil: NOW - 1 }, "overdue"],
    ["completed", { status: "completed", snoozedUntil: NOW + 1 }, "history"],
    ["deleted", { status: "deleted", dueDate: "2026-06-01" }, "history"],
  ] as const)("puts a reminder %s in %s", (_, extra, group) => {
    expect(groupOf(reminder("a", extra as Partial<Reminder>), NOW)).toBe(group);
  });

  const today = [
    reminder("morning", { dueTime: "08:00", createdAt: 3 }),
    reminder("soon", { dueTime: "13:00", createdAt: 1 }),
    reminder("evening", { dueTime: "20:00", createdAt: 2 }),
    reminder("all day", { dueTime: null, createdAt: 4 }),
  ];
  it.each([
    ["closest to now", { by: "closest", dir: "asc" }, ["soon", "morning", "evening", "all day"]],
    ["due time", { by: "due", dir: "asc" }, ["all day", "morning", "soon", "evening"]],
    ["due time, latest first", { by: "due", dir: "desc" }, ["evening", "soon", "morning", "all day"]],
    ["title", { by: "title", dir: "asc" }, ["all day", "evening", "morning", "soon"]],
    ["added", { by: "added", dir: "asc" }, ["soon", "evening", "morning", "all day"]],
  ] as const)("orders today by %s", (_, sort, ids) => {
    expect(sortGroup(today, sort as GroupSort, NOW).map((r) => r.id)).toEqual(ids);
  });

  it("gives each group its default order: snoozed back soonest, history finished last first", () => {
    const items = [
      reminder("back late", { snoozedUntil: at(12, 9), dueDate: "2026-05-01" }),
      reminder("back soon", { snoozedUntil: at(10, 15), dueDate: "2026-05-20" }),
      reminder("done early", { status: "completed", completedAt: at(1, 9), updatedAt: at(9, 9) }),
      reminder("deleted lately", { status: "deleted", updatedAt: at(8, 9) }),
      reminder("done lately", { status: "completed", completedAt: at(9, 9), updatedAt: at(2, 9) }),
      reminder("late", { dueDate: "2026-05-08" }),
      reminder("later", { dueDate: "2026-05-03" }),
    ];
    const groups = groupReminders(items, GROUP_SORT_DEFAULTS, NOW);
    const ids = (g: keyof typeof groups) => groups[g].map((r) => r.id);
    expect([ids("snoozed"), ids("history"), ids("overdue"), ids("today"), ids("upcoming")]).toEqual([
      ["back soon", "back late"],
      ["done lately", "deleted lately", "done early"],
      ["later", "late"],
      [],
      [],
    ]);
  });
});
