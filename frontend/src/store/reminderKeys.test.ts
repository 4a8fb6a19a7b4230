import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";
import { readGroupSort, readReminderDraft, saveReminderDraft, writeGroupSort } from "./reminderKeys";

const ADD_DRAFT_KEY = "pemro.reminders.addDraft";
const GROUP_SORT_KEY = "pemro.reminders.groupSort";
const SNOOZED_SOONEST_MARKER = "pemro.reminders.groupSort.snoozedSoonestFirst";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("reminder keys", () => {
  it("cuts draft fields to their lengths and removes an empty draft", () => {
    saveReminderDraft({
      title: "x".repeat(300),
      description: "",
      date: "",
      time: "",
      source: { type: "note", id: "n", title: "T", sourceLineText: "y".repeat(200) },
    });
    const draft = readReminderDraft()!;
    expect([draft.title.length, draft.source?.sourceLineText?.length]).toEqual([256, 120]);
    saveReminderDraft({ title: " ", description: "", date: "2026-01-01", time: "", source: null });
    expect(storage.getItem(ADD_DRAFT_KEY)).toBeNull();
  });

  it("ignores a stored snoozed order and a today order of due ascending once, then keeps both as chosen", () => {
    storage.setItem(
      GROUP_SORT_KEY,
      JSON.stringify({
        snoozed: { by: "title", dir: "asc" },
        today: { by: "due", dir: "asc" },
        upcoming: { by: "title", dir: "desc" },
        history: { by: "nonsense", dir: "asc" },
      }),
    );
    const first = readGroupSort();
    expect([first.snoozed.by, first.today.by, first.upcoming.by, first.history.by]).toEqual([
      "backSoonest",
      "closest",
      "title",
      "finished",
    ]);
    expect(storage.getItem(SNOOZED_SOONEST_MARKER)).toBe("1");
    storage.setItem(
      GROUP_SORT_KEY,
      JSON.stringify({ snoozed: { by: "title", dir: "asc" }, today: { by: "due", dir: "asc" } }),
    );
    const later = readGroupSort();
    expect([later.snoozed, later.today]).toEqual([
      { by: "title", dir: "asc" },
      { by: "due", dir: "asc" },
    ]);
  });

  it("keeps a chosen order beside the others and stores only orders that differ from the defaults", () => {
    storage.setItem(GROUP_SORT_KEY, JSON.stringify({ snoozed: { by: "title", dir: "asc" } }));
    writeGroupSort("upcoming", { by: "added", dir: "desc" });
    // The first read dropped the stored snoozed order before the write kept the new one.
    expect(JSON.parse(storage.getItem(GROUP_SORT_KEY)!)).toEqual({ upcoming: { by: "added", dir: "desc" } });
    writeGroupSort("snoozed", { by: "due", dir: "desc" });
    writeGroupSort("upcoming", { by: "due", dir: "asc" });
    const sorts = readGroupSort();
    expect([sorts.snoozed, sorts.upcoming]).toEqual([
      { by: "due", dir: "desc" },
      { by: "due", dir: "asc" },
    ]);
    expect(JSON.parse(storage.getItem(GROUP_SORT_KEY)!)).toEqual({ snoozed: { by: "due", dir: "desc" } });
  });
});
