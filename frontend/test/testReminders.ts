// A reminder record for the tests: pending, due at noon on 10 May 2026, without a source.
import type { Reminder } from "../src/features/reminders/reminderClient";

export function makeReminder(extra: Partial<Reminder> = {}): Reminder {
  return {
    id: "a",
    title: "t",
    description: "",
    dueDate: "2026-05-10",
    dueTime: "12:00",
    status: "pending",
    sourceType: null,
    sourceId: null,
    sourceTitle: null,
    sourceBlockId: null,
    sourceLineText: null,
    sourceTaskId: null,
    createdAt: 0,
    updatedAt: 0,
    completedAt: null,
    acknowledgedOn: null,
    snoozedUntil: null,
    history: [],
    ...extra,
  };
}
