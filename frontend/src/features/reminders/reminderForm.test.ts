import { describe, expect, it } from "vitest";
import { lineReminder, taskReminder } from "./lineReminder";
import { composeOver, EMPTY_FORM, formOfCompose, type FormState } from "./reminderForm";

const note = { id: "n1", title: "Plan" };
const milk = lineReminder(note, [{ id: 7, label: "buy milk" }] as never, 7)!;
const bank = lineReminder(note, [{ id: 9, label: "call bank" }] as never, 9)!;
const longTask = "pay the rent ".repeat(15).trim();
const fromMilk = formOfCompose(milk);

describe("a request from a line over the unfinished reminder", () => {
  it.each<[string, FormState, "request" | "draft" | "draft, asking"]>([
    ["an empty form", EMPTY_FORM, "request"],
    ["another line's untouched request", formOfCompose(bank), "request"],
    ["a long task's untouched request", formOfCompose(taskReminder(note, 5, "ab12cd34", longTask)), "request"],
    [
      "a quick note's untouched request",
      formOfCompose({ title: "bread", source: { type: "quickNote", id: "q", title: "bread" } }),
      "request",
    ],
    ["a typed title", { ...EMPTY_FORM, title: "water plants" }, "draft, asking"],
    ["a title typed over another line's", { ...formOfCompose(bank), title: "call bank at nine" }, "draft, asking"],
    ["a typed description", { ...formOfCompose(bank), description: "ask about fees" }, "draft, asking"],
    ["a chosen day", { ...formOfCompose(bank), date: "2026-12-20" }, "draft, asking"],
    ["a chosen time", { ...EMPTY_FORM, time: "09:00" }, "draft, asking"],
    ["the same line with a typed description", { ...fromMilk, description: "two litres" }, "draft"],
  ])("over %s", (_, draft, expected) => {
    const { form, waiting } = composeOver(draft, milk);
    const outcome = form === draft ? (waiting === null ? "draft" : "draft, asking") : "request";
    expect(outcome).toBe(expected);
    if (outcome === "request") expect(form).toEqual(fromMilk);
    if (waiting) expect(waiting).toBe(milk);
  });
});
