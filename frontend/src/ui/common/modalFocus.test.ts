// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { nextInDialog, startModalFocusTrap } from "./modalFocus";

let stop = () => {};
afterEach(() => {
  stop();
  document.body.replaceChildren();
});

function page() {
  document.body.innerHTML = `
    <nav><button id="tab-strip">Tab</button><button id="minimise">_</button></nav>
    <div role="dialog" aria-modal="true">
      <input id="name"><input type="radio" name="where" id="existing" checked><input type="radio" name="where" id="new"><button id="calendar" tabindex="-1">Calendar</button><button id="cancel">Cancel</button><button id="ok" disabled>Hidden</button><button id="save">OK</button>
    </div>`;
  // happy-dom lays nothing out; every control counts as shown.
  for (const e of Array.from(document.querySelectorAll<HTMLElement>("*"))) e.getClientRects = () => [{}] as never;
  stop = startModalFocusTrap(document);
  return document.querySelector<HTMLElement>('[role="dialog"]')!;
}

const tab = (shiftKey = false) =>
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", shiftKey, bubbles: true, cancelable: true }));
const focused = () => document.activeElement?.id;

describe("the keyboard in a modal dialog", () => {
  it.each([
    ["name", false, "existing"],
    // A radio group is one stop: its checked button.
    ["existing", false, "cancel"],
    ["cancel", true, "existing"],
    ["save", false, "name"],
    ["name", true, "save"],
    [null, false, "name"],
    [null, true, "save"],
  ] as const)("Tab from %s (backwards %s) goes to %s", (from, backwards, to) => {
    const dialog = page();
    expect(nextInDialog(dialog, from ? document.getElementById(from) : null, backwards)?.id).toBe(to);
  });

  it("goes round the dialog's controls and never reaches the window behind it", () => {
    page();
    document.getElementById("save")!.focus();
    tab();
    expect(focused()).toBe("name");
    tab(true);
    expect(focused()).toBe("save");
    document.getElementById("tab-strip")!.focus();
    expect(focused()).toBe("name");
  });

  it("leaves the keyboard alone when no dialog is open", () => {
    page();
    stop();
    document.querySelector('[role="dialog"]')!.remove();
    stop = startModalFocusTrap(document);
    document.getElementById("tab-strip")!.focus();
    tab();
    expect(focused()).toBe("tab-strip");
  });
});
