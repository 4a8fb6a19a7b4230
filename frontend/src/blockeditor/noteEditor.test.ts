// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { BlockDocument } from "./engineLoader";
import { createNoteEditor } from "./noteEditor";
import { WINDOWED_BLOCKS } from "./largeNotes";
import { PIECE_CHARS } from "./reader";
import type { NoteEditorHandle } from "./types";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";
import { movePageSelection } from "../../test/testSelection";

describe.skipIf(!engineBuilt)("the note editor's life", () => {
  beforeAll(loadTestEngine);

  it("hands over text typed just before it closes", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const changes: string[] = [];
    const editor = await createNoteEditor(host, { text: "<p>first</p>", onChange: (text) => changes.push(text) });
    expect(editor.command("text: and last words")).toBe(true);
    editor.destroy();
    expect(changes).toHaveLength(1);
    expect(changes[0]).toContain("and last words");
    host.remove();
  });
});

describe.skipIf(!engineBuilt)("the note editor's caret", () => {
  beforeAll(loadTestEngine);

  const text =
    '<h1 data-pemro-block-id="5">Title</h1><div data-pemro-video-provider="youtube" data-pemro-video-id="abc" data-pemro-block-id="9"></div>' +
    '<p data-pemro-block-id="2">second line</p><ul><li data-pemro-block-id="7">item</li></ul>';

  it.each([
    ["a block at an offset", { blockId: 2, offset: 3 }, { blockId: 2, offset: 3 }],
    ["an offset past the end, kept inside the block", { blockId: 7, offset: 99 }, { blockId: 7, offset: 4 }],
    ["a numbered line, which a video does not count as", { line: 3 }, { blockId: 7, offset: 0 }],
    ["the first line", { line: 1 }, { blockId: 5, offset: 0 }],
  ])("goes to %s", async (_name, target, expected) => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    expect(editor.setCaret(target)).toBe(true);
    expect(editor.caret()).toEqual(expected);
    editor.destroy();
    host.remove();
  });

  it("selects a block with no text of its own whole, or refuses it when asked for a place in text", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    expect(editor.setCaret({ blockId: 9, offset: 0 }, { inText: true })).toBe(false);
    expect(editor.caret()?.blockId).not.toBe(9);
    expect(editor.setCaret({ blockId: 9, offset: 0 })).toBe(true);
    editor.destroy();
    host.remove();
  });

  it("answers where the page's caret is before the page's selectionchange has come", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    editor.setCaret({ blockId: 5, offset: 1 });
    const line = host.querySelector(".be-editor p")!.firstChild as Text;
    expect(line.data).toBe("second line");
    movePageSelection((selection) => selection.collapse(line, 7));
    expect(editor.caret()).toEqual({ blockId: 2, offset: 7 });
    editor.destroy();
    host.remove();
  });

  it("refuses a block or line the note does not have and leaves the caret", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    editor.setCaret({ blockId: 2, offset: 1 });
    expect(editor.setCaret({ blockId: 1234 })).toBe(false);
    expect(editor.setCaret({ line: 4 })).toBe(false);
    expect(editor.caret()).toEqual({ blockId: 2, offset: 1 });
    expect(editor.lines().map((l) => l.id)).toEqual([5, 2, 7]);
    editor.destroy();
    host.remove();
  });

  // [block id, its numbered line]: a video is no line.
  it.each([
    [5, 1],
    [2, 2],
    [7, 3],
    [9, null],
    [1234, null],
  ])("tells the numbered line of block %i without reading the texts", async (blockId, line) => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    const read = vi.spyOn(BlockDocument.prototype, "block_text");
    expect(editor.lineOf(blockId)).toBe(line);
    expect(read).not.toHaveBeenCalled();
    read.mockRestore();
    editor.destroy();
    host.remove();
  });
});

describe.skipIf(!engineBuilt)("the note editor's undo steps", () => {
  beforeAll(loadTestEngine);

  it.each([
    ["a deletion and a block put in after the line", ["text:/tab", "table"]],
    ["a deletion and a heading made of the line", ["text:/head", "heading:1"]],
  ])("takes back %s gathered as one step in one undo", async (_name, [typed, chosen]) => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: "<p>first</p><p></p>" });
    editor.setCaret({ line: 2 });
    editor.command(typed);
    const typedText = editor.getText();
    editor.asOneStep(() => {
      editor.deleteBeforeCaret(typed.length - "text:".length);
      expect(editor.command(chosen)).toBe(true);
    });
    expect(editor.getText()).not.toBe(typedText);
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).toBe(typedText);
    expect(host.querySelector(".be-editor")!.textContent).toBe(`first${typed.slice("text:".length)}`);
    editor.destroy();
    host.remove();
  });
});

describe.skipIf(!engineBuilt)("undo and redo pressed in a block's own field", () => {
  beforeAll(loadTestEngine);

  // The keys as they reach the focused field and bubble up to the note.
  const press = (key: string, keyCode: number, shiftKey = false) => {
    const field = document.activeElement as HTMLElement;
    const event = new KeyboardEvent("keydown", {
      key,
      keyCode,
      ctrlKey: true,
      shiftKey,
      bubbles: true,
      cancelable: true,
    });
    field.dispatchEvent(event);
    return event.defaultPrevented;
  };
  const undoKey = () => press("z", 90);
  const redoKeys: [string, () => boolean][] = [
    ["Ctrl+Shift+Z", () => press("Z", 90, true)],
    ["Ctrl+Y", () => press("y", 89)],
  ];

  async function typedSlash(command: string) {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: "<p>first</p><p></p>" });
    editor.setCaret({ line: 2 });
    editor.command(`text:/${command}`);
    return { host, editor, typedText: editor.getText() };
  }

  const blocks = [
    ["table", ".be-cell-input", "<table"],
    ["tasks", ".be-task-title", "data-pemro-tasks="],
  ] as const;
  it.each(
    blocks.flatMap(([command, field, made]) =>
      redoKeys.map(([keys, redo]) => [command, keys, field, made, redo] as const),
    ),
  )(
    'takes back a %s put in for the typed "/" in one step, and %s puts it back',
    async (command, _keys, field, made, redo) => {
      const { host, editor, typedText } = await typedSlash(command);
      editor.asOneStep(() => {
        editor.deleteBeforeCaret(command.length + 1);
        expect(editor.command(command)).toBe(true);
      });
      expect(document.activeElement?.matches(field)).toBe(true);
      const inserted = editor.getText();
      expect(inserted).toContain(made);

      expect(undoKey()).toBe(true);
      expect(editor.getText()).toBe(typedText);
      expect(host.querySelector(".be-editor")!.textContent).toBe(`first/${command}`);
      // The caret is back in the note, so the next key reaches it.
      expect(document.activeElement).toBe(host.querySelector(".be-editor"));
      expect(editor.caret()?.offset).toBe(command.length + 1);

      expect(redo()).toBe(true);
      expect(editor.getText()).toBe(inserted);
      editor.destroy();
      host.remove();
    },
  );

  it("takes back text typed in a cell through the note's history and keeps the cell's caret", async () => {
    const { host, editor } = await typedSlash("table");
    editor.deleteBeforeCaret("/table".length);
    const cleared = editor.getText();
    editor.command("table");
    const empty = editor.getText();
    // The note's actions act on the cell that has the focus.
    expect(document.activeElement?.matches('.be-cell-input[data-cell="0"]')).toBe(true);
    expect(editor.insertText("rent")).toBe(true);
    expect(editor.getText()).toContain(">rent<");

    expect(undoKey()).toBe(true);
    expect(editor.getText()).toBe(empty);
    const shown = document.activeElement as HTMLElement;
    expect(shown.matches('.be-cell-input[data-cell="0"]')).toBe(true);
    expect(shown.textContent).toBe("");
    // The table's own step comes next, from the same cell.
    expect(undoKey()).toBe(true);
    expect(editor.getText()).toBe(cleared);
    editor.destroy();
    host.remove();
  });

  it("leaves undo to a field whose text reaches the note only on Enter", async () => {
    const { host, editor } = await typedSlash("tasks");
    editor.deleteBeforeCaret("/tasks".length);
    editor.command("tasks");
    const before = editor.getText();
    const due = host.querySelector<HTMLInputElement>(".be-task-due")!;
    due.focus();
    due.value = "2027-01-0";
    expect(undoKey()).toBe(false);
    expect(editor.getText()).toBe(before);
    expect(due.isConnected && due.value).toBe("2027-01-0");
    editor.destroy();
    host.remove();
  });
});

describe.skipIf(!engineBuilt)("a long note read after its first screen", () => {
  beforeAll(loadTestEngine);
  // More than one piece of file text, and more blocks than a note drawn whole.
  const LINES = 20_000;
  const text = Array.from(
    { length: LINES },
    (_, i) => `<p data-pemro-block-id="${i + 1}">line ${i} of the long note</p>`,
  ).join("");
  let host: HTMLElement;

  async function open(changes: string[] = []) {
    host = document.createElement("div");
    document.body.append(host);
    return createNoteEditor(host, { text, windowedBlocks: WINDOWED_BLOCKS, onChange: (t) => changes.push(t) });
  }
  const editable = () => host.querySelector(".be-editor")!.getAttribute("contenteditable");
  // The lines the editor counts: its drawn blocks and those its boxes stand for.
  const lines = () =>
    Array.from(host.querySelectorAll<HTMLElement>(".be-editor > *")).reduce(
      (n, el) => n + (el.classList.contains("be-undrawn") ? Number(el.style.counterIncrement.split(" ")[1]) : 1),
      0,
    );

  afterEach(() => host.remove());

  it("shows its first screen read-only, its text the file's, until the whole note is in", async () => {
    expect(text.length).toBeGreaterThan(PIECE_CHARS);
    const changes: string[] = [];
    const editor = await open(changes);
    expect(editable()).toBe("false");
    expect(editor.getText()).toBe(text);
    expect(host.querySelector(".be-editor p")!.textContent).toBe("line 0 of the long note");
    expect(lines()).toBeLessThan(LINES);
    await editor.whenWhole();
    expect(editable()).toBe("true");
    expect(lines()).toBe(LINES);
    expect(host.querySelector(".be-editor p")!.textContent).toBe("line 0 of the long note");
    expect(editor.getText()).toBe(text);
    expect(editor.hasHistory()).toBe(false);
    expect(changes).toEqual([]);
    editor.destroy();
  });

  it.each([
    ["finding", (e: NoteEditorHandle) => expect(e.find(`line ${LINES - 1} of`, true)).toHaveLength(1)],
    [
      "going to a block not read yet",
      (e: NoteEditorHandle) => expect(e.setCaret({ blockId: LINES, offset: 2 })).toBe(true),
    ],
    ["reading every block's text", (e: NoteEditorHandle) => expect(e.blockTexts()).toHaveLength(LINES)],
    ["the line of a block not read yet", (e: NoteEditorHandle) => expect(e.lineOf(LINES)).toBe(LINES)],
  ])("reads the rest at once for %s", async (_name, use) => {
    const editor = await open();
    use(editor);
    expect(editable()).toBe("true");
    expect(lines()).toBe(LINES);
    editor.destroy();
  });

  it("tells a drawn block's line and text without reading the rest of the note", async () => {
    const editor = await open();
    expect(editor.lineOf(2)).toBe(2);
    expect(editor.drawnBlock(2)?.text).toBe("line 1 of the long note");
    expect(editor.drawnBlock(LINES)).toBeNull();
    const drawn = editor.drawnTexts()!;
    expect(drawn.get(1)).toBe("line 1 of the long note");
    expect(drawn.has(LINES - 1)).toBe(false);
    expect(editable()).toBe("false");
    expect(lines()).toBeLessThan(LINES);
    editor.destroy();
  });

  it("tells the line of a block drawn far down, past a box, a video and a split block", async () => {
    host = document.createElement("div");
    document.body.append(host);
    const video =
      '<div data-pemro-video-provider="youtube" data-pemro-video-id="abc" data-pemro-block-id="99999"></div>';
    const editor = await createNoteEditor(host, { text: video + text, windowedBlocks: WINDOWED_BLOCKS });
    await editor.whenWhole();
    editor.setCaret({ blockId: 3, offset: 2 });
    host.querySelector(".be-editor")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    const far = LINES - 5;
    expect(editor.setCaret({ blockId: far, offset: 0 })).toBe(true);
    expect(host.querySelector(".be-editor")!.firstElementChild!.classList.contains("be-undrawn")).toBe(true);
    // Found from the drawn stretch and the box's count: the engine is asked of a block or two, not
    // of each block down to it.
    const asked = vi.spyOn(BlockDocument.prototype, "block_id");
    const line = editor.lineOf(far);
    expect(asked.mock.calls.length).toBeLessThan(10);
    asked.mockRestore();
    expect(line).toBe(editor.lines().find((l) => l.id === far)!.line);
    // Block `far` was line `far` of the note as read, the video counting none; the split adds one.
    expect(line).toBe(far + 1);
    editor.destroy();
  });

  it("stops reading a note given another text meanwhile", async () => {
    const editor = await open();
    editor.setText('<p data-pemro-block-id="1">short</p>');
    await editor.whenWhole();
    expect(editable()).toBe("true");
    expect(editor.getText()).toBe('<p data-pemro-block-id="1">short</p>');
    editor.destroy();
  });
});

describe.skipIf(!engineBuilt)("a long paste", () => {
  beforeAll(loadTestEngine);
  // More text than a paste takes at once, and more lines than a note drawn whole.
  const LINES = 8_000;
  const pasted = Array.from({ length: LINES }, (_, i) => `pasted line ${i}`).join("\n");
  let host: HTMLElement;

  afterEach(() => host.remove());

  async function open(largestEditable = Infinity) {
    host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, {
      text: '<p data-pemro-block-id="1">before</p><p data-pemro-block-id="2">after</p>',
      windowedBlocks: WINDOWED_BLOCKS,
      largestEditable,
    });
    editor.setCaret({ blockId: 1, offset: 6 });
    return editor;
  }
  const typeKey = (key: string) =>
    host
      .querySelector(".be-editor")!
      .dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  const paragraphs = (text: string) => Array.from(text.matchAll(/<p[^>]*>([^<]*)<\/p>/g), (m) => m[1]);

  it("arrives whole as one undo step, drawn near the view, the keys typed meanwhile after it", async () => {
    const editor = await open();
    let hand: (content: { html: string; text: string }) => void = () => {};
    const done = editor.pasteLater(new Promise((resolve) => (hand = resolve)));
    // Typed while the clipboard is still being read: held, not put before the paste.
    expect(typeKey(" ")).toBe(false);
    expect(typeKey("z")).toBe(false);
    expect(editor.getText()).not.toContain("z");
    hand({ html: "", text: pasted });
    await done;
    // Every pasted line in order, between the lines it went between, the typing at its end.
    const lines = paragraphs(editor.getText()).join("\n");
    expect(lines).toMatch(/^before/);
    expect(lines).toMatch(/\nafter$/);
    expect(lines).toContain(pasted.slice(pasted.indexOf("\n"), pasted.lastIndexOf("\n") + 1));
    expect(lines).toContain(`pasted line ${LINES - 1} z`);
    expect(lines.split("pasted line")).toHaveLength(LINES + 1);
    expect(host.querySelector(".be-editor > .be-undrawn")).not.toBeNull();
    expect(host.querySelectorAll(".be-editor > p").length).toBeLessThan(LINES / 4);
    expect(editor.caret()).toEqual({ blockId: expect.any(Number), offset: `pasted line ${LINES - 1} z`.length });
    // The typing goes back first, then the paste in one step.
    editor.undo();
    editor.undo();
    expect(paragraphs(editor.getText()).filter((line) => line !== "")).toEqual(["before", "after"]);
    editor.destroy();
  });

  // The lines of a note's text after its first line, "before", where the paste went in.
  const afterBefore = (text: string) =>
    paragraphs(text)
      .join("\n")
      .replace(/^before\n?/, "");

  // A note whose changes are kept, with a paste waiting for the clipboard (`hand` gives its text).
  async function pasting() {
    host = document.createElement("div");
    document.body.append(host);
    const changes: string[] = [];
    const editor = await createNoteEditor(host, {
      text: '<p data-pemro-block-id="1">before</p>',
      windowedBlocks: WINDOWED_BLOCKS,
      onChange: (change) => changes.push(change),
    });
    editor.setCaret({ blockId: 1, offset: 6 });
    let hand: (content: { html: string; text: string }) => void = () => {};
    void editor.pasteLater(new Promise((resolve) => (hand = resolve)));
    return { editor, changes, hand: (text: string) => hand({ html: "", text }) };
  }

  it.each([
    ["a short one", "short paste"],
    ["a long one", pasted],
  ])("goes in with the keys held behind it when the note is left before %s is in", async (_name, text) => {
    const { editor, changes, hand } = await pasting();
    for (const key of " word") typeKey(key);
    editor.destroy();
    expect(host.querySelector(".be-editor")).toBeNull();
    hand(text);
    await editor.settled();
    // Every pasted line in order after the caret's text, the word typed behind it at its end.
    expect(afterBefore(changes.at(-1)!)).toBe(`${text} word`);
  });

  it("goes in on a shown page that draws no frame", async () => {
    vi.stubGlobal("requestAnimationFrame", () => 0);
    try {
      const { editor, changes, hand } = await pasting();
      hand(pasted);
      await editor.settled();
      expect(afterBefore(changes.at(-1)!)).toBe(pasted);
      editor.destroy();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("keeps the keys made before the note was left that come after the pointer took the focus elsewhere", async () => {
    const { editor, changes, hand } = await pasting();
    const elsewhere = document.createElement("button");
    document.body.append(elsewhere);
    // As a busy page is handed them: the press on another note overtakes keys made before it.
    const made = <E extends Event>(event: E, at: number) => Object.defineProperty(event, "timeStamp", { value: at });
    const keyAt = (key: string, at: number) =>
      elsewhere.dispatchEvent(made(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }), at));
    for (const key of " wo") typeKey(key);
    elsewhere.dispatchEvent(made(new PointerEvent("pointerdown", { bubbles: true }), 5_000));
    elsewhere.focus();
    expect([keyAt("r", 4_000), keyAt("d", 4_500), keyAt("x", 5_100)]).toEqual([false, false, true]);
    editor.destroy();
    hand("pasted");
    await editor.settled();
    expect(paragraphs(changes.at(-1)!)).toEqual(["beforepasted word"]);
    elsewhere.remove();
  });

  it("is refused in words, the note left as it was, when it takes the note past what the editor edits", async () => {
    const editor = await open(100_000);
    const before = editor.getText();
    await editor.pasteLater(Promise.resolve({ html: "", text: pasted }));
    expect(editor.getText()).toBe(before);
    expect(host.querySelector('.be-paste-status[role="alert"]')!.textContent).toBe(
      `Nothing was pasted: the text is ${(pasted.length / 1e6).toFixed(1)} MB, and a note holds at most 0.1 MB.`,
    );
    editor.destroy();
  });
});

describe.skipIf(!engineBuilt)("a paste with pictures inline", () => {
  beforeAll(loadTestEngine);

  it.each([
    ["HTML of another program", '<p>see <img src="data:image/png;base64,iVBORw0KGgo=" alt=""></p>'],
    [
      "a copy of a note",
      '<p data-pemro-block-id="3">see</p><p data-pemro-block-id="4"><img src="data:image/png;base64,iVBORw0KGgo=" alt=""></p>',
    ],
  ])("stores them and puts in %s with the stored pictures", async (_name, html) => {
    const host = document.createElement("div");
    document.body.append(host);
    const stored: string[] = [];
    const editor = await createNoteEditor(host, {
      text: '<p data-pemro-block-id="1">before</p>',
      storePictures: async (noteHtml) => {
        stored.push(noteHtml);
        return noteHtml.replace(/data:image\/png;base64,[^"]*/g, "asset://stored.png");
      },
    });
    editor.setCaret({ blockId: 1, offset: 6 });
    await editor.pasteLater(Promise.resolve({ html, text: "" }));
    expect(stored).toHaveLength(1);
    expect(editor.getText()).toMatch(/>before<\/p><p[^>]*>see<\/p><p[^>]*><img src="asset:\/\/stored\.png"/);
    expect(editor.getText()).not.toContain("data:");
    editor.destroy();
    host.remove();
  });
});
