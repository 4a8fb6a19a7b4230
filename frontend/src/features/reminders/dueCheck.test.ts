import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createReminderClient, type Reminder } from "./reminderClient";
import { createCommands } from "../../host/commands";
import { startDueCheck, type DueCheck } from "./dueCheck";
import { makeReminder } from "../../../test/testReminders";

const START = new Date(2026, 4, 10, 9, 0).getTime();
const reminder = (id: string, title: string, dueTime: string, extra: Partial<Reminder> = {}): Reminder =>
  makeReminder({ id, title, description: `about ${title}`, dueTime, createdAt: START, updatedAt: START, ...extra });

let focused: boolean;
let notifyAnswer: Promise<boolean>;
let notify: ReturnType<typeof vi.fn>;
let shown: string[][];
let check: DueCheck;

async function setUp(items: Reminder[]) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    if (command === "load_reminders")
      return {
        collection: { reminders: items, revision: 1, settings: { dailySummaryEnabled: true } },
        recoveredFromBackup: false,
      };
    return { reminders: args!.reminders, revision: 2, settings: args!.settings };
  });
  const client = createReminderClient(
    createCommands(invoke as never),
    () => Date.now(),
    () => "new",
  );
  check = startDueCheck({
    reminders: client.store,
    now: () => Date.now(),
    focused: () => focused,
    notify: (title, body) => {
      notify(title, body);
      return notifyAnswer;
    },
    showInPage: (ids) => shown.push(ids),
    manyDueTitle: (count) => `${count} reminders are due`,
  });
  await client.load();
  return client;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  focused = false;
  notifyAnswer = Promise.resolve(true);
  notify = vi.fn();
  shown = [];
});
afterEach(() => {
  check.stop();
  vi.useRealTimers();
});

describe("due check", () => {
  it("sends reminders that fall due in the background as one notification", async () => {
    await setUp([
      reminder("a", "Call Sam", "09:01"),
      reminder("b", "Pay rent", "09:01"),
      reminder("c", "Later", "11:00"),
    ]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(notify).toHaveBeenCalledTimes(1);
    expect(notify).toHaveBeenCalledWith("2 reminders are due", "Call Sam · Pay rent");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(notify).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["answers false", () => Promise.resolve(false)],
    ["fails", () => Promise.reject("no notification service")],
  ])("falls back to the page's alert when the notification %s", async (_, answer) => {
    notifyAnswer = answer();
    notifyAnswer.catch(() => undefined);
    await setUp([reminder("a", "Call Sam", "09:01")]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(notify).toHaveBeenCalledWith("Call Sam", "about Call Sam");
    expect(shown).toEqual([]);
    focused = true;
    check.windowChanged();
    expect(shown).toEqual([["a"]]);
  });

  it("shows due reminders in the page while focused, those due at start on first focus", async () => {
    await setUp([reminder("early", "Early", "08:00"), reminder("b", "Soon", "09:01")]);
    // Already due at the start: kept for the page's alert, never a notification.
    expect(shown).toEqual([]);
    expect(notify).not.toHaveBeenCalled();
    focused = true;
    check.windowChanged();
    expect(shown).toEqual([["early"]]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(shown).toEqual([["early"], ["b"]]);
    expect(notify).not.toHaveBeenCalled();
  });

  it("alerts again after a snooze without a time, but not after a dismissal today", async () => {
    focused = true;
    const client = await setUp([reminder("a", "Call Sam", "08:00"), reminder("b", "Pay rent", "08:00")]);
    expect(shown).toEqual([["a", "b"]]);
    await client.change("a", "snoozed");
    await client.change("b", "dismissed");
    expect(client.store.getState().items[0].snoozedUntil).toBe(START + 3_600_000);
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(shown).toEqual([["a", "b"], ["a"]]);
  });
});
