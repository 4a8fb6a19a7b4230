// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "./noteEditor";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";

function type(input: HTMLInputElement, text: string): void {
  for (const ch of text) {
    input.value += ch;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
}

function press(el: Element): void {
  el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
  el.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
}

describe.skipIf(!engineBuilt)("typed text in table and Tasks blocks", () => {
  beforeAll(loadTestEngine);

  // Each case types into a field and, without leaving it, presses a control that rewrites the block.
  const cases: [string, string, string, string, RegExp][] = [
    ["a task title survives ticking its box", "tasks", ".be-task-title", ".be-task-check", /Buy milk/],
    ["the block title survives adding a task", "tasks", ".be-tasks-title", ".be-task-add", /Groceries/],
    ["a cell survives adding a row", "table", ".be-cell-input", ".be-table-add-row", /Monday/],
  ];
  it.each(cases)("%s", async (_name, block, field, control, expected) => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: "" });
    expect(editor.command(block)).toBe(true);
    if (block === "tasks") press(host.querySelector(".be-task-add")!);
    const input = host.querySelector<HTMLInputElement>(field)!;
    input.focus();
    type(input, expected.source.replace(/\\/g, ""));
    press(host.querySelector(control)!);
    expect(editor.getText()).toMatch(expected);
    expect(host.querySelector<HTMLInputElement>(field)!.value).toMatch(expected);
    // The typed characters are one undo step, not one per character.
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).toMatch(expected);
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).not.toMatch(expected);
    editor.destroy();
    host.remove();
  });
});

describe.skipIf(!engineBuilt)("table settings on screen", () => {
  beforeAll(loadTestEngine);

  it.each([
    ["noborder=1;header=1", true],
    ["header=1", false],
  ])("a table set to %s is drawn borderless: %s", async (settings, borderless) => {
    const host = document.createElement("div");
    document.body.append(host);
    const text = `<table data-table-attr="${settings}"><tbody><tr><td>a</td><td>b</td></tr></tbody></table>`;
    const editor = await createNoteEditor(host, { text });
    expect(host.querySelector(".be-table")!.classList.contains("be-borderless")).toBe(borderless);
    editor.destroy();
    host.remove();
  });
});
