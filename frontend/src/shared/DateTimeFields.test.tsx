// @vitest-environment happy-dom
import { act, useState } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { flushMainStore, useStore } from "../store";
import { DateField, TimeField } from "./DateTimeFields";
import { mountRoot } from "../../test/mountRoot";

let host: HTMLElement;
let root: Root;
let values: string[];

function Form({ kind, initial }: { kind: "date" | "time"; initial: string }) {
  const [value, setValue] = useState(initial);
  const change = (next: string) => {
    values.push(next);
    setValue(next);
  };
  return (
    <>
      {kind === "date" ? (
        <DateField label="Date" value={value} onChange={change} />
      ) : (
        <TimeField label="Time" value={value} onChange={change} />
      )}
      <button data-reset onClick={() => setValue("")} />
    </>
  );
}

const input = () => host.querySelector<HTMLInputElement>("input")!;

function typeText(text: string) {
  act(() => {
    const field = input();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

// The person moves on: React hears the field's focus leave.
function leave() {
  act(() => input().dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
}

function press(target: Element, key: string, options: KeyboardEventInit = {}) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...options }));
  });
}

beforeEach(() => {
  values = [];
  useStore.setState({ language: "en", timeFormat: "12h" });
  ({ host, root } = mountRoot());
});

afterEach(() => {
  // The settings changed here are written at once rather than after the file ends.
  flushMainStore();
});

describe("the date field", () => {
  it("hands on a typed day, and text that names none as typed so the form refuses it", () => {
    act(() => root.render(<Form kind="date" initial="" />));
    expect(input().value).toBe("");
    expect(input().placeholder).toBe("Date · MM/DD/YYYY");
    typeText("3/7/2027");
    expect(values.at(-1)).toBe("2027-03-07");
    leave();
    expect(input().value).toBe("03/07/2027");
    typeText("3/77/2027");
    expect(values.at(-1)).toBe("3/77/2027");
    leave();
    expect(input().getAttribute("aria-invalid")).toBe("true");
    expect(input().value).toBe("3/77/2027");
    // The field says the form it reads, until it reads what is typed.
    const hint = () => host.querySelector(".dt-hint");
    expect(hint()?.textContent).toBe("Type the date as MM/DD/YYYY");
    expect(input().getAttribute("aria-describedby")).toBe(hint()?.id);
    typeText("12162026");
    expect(values.at(-1)).toBe("2026-12-16");
    leave();
    expect(hint()).toBeNull();
    expect(input().value).toBe("12/16/2026");
    // The stored form reads too, shown back in the language's.
    typeText("2027-01-05");
    expect(values.at(-1)).toBe("2027-01-05");
    leave();
    expect(input().getAttribute("aria-invalid")).toBeNull();
    expect(input().value).toBe("01/05/2027");
  });

  it("steps the part under the caret with the arrows and selects it", () => {
    act(() => root.render(<Form kind="date" initial="2026-12-31" />));
    expect(input().value).toBe("12/31/2026");
    input().setSelectionRange(4, 4);
    press(input(), "ArrowUp");
    expect(values.at(-1)).toBe("2027-01-01");
    expect(input().value).toBe("01/01/2027");
    expect([input().selectionStart, input().selectionEnd]).toEqual([3, 5]);
    input().setSelectionRange(0, 0);
    press(input(), "ArrowDown");
    expect(values.at(-1)).toBe("2026-12-01");
  });

  it("follows a value emptied from outside", () => {
    act(() => root.render(<Form kind="date" initial="2026-12-31" />));
    act(() => host.querySelector<HTMLButtonElement>("[data-reset]")!.click());
    expect(input().value).toBe("");
  });

  it("opens a calendar from the keyboard that moves by day, week and month and picks with Enter", () => {
    act(() => root.render(<Form kind="date" initial="2026-12-14" />));
    let closedOutside = 0;
    const onWindowKey = (e: KeyboardEvent) => e.key === "Escape" && closedOutside++;
    window.addEventListener("keydown", onWindowKey);
    try {
      press(input(), "ArrowDown", { altKey: true });
      const focused = () => document.activeElement as HTMLElement;
      expect(focused().dataset.day).toBe("2026-12-14");
      press(focused(), "ArrowRight");
      press(focused(), "ArrowDown");
      expect(focused().dataset.day).toBe("2026-12-22");
      press(focused(), "PageDown");
      expect(focused().dataset.day).toBe("2027-01-22");
      expect(host.querySelector(".dt-calendar-title")!.textContent).toBe("January 2027");
      press(focused(), "Enter");
      expect(values.at(-1)).toBe("2027-01-22");
      expect(input().value).toBe("01/22/2027");
      expect(host.querySelector(".dt-calendar")).toBeNull();
      expect(document.activeElement).toBe(input());

      // Escape closes the calendar and nothing behind it.
      press(input(), "ArrowDown", { altKey: true });
      press(document.activeElement!, "Escape");
      expect(host.querySelector(".dt-calendar")).toBeNull();
      expect(closedOutside).toBe(0);
    } finally {
      window.removeEventListener("keydown", onWindowKey);
    }
  });

  it("moves left and right the way the days run in Arabic", () => {
    useStore.setState({ language: "ar" });
    act(() => root.render(<Form kind="date" initial="2026-12-14" />));
    expect(input().value).toBe("14/12/2026");
    press(input(), "ArrowDown", { altKey: true });
    press(document.activeElement!, "ArrowLeft");
    expect((document.activeElement as HTMLElement).dataset.day).toBe("2026-12-15");
    // Weeks start on Saturday: the first day shown is a Saturday.
    const first = host.querySelector<HTMLElement>(".dt-day")!.dataset.day!;
    expect(new Date(`${first}T12:00`).getDay()).toBe(6);
  });
});

describe("the time field", () => {
  it.each([
    ["12h", "2:30 pm", "14:30", "2:30 PM"],
    ["24h", "0930", "09:30", "09:30"],
  ] as const)("on the %s clock reads %j as %s and shows %j", (timeFormat, typed, kept, shown) => {
    useStore.setState({ timeFormat });
    act(() => root.render(<Form kind="time" initial="" />));
    typeText(typed);
    expect(values.at(-1)).toBe(kept);
    leave();
    expect(input().value).toBe(shown);
  });

  it("steps hours and minutes with the arrows and starts an empty field at a whole hour", () => {
    act(() => root.render(<Form kind="time" initial="11:59" />));
    expect(input().value).toBe("11:59 AM");
    input().setSelectionRange(0, 0);
    press(input(), "ArrowUp");
    expect(input().value).toBe("12:59 PM");
    input().setSelectionRange(3, 3);
    press(input(), "ArrowUp");
    expect(values.at(-1)).toBe("13:00");
    typeText("");
    press(input(), "ArrowUp");
    expect(values.at(-1)).toMatch(/^\d\d:00$/);
  });
});
