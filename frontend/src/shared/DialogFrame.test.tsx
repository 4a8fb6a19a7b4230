// @vitest-environment happy-dom
import { act } from "react";
import type { Root } from "react-dom/client";
import { beforeEach, expect, it } from "vitest";
import { mountRoot } from "../../test/mountRoot";
import { DialogFrame } from "./DialogFrame";

let host: HTMLElement;
let root: Root;
let closed: number;
beforeEach(() => {
  closed = 0;
  ({ host, root } = mountRoot());
});

function draw(escapeCloses: boolean) {
  act(() =>
    root.render(
      <DialogFrame
        title="Title"
        className="sample"
        onClose={() => closed++}
        escapeCloses={escapeCloses}
        data={{ "data-feature": "sample" }}
        buttons={<button data-action="ok" />}
      >
        <p className="dialog-body">Body</p>
      </DialogFrame>,
    ),
  );
  return host.querySelector<HTMLElement>('[role="dialog"]')!;
}

const press = (target: Element) => act(() => void target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
const key = (target: Element, name: string) => {
  const event = new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true });
  act(() => void target.dispatchEvent(event));
  return event;
};

it("is a named modal dialog with its title, body and buttons in that order", () => {
  const dialog = draw(false);
  expect(dialog.getAttribute("aria-modal")).toBe("true");
  expect(dialog.getAttribute("aria-label")).toBe("Title");
  expect(dialog.className).toBe("dialog sample");
  expect(dialog.dataset.feature).toBe("sample");
  expect([...dialog.children].map((e) => e.className)).toEqual(["dialog-title", "dialog-body", "dialog-actions"]);
  expect(dialog.querySelector(".dialog-actions [data-action='ok']")).not.toBeNull();
});

it("closes on a press on the backdrop, not on one inside the dialog", () => {
  const dialog = draw(false);
  press(dialog.querySelector(".dialog-body")!);
  expect(closed).toBe(0);
  press(host.querySelector(".dialog-backdrop")!);
  expect(closed).toBe(1);
});

it.each([
  [true, 1, true],
  [false, 0, false],
])("with escapeCloses %s, Escape inside closes it %i times (handled: %s)", (escapeCloses, times, handled) => {
  const dialog = draw(escapeCloses);
  expect(key(dialog.querySelector("[data-action='ok']")!, "Escape").defaultPrevented).toBe(handled);
  expect(key(dialog, "Enter").defaultPrevented).toBe(false);
  expect(closed).toBe(times);
});
