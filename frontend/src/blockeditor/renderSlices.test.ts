// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "./noteEditor";
import { readNoteHtml } from "./reader";
import { FIRST_SCREEN_BLOCKS, sliceEnd, splitForOpening, takeSlice } from "./renderSlices";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";
import { movePageSelection } from "../../test/testSelection";
import type { NoteEditorHandle } from "./types";

const LINES = 1000;
const longNote = Array.from({ length: LINES }, (_, i) => `<p>line ${i} of the long note</p>`).join("");

function blockTexts(html: string): string[] {
  return readNoteHtml(html).map((r) => r.text);
}

function ids(html: string): number[] {
  return readNoteHtml(html).map((r) => r.id);
}

describe("slices of a long note", () => {
  const records = readNoteHtml(longNote);

  it("cut at least one block each, within the budget, and together cover every block once", () => {
    expect(sliceEnd(records, 5, 0)).toBe(6);
    expect(sliceEnd(records, LINES - 1, 1e9)).toBe(LINES);
    const { first, pending } = splitForOpening(records);
    expect(first.length).toBeLessThanOrEqual(FIRST_SCREEN_BLOCKS);
    const seen = [...first];
    while (pending && pending.next < records.length) seen.push(...takeSlice(pending, 2_000));
    expect(seen.map((r) => r.text)).toEqual(records.map((r) => r.text));
  });

  it("leave a short note whole", () => {
    const short = readNoteHtml("<h1>Title</h1><p>one</p><p>two</p>");
    expect(splitForOpening(short)).toEqual({ first: short, pending: null });
  });
});

describe.skipIf(!engineBuilt)("a long note opening in the editor", { timeout: 30_000 }, () => {
  beforeAll(loadTestEngine);
  let host: HTMLElement;
  let editor: NoteEditorHandle | null = null;
  const changes: string[] = [];

  async function open(text = longNote): Promise<NoteEditorHandle> {
    host = document.createElement("div");
    document.body.append(host);
    changes.length = 0;
    editor = await createNoteEditor(host, { text, onChange: (t) => changes.push(t) });
    return editor;
  }
  const shownLines = () => host.querySelectorAll(".be-editor > p").length;

  afterEach(() => {
    editor?.destroy();
    editor = null;
    host.remove();
  });

  it("shows the first screen at once and the rest after, without writing the note for it", async () => {
    const e = await open();
    expect(shownLines()).toBeGreaterThan(0);
    expect(shownLines()).toBeLessThan(LINES);
    // The spell checker reads every line, shown or not.
    expect(e.blockTexts()).toHaveLength(LINES);
    await e.shown();
    expect(shownLines()).toBe(LINES);
    expect(host.textContent).toContain(`line ${LINES - 1} of the long note`);
    expect(changes).toEqual([]);
  });

  it("writes the whole note when saved before the rest is shown, typing included", async () => {
    const e = await open();
    expect(e.command("text:typed first")).toBe(true);
    expect(shownLines()).toBeLessThan(LINES);
    const saved = e.getText();
    const texts = blockTexts(saved);
    expect(texts).toHaveLength(LINES);
    expect(texts[0]).toBe("typed firstline 0 of the long note");
    expect(texts[LINES - 1]).toBe(`line ${LINES - 1} of the long note`);
    // Closing before the rest arrives hands over the same whole text.
    e.destroy();
    editor = null;
    expect(changes.at(-1)).toBe(saved);
  });

  it("keeps new blocks typed while slices arrive in place, with ids of their own", async () => {
    const e = await open();
    expect(e.command("text:new one\nnew two\n")).toBe(true);
    await e.shown();
    const saved = e.getText();
    const texts = blockTexts(saved);
    expect(texts.slice(0, 3)).toEqual(["new one", "new two", "line 0 of the long note"]);
    expect(texts).toHaveLength(LINES + 2);
    expect(texts.at(-1)).toBe(`line ${LINES - 1} of the long note`);
    expect(new Set(ids(saved)).size).toBe(LINES + 2);
    // The screen holds what the file holds.
    expect(host.querySelector(".be-editor")!.textContent).toBe(texts.join(""));
  });

  it("keeps a caret the page moved before the editor read it when the rest arrives", async () => {
    const e = await open();
    const first = ids(longNote)[0];
    e.setCaret({ blockId: first, offset: 5 });
    // End pressed: the page's caret is at the line's end, its "selectionchange" still to come.
    const line = host.querySelector(".be-editor > p")!.firstChild as Text;
    movePageSelection((selection) => selection.collapse(line, line.length));
    await e.shown();
    expect([getSelection()!.anchorNode, getSelection()!.anchorOffset]).toEqual([line, line.length]);
    expect(e.caret()).toEqual({ blockId: first, offset: line.length });
    e.command("text: typed last");
    expect(blockTexts(e.getText())[0]).toBe("line 0 of the long note typed last");
  });

  it("undoes typing done before the rest arrived, after it arrived", async () => {
    const e = await open();
    const before = e.getText();
    e.command("text:gone again");
    await e.shown();
    expect(e.undo()).toBe(true);
    expect(e.getText()).toBe(before);
    expect(shownLines()).toBe(LINES);
  });

  it("keeps the note whole when the rest is shown in the middle of edits gathered as one step", async () => {
    const e = await open();
    const before = e.getText();
    e.asOneStep(() => {
      e.command("text:typed ");
      e.showAll();
      e.command("text:then more ");
    });
    const texts = blockTexts(e.getText());
    expect(texts).toHaveLength(LINES);
    expect(texts[0]).toBe("typed then more line 0 of the long note");
    while (e.undo());
    expect(e.getText()).toBe(before);
  });

  it.each([
    ["find", (e: NoteEditorHandle) => expect(e.find(`line ${LINES - 1} of`, false)).toHaveLength(1)],
    [
      "select all",
      () =>
        host
          .querySelector(".be-editor")!
          .dispatchEvent(new KeyboardEvent("keydown", { key: "a", ctrlKey: true, bubbles: true })),
    ],
    [
      "a caret put on its last block",
      (e: NoteEditorHandle) => expect(e.setCaret({ blockId: ids(longNote).at(-1)!, offset: 3 })).toBe(true),
    ],
  ])("shows the whole note at once for %s", async (_name, use) => {
    const e = await open();
    use(e);
    expect(shownLines()).toBe(LINES);
  });

  it("opens a note above the largest editable size read-only, showing its beginning, and keeps its text", async () => {
    host = document.createElement("div");
    document.body.append(host);
    editor = await createNoteEditor(host, { text: longNote, largestEditable: 20_000 });
    expect(host.querySelector(".be-editor")!.getAttribute("contenteditable")).toBe("false");
    await editor.shown();
    expect(shownLines()).toBeGreaterThan(0);
    expect(shownLines()).toBeLessThan(LINES);
    // Not even an action run on it changes what the note's file gets.
    editor.command("text:not written");
    expect(editor.getText()).toBe(longNote);
    editor.setText("<p>short</p>");
    expect(host.querySelector(".be-editor")!.getAttribute("contenteditable")).toBe("true");
  });

  it("opens another text while slices are on their way and shows only that", async () => {
    const e = await open();
    const waiting = e.shown();
    e.setText("<p>short</p>");
    await waiting;
    expect(host.querySelector(".be-editor")!.textContent).toBe("short");
    expect(blockTexts(e.getText())).toEqual(["short"]);
  });
});
