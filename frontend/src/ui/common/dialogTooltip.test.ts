// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { hideTooltipWhenDialogsOpen } from "./dialogTooltip";

let stop = () => {};
afterEach(() => {
  stop();
  document.body.replaceChildren();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the shown tooltip when the page opens something by itself", () => {
  it.each([
    ["a modal dialog", '<div class="dialog-backdrop"><div role="dialog" aria-modal="true">Due</div></div>', 1],
    ["a reminder alert", '<div class="reminder-alert" role="alert">Call</div>', 1],
    ["a panel that is not modal", '<div role="dialog">Side</div>', 0],
    ["a row in a list", "<li>row</li>", 0],
  ])("%s: hidden %i times", async (_, html, hidden) => {
    document.body.innerHTML = '<main><div class="editor" contenteditable="true"></div></main>';
    let count = 0;
    stop = hideTooltipWhenDialogsOpen(() => count++);
    document.querySelector("main")!.insertAdjacentHTML("beforeend", html);
    await settle();
    expect(count).toBe(hidden);
  });

  it("leaves it while the user types in a note", async () => {
    document.body.innerHTML = '<div class="editor" contenteditable="true"></div>';
    let count = 0;
    stop = hideTooltipWhenDialogsOpen(() => count++);
    // A pasted block that holds an alert-like element is note content, not the page's own alert.
    document.querySelector(".editor")!.insertAdjacentHTML("beforeend", '<p role="alert">pasted</p>');
    await settle();
    expect(count).toBe(0);
  });
});
