import { describe, expect, it, vi } from "vitest";
import {
  applyChange,
  applyDraft,
  checkDraft,
  createReminderClient,
  HISTORY_LIMIT,
  type Reminder,
  type ReminderDraft,
} from "./reminderClient";
import { createCommands } from "../../host/commands";
import { makeReminder } from "../../../test/testReminders";

const NOW = new Date(2026, 4, 10, 9, 0).getTime();
const draft = (extra: Partial<ReminderDraft> = {}): ReminderDraft => ({
  title: " Call Sam ",
  description: " ",
  dueDate: "2026-05-11",
  dueTime: "10:00",
  ...extra,
});

// A core that keeps one collection and refuses a save made against an old revision; a load answers
// the collection with whether it came from the backup copy, a save the collection itself.
function fakeCore(stored: Reminder[] = [], recoveredFromBackup = false) {
  let collection = { reminders: stored, revision: 1, settings: { dailySummaryEnabled: true } };
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    await Promise.resolve();
    if (command === "load_reminders") return { collection, recoveredFromBackup };
    if (args!.expectedRevision !== collection.revision) throw "Reminder data changed elsewhere. Reload before saving.";
    collection = {
      reminders: args!.reminders as Reminder[],
      revision: collection.revision + 1,
      settings: args!.settings as never,
    };
    return collection;
  });
  return {
    invoke,
    get collection() {
      return collection;
    },
  };
}

describe("reminder drafts", () => {
  it.each([
    [{ sourceTaskId: "ab1", sourceBlockId: 5, sourceType: "note", sourceId: "n" }, "Invalid reminder task target."],
    [{ sourceBlockId: 0, sourceType: "note", sourceId: "n" }, "Invalid reminder line target."],
    [{ sourceBlockId: 4_294_967_295, sourceType: "note", sourceId: "n" }, "Invalid reminder line target."],
    [{ sourceBlockId: 3, sourceType: "quickNote", sourceId: "q" }, "Invalid reminder line target."],
    [{ sourceLineText: "a line" }, "Invalid reminder line text."],
    [
      { sourceBlockId: 3, sourceType: "note", sourceId: "n", sourceLineText: "😀".repeat(257) },
      "Invalid reminder line text.",
    ],
    [{ title: "   " }, "Enter a valid title, description, and date."],
    [{ dueDate: "2026-02-30" }, "Enter a valid title, description, and date."],
    [{ description: "x".repeat(2001) }, "Enter a valid title, description, and date."],
  ] as const)("refuses %j", (extra, message) => {
    expect(checkDraft(draft(extra as Partial<ReminderDraft>))).toEqual({ error: message });
  });

  it("trims the texts and drops a task target without a line", () => {
    expect(checkDraft(draft({ sourceTaskId: "abcd" }))).toMatchObject({
      ok: { title: "Call Sam", description: "", sourceTaskId: null, sourceBlockId: null },
    });
    expect(
      checkDraft(
        draft({
          sourceBlockId: 3,
          sourceType: "note",
          sourceId: "n",
          sourceTaskId: "abcd",
          sourceLineText: "😀".repeat(256),
        }),
      ),
    ).toHaveProperty("ok");
  });
});

const stored = (extra: Partial<Reminder> = {}): Reminder =>
  makeReminder({
    dueDate: "2026-05-09",
    dueTime: null,
    sourceType: "note",
    sourceId: "n1",
    sourceTitle: "Plan",
    sourceBlockId: 4,
    sourceLineText: "buy milk",
    createdAt: 1,
    updatedAt: 2,
    acknowledgedOn: "2026-05-09",
    snoozedUntil: NOW + 60_000,
    history: [{ action: "created", at: 1, previousDate: null }],
    ...extra,
  });

describe("editing a reminder", () => {
  it.each([
    ["a time already past", "2026-05-10", "08:00", "2026-05-10"],
    ["a later time", "2026-05-12", null, null],
  ] as const)("merges the draft at %s, acknowledging it only when due", (_, dueDate, dueTime, acknowledgedOn) => {
    const other = stored({ id: "b" });
    const edit = { title: "Call Sam", description: "at noon", dueDate, dueTime, sourceType: "note", sourceId: "n1" };
    const [edited, untouched] = applyDraft(
      [stored(), other],
      { ...edit, sourceTitle: "Plan", sourceBlockId: 4, sourceLineText: "buy milk" } as ReminderDraft,
      "a",
      NOW,
      () => "never",
    );
    expect(untouched).toBe(other);
    expect(edited).toMatchObject({
      ...edit,
      id: "a",
      status: "pending",
      createdAt: 1,
      updatedAt: NOW,
      acknowledgedOn,
      snoozedUntil: null,
      sourceBlockId: 4,
      sourceLineText: "buy milk",
    });
    expect(edited.history).toEqual([
      { action: "created", at: 1, previousDate: null },
      { action: "edited", at: NOW, previousDate: "2026-05-09" },
    ]);
  });

  it("drops the line of a reminder whose draft no longer names one", () => {
    const [edited] = applyDraft([stored()], { ...draft(), sourceType: null, sourceId: null }, "a", NOW, () => "x");
    expect(edited).toMatchObject({ sourceType: null, sourceId: null, sourceBlockId: null, sourceLineText: null });
  });

  it("snoozes until the chosen time", () => {
    const [snoozed] = applyChange([stored()], "a", "snoozed", NOW, NOW + 86_400_000);
    expect(snoozed).toMatchObject({ snoozedUntil: NOW + 86_400_000, acknowledgedOn: "2026-05-10" });
  });
});

describe("reminder client", () => {
  it("loads the stored reminders and their revision, and says when they came from the backup copy", async () => {
    const earlier = createReminderClient(
      createCommands(fakeCore().invoke as never),
      () => NOW,
      () => "r1",
    );
    await earlier.saveDraft(draft());
    const stored = earlier.store.getState().items;
    const core = fakeCore(stored, true);
    const client = createReminderClient(createCommands(core.invoke as never), () => NOW);
    await client.load();
    expect(client.store.getState()).toMatchObject({ items: stored, revision: 1, recoveredFromBackup: true });
    // The next save is made against the loaded revision, so the core takes it.
    await client.change("r1", "completed");
    expect(core.collection.revision).toBe(2);
  });

  it("chains saves so each carries the revision of the previous answer", async () => {
    const core = fakeCore();
    const client = createReminderClient(
      createCommands(core.invoke as never),
      () => NOW,
      () => "r1",
    );
    await Promise.all([client.saveDraft(draft()), client.change("r1", "completed")]);
    expect(core.invoke.mock.calls.filter(([c]) => c === "load_reminders")).toHaveLength(1);
    expect(core.collection.revision).toBe(3);
    expect(client.store.getState().items[0]).toMatchObject({
      id: "r1",
      title: "Call Sam",
      status: "completed",
      completedAt: NOW,
      acknowledgedOn: null,
    });
    expect(client.store.getState().items[0].history.map((e) => e.action)).toEqual(["created", "completed"]);
  });

  it("moves a quick note's reminders to its note, and writes nothing when it had none", async () => {
    const core = fakeCore();
    const client = createReminderClient(
      createCommands(core.invoke as never),
      () => NOW,
      () => "r1",
    );
    await client.saveDraft(draft({ sourceType: "quickNote", sourceId: "q1", sourceTitle: "Quick" }));
    await client.relinkQuickNote("q2", "n2", "Other");
    expect(core.collection.revision).toBe(2);
    await client.relinkQuickNote("q1", "n1", "Plan");
    expect(core.collection.revision).toBe(3);
    expect(core.collection.reminders[0]).toMatchObject({ sourceType: "note", sourceId: "n1", sourceTitle: "Plan" });
    expect(core.collection.reminders[0].history.at(-1)).toMatchObject({ action: "relinked", at: NOW });
  });

  it("keeps the items and holds the error when a save is refused", async () => {
    const core = fakeCore();
    const client = createReminderClient(
      createCommands(core.invoke as never),
      () => NOW,
      () => "r1",
    );
    await client.saveDraft(draft());
    core.collection.revision = 9; // changed by another instance
    await expect(client.change("r1", "deleted")).rejects.toBe("Reminder data changed elsewhere. Reload before saving.");
    expect(client.store.getState().items[0].status).toBe("pending");
    expect(client.store.getState().error).toBe("Reminder data changed elsewhere. Reload before saving.");
  });

  it("fails a save when the reminders cannot be loaded, and loads once for concurrent requests", async () => {
    const invoke = vi.fn(async () => {
      throw "Reminders file is unreadable";
    });
    const client = createReminderClient(createCommands(invoke as never));
    await Promise.all([client.load(), client.load()]);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(client.store.getState()).toMatchObject({ loadState: "error", error: "Reminders file is unreadable" });
    await expect(client.saveDraft(draft())).rejects.toBe("Reminders file is unreadable");
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["reopened", { status: "pending", completedAt: null, acknowledgedOn: "2026-05-10" }],
    ["dismissed", { acknowledgedOn: "2026-05-10", snoozedUntil: null }],
    ["snoozed", { snoozedUntil: NOW + 3_600_000, acknowledgedOn: "2026-05-10" }],
    ["deleted", { status: "deleted" }],
  ] as const)("%s sets its fields and keeps at most the newest history", (action, expected) => {
    const old = makeReminder({
      dueDate: "2026-05-09",
      dueTime: null,
      status: "completed",
      completedAt: 5,
      snoozedUntil: 7,
      history: Array.from({ length: HISTORY_LIMIT }, (_, i) => ({ action: "edited", at: i, previousDate: null })),
    });
    const [changed] = applyChange([old], "a", action, NOW);
    expect(changed).toMatchObject({ ...expected, updatedAt: NOW });
    expect(changed.history).toHaveLength(HISTORY_LIMIT);
    expect(changed.history.at(-1)).toEqual({ action, at: NOW, previousDate: null });
    expect(changed.history[0].at).toBe(1);
  });
});
