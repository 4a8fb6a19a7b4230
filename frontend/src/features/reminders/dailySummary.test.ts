import { describe, expect, it, vi } from "vitest";
import { makeReminder } from "../../../test/testReminders";
import { offerDailySummary, opensDailySummary } from "./dailySummary";

const NOON = new Date(2026, 4, 10, 12, 0).getTime();
const due = makeReminder({ id: "due" });
const later = makeReminder({ id: "later", dueTime: "15:00" });

describe("the daily summary", () => {
  it.each([
    ["a reminder is due", { items: [later, due] }, true],
    ["nothing is due yet", { items: [later] }, false],
    ["the due one is done", { items: [{ ...due, status: "completed" as const }] }, false],
    ["the due one is snoozed past now", { items: [{ ...due, snoozedUntil: NOON + 60_000 }] }, false],
    ["the switch is off", { items: [due], dailySummaryEnabled: false }, false],
    ["the list did not load", { items: [due], loadState: "error" as const }, false],
  ])("opens when %s: %s", (_, state, opens) => {
    expect(opensDailySummary({ loadState: "ready", dailySummaryEnabled: true, ...state }, NOON)).toBe(opens);
  });

  it("is offered once per page, by the first loaded list", () => {
    const open = vi.fn();
    offerDailySummary({ loadState: "error", dailySummaryEnabled: true, items: [due] }, NOON, open);
    offerDailySummary({ loadState: "ready", dailySummaryEnabled: true, items: [due] }, NOON, open);
    offerDailySummary({ loadState: "ready", dailySummaryEnabled: true, items: [due] }, NOON, open);
    expect(open).toHaveBeenCalledTimes(1);
  });
});
