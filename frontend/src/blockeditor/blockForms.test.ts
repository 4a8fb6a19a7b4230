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

describe.skipIf(!engineBuilt)("typed text in Tasks blocks", () => {
  beforeAll(loadTestEngine);

  // Each case types into a field and, without leaving it, presses a control that rewrites the block.
  const cases: [string, string, string, string, RegExp][] = [
    ["a task title survives ticking its box", "tasks", ".be-task-title", ".be-task-check", /Buy milk/],
    ["the block title survives adding a task", "tasks", ".be-tasks-title", ".be-task-add", /Groceries/],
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

describe.skipIf(!engineBuilt)("a table cell's lines in the note", () => {
  beforeAll(loadTestEngine);

  it("keeps typed text when a row is added, and undo takes back the row, then the typing, then the table", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: "" });
    const before = editor.getText();
    expect(editor.command("table")).toBe(true);
    const empty = editor.getText();
    expect(document.activeElement?.matches('.be-cell-input[data-cell="0"]')).toBe(true);
    editor.insertText("Mon");
    editor.insertText("day");
    press(host.querySelector(".be-table-add-row")!);
    expect(editor.getText()).toMatch(/>Monday</);
    expect(host.querySelectorAll(".be-table .be-cell-input")).toHaveLength(6);
    expect(host.querySelector('.be-cell-input[data-cell="0"]')!.textContent).toBe("Monday");
    expect(editor.undo()).toBe(true);
    expect(host.querySelectorAll(".be-table .be-cell-input")).toHaveLength(4);
    expect(editor.getText()).toMatch(/>Monday</);
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).toBe(empty);
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).toBe(before);
    editor.destroy();
    host.remove();
  });
});
