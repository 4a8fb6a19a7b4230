// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "../../blockeditor/noteEditor";
import type { NoteEditorHandle } from "../../blockeditor/types";
import { keysKept } from "../../host/bridge";
import { engineBuilt, loadTestEngine } from "../../../test/testEngine";
import { textReadWithCaret } from "./typingPlace";

describe.skipIf(!engineBuilt)("the caret's place as a read of the note's text has it", () => {
  beforeAll(loadTestEngine);
  afterEach(() => {
    delete window.__TOVRIN__;
  });

  const text =
    '<div data-pemro-video-provider="youtube" data-pemro-video-id="abc" data-pemro-block-id="9"></div>' +
    [1, 2, 3, 4, 5].map((id) => `<p data-pemro-block-id="${id}">line ${id}</p>`).join("");
  const enter = (host: HTMLElement) =>
    host.querySelector(".be-editor")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));

  // What happens between the read and the save of that text being kept, when the shell is told
  // where the keys after it go.
  it.each([
    ["nothing", "n1", () => {}],
    [
      "a line put in above the caret",
      "n2",
      (editor: NoteEditorHandle, host: HTMLElement) => {
        editor.setCaret({ blockId: 1, offset: 0 });
        enter(host);
      },
    ],
    ["the note given another text", "n3", (editor: NoteEditorHandle) => editor.setText("<p>other</p>")],
  ])("stays where the read found it after %s", async (_name, noteId, after) => {
    const kept: [number, string][] = [];
    window.__TOVRIN__ = {
      typing: {
        kept: async (through: number, target: string) => void kept.push([through, target]),
        into: async () => null,
        taken: () => 7,
      },
    } as unknown as NonNullable<typeof window.__TOVRIN__>;
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    editor.setCaret({ blockId: 4, offset: 2 });
    textReadWithCaret(noteId, 7, editor);
    after(editor, host);
    await keysKept(noteId, 7);
    // The video counts no line.
    expect(kept).toEqual([[7, `${noteId}/body/4/2`]]);
    editor.destroy();
    host.remove();
  });
});

describe.skipIf(!engineBuilt)("the caret's place in a table's cell", () => {
  beforeAll(loadTestEngine);
  afterEach(() => {
    delete window.__TOVRIN__;
  });

  it("is the cell's, though the note's own selection holds the table", async () => {
    const kept: string[] = [];
    window.__TOVRIN__ = {
      typing: { kept: async (_through: number, target: string) => void kept.push(target), taken: () => 3 },
    } as unknown as NonNullable<typeof window.__TOVRIN__>;
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, {
      text:
        '<p data-pemro-block-id="1">plans</p><table data-pemro-block-id="2"><tbody><tr>' +
        "<td>Flights<br>Hotel<br>Car</td><td>Paris</td></tr></tbody></table>",
    });
    expect(editor.setCaret({ blockId: 2, cell: { index: 0, line: 1, offset: 5 } })).toBe(true);
    // The note's own view reads the page's caret in a cell as the table selected whole.
    expect(editor.setCaret({ blockId: 2 }, { focus: false })).toBe(true);
    textReadWithCaret("n4", 3, editor);
    await keysKept("n4", 3);
    expect(kept).toEqual(["n4/cell/2/0/1/5"]);
    editor.destroy();
    host.remove();
  });
});
