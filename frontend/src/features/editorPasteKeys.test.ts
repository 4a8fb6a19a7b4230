// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";

const readForPaste = vi.fn(async () => ({ html: "", text: "pasted" }));
vi.mock("../host/clipboard", async (actual) => ({
  ...(await actual<typeof import("../host/clipboard")>()),
  readForPaste: () => readForPaste(),
}));
const { wireEditorTransfer } = await import("./editorTransfer");

afterEach(() => {
  document.body.innerHTML = "";
  readForPaste.mockClear();
});

// A note's surface: its text (editable unless said) with a table cell's lines and a field inside.
function surface(editable: boolean) {
  const root = document.createElement("div");
  root.innerHTML =
    `<div class="be-editor" contenteditable="${editable}"><p>line</p>` +
    '<div class="be-cell-input" contenteditable="true"><p>cell</p></div><input class="field"></div>';
  document.body.append(root);
  const editor = { insertImage: vi.fn(), caretToPoint: vi.fn(), pasteContent: vi.fn(), pasteLater: vi.fn() };
  const stop = wireEditorTransfer(editor as never, root);
  return { root, editor, stop };
}

describe("a paste key in a note", () => {
  it.each<[string, KeyboardEventInit, string, boolean, boolean]>([
    ["Ctrl+V in the text", { key: "v", ctrlKey: true }, ".be-editor p", true, true],
    ["Shift+Insert in the text", { key: "Insert", shiftKey: true }, ".be-editor p", true, true],
    ["Ctrl+V with Caps Lock on", { key: "V", ctrlKey: true }, ".be-editor p", true, true],
    // The note's own shortcuts: pasting formatting, and without formatting.
    ["Ctrl+Shift+V", { key: "V", ctrlKey: true, shiftKey: true }, ".be-editor p", true, false],
    ["Ctrl+Alt+V", { key: "v", ctrlKey: true, altKey: true }, ".be-editor p", true, false],
    ["Ctrl+V in a table cell", { key: "v", ctrlKey: true }, ".be-cell-input p", true, false],
    ["Ctrl+V in a field of the note", { key: "v", ctrlKey: true }, ".field", true, false],
    ["Ctrl+V in a note that cannot be edited", { key: "v", ctrlKey: true }, ".be-editor p", false, false],
  ])("%s", (_name, key, at, editable, taken) => {
    const { root, editor, stop } = surface(editable);
    const event = new KeyboardEvent("keydown", { ...key, bubbles: true, cancelable: true });
    root.querySelector(at)!.dispatchEvent(event);
    // Taken: read by the shell, the web view's own paste never starts.
    expect(event.defaultPrevented).toBe(taken);
    expect(editor.pasteLater).toHaveBeenCalledTimes(taken ? 1 : 0);
    expect(readForPaste).toHaveBeenCalledTimes(taken ? 1 : 0);
    stop();
  });

  it("hands the editor what the shell read", async () => {
    const { root, editor, stop } = surface(true);
    root
      .querySelector(".be-editor p")!
      .dispatchEvent(new KeyboardEvent("keydown", { key: "v", ctrlKey: true, bubbles: true, cancelable: true }));
    await expect(editor.pasteLater.mock.calls[0][0]).resolves.toEqual({ html: "", text: "pasted" });
    stop();
  });
});
