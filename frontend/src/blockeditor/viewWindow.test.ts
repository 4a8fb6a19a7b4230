// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { Decoration, DecorationSet } from "prosemirror-view";
import { createNoteEditor } from "./noteEditor";
import { readNoteHtml } from "./reader";
import { docOfRecords } from "./engineSync";
import { decorationTree } from "./decorationTree";
import { WINDOWED_BLOCKS } from "./largeNotes";
import { BlockSizes, OPENING_BLOCKS, openingBlocks, type BlockShape } from "./viewWindow";
import { BlockKind } from "./engineLoader";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";
import { movePageSelection } from "../../test/testSelection";
import { yieldToRunner } from "../../test/yieldToRunner";
import { ENGLISH_TEXTS } from "./editorTexts";
import type { NoteEditorHandle } from "./types";

// More blocks than a note drawn whole has, and than are drawn at once around the view.
const LINES = WINDOWED_BLOCKS + 2_000;
const note = (lines: number) =>
  Array.from({ length: lines }, (_, i) => `<p>line ${i} of the long note</p>`).join("") + "<hr><p>after</p>";

describe("a decoration set built in one pass", () => {
  const doc = docOfRecords(readNoteHtml("<h1>Title</h1><p>one two</p><hr><ul><li>item</li></ul><p></p><p>three</p>"));
  const starts: number[] = [];
  doc.forEach((_node, pos) => starts.push(pos));
  const [h1, p1, hr, li, empty, p3] = starts;
  const end = doc.content.size;

  it.each([
    [
      "node decorations on blocks",
      [Decoration.node(h1, p1, { class: "a" }), Decoration.node(li, empty, { class: "b" })],
    ],
    [
      "widgets inside blocks and between them",
      [
        Decoration.widget(h1 + 1, () => document.createElement("i")),
        Decoration.widget(hr, () => document.createElement("b")),
        Decoration.widget(end, () => document.createElement("u")),
      ],
    ],
    [
      "inline decorations inside blocks",
      [Decoration.inline(p1 + 1, p1 + 4, { class: "c" }), Decoration.inline(p3 + 2, p3 + 6, { class: "d" })],
    ],
    ["a node decoration on a leaf block", [Decoration.node(hr, li, { class: "e" })]],
    [
      "decorations given out of order",
      [
        Decoration.inline(p3 + 1, p3 + 3, { class: "f" }),
        Decoration.node(empty, p3, { class: "g" }),
        Decoration.node(h1, p1, { class: "h" }),
      ],
    ],
    ["no decorations", []],
  ])("is the set ProseMirror builds, for %s", (_name, decorations) => {
    const seen = (set: DecorationSet) =>
      set
        .find()
        .map(
          (d) =>
            `${d.from}-${d.to}:${JSON.stringify((d as unknown as { type: { attrs?: unknown } }).type.attrs ?? null)}`,
        )
        .sort();
    const ours = decorationTree(doc, decorations);
    expect(seen(ours)).toEqual(seen(DecorationSet.create(doc, [...decorations])));
    // The inside of a block is found as ProseMirror's own tree would find it.
    expect(seen(ours.forChild(p1, doc.nodeAt(p1)!) as DecorationSet)).toEqual(
      seen(DecorationSet.create(doc, [...decorations]).forChild(p1, doc.nodeAt(p1)!) as DecorationSet),
    );
  });
});

describe("the sizes of a long note's blocks, kept in step with its edits", () => {
  // Block `n`'s shape: lengths, kinds and list or heading parts varied enough that a block out of
  // place changes a height or a box's summary.
  const kinds = [BlockKind.Paragraph, BlockKind.OrderedItem, BlockKind.Heading1, BlockKind.Image];
  const shapeOf = (n: number): BlockShape => {
    const kind = kinds[n % kinds.length];
    return {
      length: (n * 37) % 400,
      textblock: kind !== BlockKind.Image,
      counted: n % 11 !== 0,
      run: {
        kind,
        indent: n % 5 === 0 ? 1 : 0,
        empty: kind === BlockKind.Paragraph && n % 7 === 0,
        listStart: n % 13 === 0 ? 3 : 0,
        level: kind === BlockKind.Heading1 ? 1 : 0,
        folded: n % 17 === 0,
      },
    };
  };

  // Where each edit goes: anywhere, else `step` blocks on from the last (as Enter and Backspace go
  // on from where they left off); `undone` takes every other edit back where it was made.
  it.each([
    ["a key typed", 1, 1, 30, null, false],
    ["a block split", 1, 2, 30, null, false],
    ["two blocks joined", 2, 1, 30, null, false],
    ["blocks put in", 0, 4, 30, null, false],
    ["blocks taken out", 5, 0, 30, null, false],
    ["a stretch replaced", 9, 3, 30, null, false],
    ["a long paste", 1, 200_000, 1, null, false],
    ["Enter again and again, each in the block the last made", 1, 2, 40, 1, false],
    ["Backspace again and again at a block's start", 2, 1, 40, -1, false],
    ["Delete again and again at a block's end", 2, 1, 40, 0, false],
    ["Enter undone and redone", 1, 2, 40, 0, true],
    ["a paste of 3,000 blocks undone and redone", 1, 3_000, 6, 0, true],
  ])(
    "after %s, has each block's height and each run's summary as sizing the note anew",
    async (_, removedByEdit, insertedByEdit, edits, step, undone) => {
      let seed = 1;
      const random = (n: number) => (seed = (seed * 48_271) % 2_147_483_647) % n;
      // The note as the numbers of its blocks; the heights measured of those drawn, by number.
      let note = Array.from({ length: 600 }, (_, i) => i);
      let next = note.length;
      const measured = new Map<number, number>();
      const sizes = new BlockSizes();
      sizes.reset(note.map(shapeOf));
      let from = 0;
      for (let edit = 0; edit < edits; edit++) {
        for (let k = 0; k < 6; k++) {
          const i = random(note.length);
          const height = 10 + random(90);
          sizes.set(i, height);
          measured.set(note[i], height);
        }
        // An undo takes back the edit before it: as many blocks out as it put in.
        const back = undone && edit % 2 === 1;
        const removed = back ? insertedByEdit : removedByEdit;
        const inserted = back ? removedByEdit : insertedByEdit;
        const wanted = step === null || edit === 0 ? random(note.length) : from + step;
        from = Math.max(0, Math.min(wanted, note.length - removed));
        const put = Array.from({ length: inserted }, () => next++);
        note = [...note.slice(0, from), ...put, ...note.slice(from + removed)];
        const blocks = note;
        sizes.splice(from, removed, inserted, {
          count: () => blocks.length,
          node: () => {
            throw new Error("sizes read no block's content");
          },
          shape: (i) => shapeOf(blocks[i]),
        });
        const anew = new BlockSizes();
        anew.reset(note.map(shapeOf));
        note.forEach((n, i) => {
          const height = measured.get(n);
          if (height !== undefined) anew.set(i, height);
        });
        const heights = (s: BlockSizes) => note.map((_, i) => s.height(i));
        expect(heights(sizes)).toEqual(heights(anew));
        const cut = random(note.length);
        for (const [a, b] of [
          [0, note.length],
          [0, cut],
          [cut, note.length],
        ])
          expect(sizes.box(a, b).attrs).toEqual(anew.box(a, b).attrs);
        // Each edit is long work on a busy machine: the worker answers its runner between them.
        await yieldToRunner();
      }
    },
  );
});

describe.skipIf(!engineBuilt)("a note of many blocks drawn near the view only", () => {
  beforeAll(loadTestEngine);
  let host: HTMLElement;
  let editor: NoteEditorHandle | null = null;

  async function open(text = note(LINES)): Promise<NoteEditorHandle> {
    host = document.createElement("div");
    document.body.append(host);
    editor = await createNoteEditor(host, { text, windowedBlocks: WINDOWED_BLOCKS });
    return editor;
  }
  const blocks = () => host.querySelectorAll(".be-editor > .be-block");
  const undrawn = () => host.querySelectorAll<HTMLElement>(".be-editor > .be-undrawn");
  const last = () => blocks()[blocks().length - 1] as HTMLElement;
  const drawnLine = (n: number) =>
    [...blocks()].find((b) => b.textContent === `line ${n} of the long note`) as HTMLElement | undefined;
  const ids = (html: string) => [...html.matchAll(/data-pemro-block-id="(\d+)"/g)].map((m) => m[1]);
  const view = () => host.querySelector(".be-editor") as HTMLElement;
  // The test DOM sends "selectionchange" at once, where a browser sends it a task later.
  const pressCtrl = (key: string, shiftKey = false) =>
    movePageSelection(() =>
      view().dispatchEvent(
        new KeyboardEvent("keydown", { key, ctrlKey: true, shiftKey, bubbles: true, cancelable: true }),
      ),
    );

  afterEach(() => {
    editor?.destroy();
    editor = null;
    host.remove();
  });

  it("holds only its first blocks and one box for the rest, which counts their lines", async () => {
    await open();
    const opening = openingBlocks();
    expect(blocks().length).toBe(opening);
    expect(undrawn()).toHaveLength(1);
    expect(blocks()[0].textContent).toBe("line 0 of the long note");
    const box = undrawn()[0];
    expect(box.textContent).toBe("");
    // Every block but the first ones: the lines and the divider and the paragraph after them.
    expect(box.style.counterIncrement).toBe(`be-line ${LINES + 2 - opening}`);
    expect(parseFloat(box.style.height)).toBeGreaterThan((LINES - opening) * 10);
  });

  // The opening draws what a window of that height can show, lines of the smallest text filling it,
  // and no more: the rest waits for the view to be measured.
  it.each([
    ["a short window", 300],
    ["a laptop's window", 768],
    ["a tall screen's window", 1_400],
  ])("opens in %s with the blocks that fill it", async (_name, height) => {
    const before = window.innerHeight;
    Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
    try {
      await open();
    } finally {
      Object.defineProperty(window, "innerHeight", { value: before, configurable: true });
    }
    const drawn = blocks().length;
    expect(drawn * 16).toBeGreaterThanOrEqual(height);
    expect(drawn * 16).toBeLessThan(height + 16);
    expect(drawn).toBeLessThan(OPENING_BLOCKS);
  });

  it("draws a note of no more blocks than the limit whole", async () => {
    await open(note(WINDOWED_BLOCKS - 2));
    expect(blocks().length).toBe(WINDOWED_BLOCKS);
    expect(undrawn().length).toBe(0);
  });

  it("draws the block a caret is put in, and typing there reaches the note", async () => {
    const e = await open();
    const id = readNoteHtml(note(LINES))[LINES - 2].id;
    expect(e.setCaret({ blockId: id, offset: 4 })).toBe(true);
    expect(drawnLine(LINES - 2)).toBeDefined();
    e.command("text:X");
    expect(e.getText()).toContain(`>lineX ${LINES - 2} of the long note</p>`);
    expect(e.getText()).toContain(">line 0 of the long note</p>");
    expect(e.getText().split("<p").length - 1).toBe(LINES + 1);
  });

  it("takes Ctrl+End and Ctrl+Home to the note's ends, drawing them", async () => {
    const e = await open();
    pressCtrl("End");
    expect(last().textContent).toBe("after");
    e.command("text:!");
    expect(e.getText()).toMatch(/<p[^>]*>after!<\/p>$/);
    pressCtrl("Home");
    e.command("text:?");
    expect(e.getText()).toMatch(/^<p[^>]*>\?line 0 /);
  });

  // Home pressed after a click: the page's caret is at the line's start, its "selectionchange" still
  // to come, when something else updates the view. The typing that follows lands at the line's start.
  it.each<[string, (e: NoteEditorHandle) => void]>([
    // Read at once after the focus came with the click, as a busy page delivers them.
    ["the page's own selectionchange comes", () => document.dispatchEvent(new Event("selectionchange"))],
    ["spelling underlines arrive", (e) => e.setMisspellings([[{ start: 8, end: 12 }]])],
    ["the drawn stretch moves to far blocks", (e) => e.showFound(e.find(`line ${LINES - 3} `, false), 0)],
    ["the blocks are drawn anew in other words", (e) => e.setTexts({ ...ENGLISH_TEXTS })],
  ])("keeps a caret the page moved before the editor read it when %s", async (_name, update) => {
    const e = await open();
    const first = readNoteHtml(note(LINES))[0].id;
    e.setCaret({ blockId: first, offset: 5 });
    const line = host.querySelector(".be-editor > p")!.firstChild as Text;
    view().dispatchEvent(new KeyboardEvent("keydown", { key: "Home", bubbles: true, cancelable: true }));
    movePageSelection((selection) => selection.collapse(line, 0));
    update(e);
    expect(e.caret()).toEqual({ blockId: first, offset: 0 });
    e.command("text:Typed-first:");
    expect(e.blockTexts()[0]).toBe("Typed-first:line 0 of the long note");
  });

  // What a screen reader meets past the drawn stretch: each box is a button naming the lines it
  // stands for, and reaching it draws them, the caret in the first (or, from below, the last).
  it.each<[string, (box: HTMLElement) => void]>([
    ["the focus comes to it", (box) => box.dispatchEvent(new FocusEvent("focus"))],
    ["it is clicked", (box) => box.click()],
    ["Enter is pressed on it", (box) => box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }))],
  ])("reads a box out as what it is, and draws its lines when %s", async (_name, reach) => {
    const e = await open();
    const records = readNoteHtml(note(LINES));
    const box = undrawn()[0];
    expect(box.getAttribute("aria-hidden")).toBeNull();
    expect(box.getAttribute("role")).toBe("button");
    expect(box.getAttribute("aria-label")).toBe("Lines not shown yet. Press Enter to show them.");
    reach(box);
    expect(drawnLine(openingBlocks())).toBeDefined();
    expect(e.caret()).toEqual({ blockId: records[openingBlocks()].id, offset: 0 });
    // From below, the box's last line.
    pressCtrl("End");
    const firstDrawn = Number(blocks()[0].textContent!.match(/\d+/)![0]);
    reach(undrawn()[0]);
    expect(e.caret()?.blockId).toBe(records[firstDrawn - 1].id);
  });

  it("draws ahead of a caret moved through the note, as a screen reader reads, wherever the view is", async () => {
    const e = await open();
    e.focus();
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    // Well past the blocks drawn at opening; the test page lays nothing out, so only the caret draws
    // ahead. A step of a few lines at a time: the next lines are drawn wherever the caret rests.
    const step = 8;
    for (let n = 0; n < 2 * OPENING_BLOCKS; n += step) {
      for (let k = n; k < n + step; k++) expect(drawnLine(k), `line ${k}, the caret at line ${n}`).toBeDefined();
      movePageSelection((selection) => selection.collapse(drawnLine(n + step - 1)!.firstChild!, 0));
      document.dispatchEvent(new Event("selectionchange"));
      await frame();
    }
  });

  const lines = (count: number, from = 0) =>
    Array.from({ length: count }, (_, i) => `<p>line ${from + i} of the long note</p>`).join("");
  const items = (count: number, start = 0) =>
    "<ol>" +
    Array.from(
      { length: count },
      (_, i) => `<li${i === 0 && start ? ` data-pemro-list-start="${start}"` : ""}>item ${i}</li>`,
    ).join("") +
    "</ol>";
  const markers = () =>
    [...host.querySelectorAll(".be-editor > [data-marker]")].map((b) => b.getAttribute("data-marker"));

  // The note's end is drawn, its start and middle a box: the numbers there count every item before.
  it.each([
    ["a list that runs through the box", items(LINES), `${LINES}.`],
    ["a list that starts inside the box", lines(LINES) + items(200), "200."],
    ["a list whose first item, inside the box, gives its number", lines(LINES) + items(200, 40), "239."],
    ["a list that a line inside the box ends", items(LINES) + "<p>between</p>" + items(100), "100."],
  ])("numbers %s as the whole note counts", async (_name, html, last) => {
    await open(html);
    pressCtrl("End");
    expect(undrawn().length).toBeGreaterThan(0);
    expect(markers().pop()).toBe(last);
  });

  const folded = (level: number, text: string) => `<h${level} data-pemro-folded="true">${text}</h${level}>`;
  const away = (el: Element) => el.classList.contains("be-folded-away");
  // The note's first line, a folded heading, and its end drawn (the selection from one to the other),
  // or its end alone; a box between.
  const top = folded(2, "top");
  it.each([
    ["a fold opened before the box hides it", top + lines(LINES), true, [true], true],
    ["a heading inside the box ends the fold", top + lines(LINES) + "<h2>next</h2>" + lines(100), true, [false], false],
    [
      "a fold opened inside the box hides what follows",
      lines(LINES) + folded(1, "inside") + lines(100),
      false,
      [false],
      true,
    ],
  ])("shows folds across a box: %s", async (_name, html, fromStart, boxesAway, endAway) => {
    const e = await open(html);
    if (fromStart) e.setCaret({ blockId: readNoteHtml(html)[0].id, offset: 0 });
    pressCtrl("End", fromStart);
    expect([...undrawn()].map(away)).toEqual(boxesAway);
    expect(away(blocks()[blocks().length - 1])).toBe(endAway);
  });

  it("shows an AI change over blocks not drawn once they are, and draws the one being looked at", async () => {
    const e = await open();
    const labels = { accept: "Accept", reject: "Reject", removed: "Removed", details: false };
    const change = (id: string, from: number, current = false) => ({
      id,
      from,
      to: from + 1,
      html: "<p>new</p>",
      current,
    });
    const shown = (id: string) => host.querySelector(`.be-ai-new[data-ai-change="${id}"]`);
    e.showAiChanges([change("near", 2), change("far", LINES - 2), change("middle", LINES / 2, true)], labels, () => {});
    expect(shown("middle")).not.toBeNull();
    expect(shown("far")).toBeNull();
    pressCtrl("End");
    expect(shown("far")).not.toBeNull();
    expect(host.querySelector(`[data-ai-change="far"].be-ai-old`)?.textContent).toBe(
      `line ${LINES - 2} of the long note`,
    );
    pressCtrl("Home");
    expect(shown("near")).not.toBeNull();
  });

  it("draws every block for printing, and typing meanwhile keeps it so, until asked back", async () => {
    const e = await open();
    const drawBack = e.drawWhole();
    expect(undrawn().length).toBe(0);
    expect(blocks()).toHaveLength(LINES + 2);
    expect(last().textContent).toBe("after");
    e.command("text:!");
    expect(undrawn().length).toBe(0);
    drawBack();
    e.command("text:?");
    expect(blocks().length).toBeLessThan(LINES);
    expect(undrawn().length).toBeGreaterThan(0);
    expect(e.getText()).toMatch(/^<p[^>]*>!\?line 0 /);
  });

  it("finds, replaces and undoes over blocks not drawn", async () => {
    const e = await open();
    const matches = e.find(`line ${LINES - 3} `, false);
    expect(matches).toEqual([{ block: LINES - 3, field: "", start: 0, end: `line ${LINES - 3} `.length }]);
    e.showFound(matches, 0);
    expect(drawnLine(LINES - 3)).toBeDefined();
    const before = e.getText();
    expect(e.replace(e.find("long note", false), "short note")).toBe(LINES);
    const replaced = e.getText();
    expect(replaced).not.toContain("long note");
    expect(replaced).toContain(`line ${LINES - 1} of the short note`);
    expect(ids(replaced)).toEqual(ids(before));
    expect(e.undo()).toBe(true);
    expect(e.getText()).toBe(before);
    expect(e.blockTexts()).toHaveLength(LINES + 2);
    expect(e.redo()).toBe(true);
    expect(e.getText()).toBe(replaced);
  });

  it("deletes the blocks not drawn with a selection over them, and undo brings them back", async () => {
    const e = await open();
    const before = e.getText();
    const first = readNoteHtml(before)[1].id;
    e.setCaret({ blockId: first, offset: 0 });
    pressCtrl("End", true);
    e.command("text:gone");
    expect(e.blockTexts()).toEqual(["line 0 of the long note", "gone"]);
    expect(e.getText()).toMatch(/^<p[^>]*>line 0 of the long note<\/p><p[^>]*>gone<\/p>$/);
    expect(e.undo()).toBe(true);
    expect(e.getText()).toBe(before);
  });

  it("copies a selection over blocks not drawn whole", async () => {
    const e = await open();
    const first = readNoteHtml(note(LINES))[2].id;
    e.setCaret({ blockId: first, offset: 0 });
    pressCtrl("End", true);
    const copied = new Map<string, string>();
    const copy = Object.assign(new Event("copy", { bubbles: true, cancelable: true }), {
      clipboardData: { setData: (type: string, value: string) => copied.set(type, value) },
    });
    view().dispatchEvent(copy);
    const lines = copied.get("text/plain")!.split("\n");
    expect(lines).toHaveLength(LINES);
    expect(lines[0]).toBe("line 2 of the long note");
    expect(lines[LINES - 3]).toBe(`line ${LINES - 1} of the long note`);
    expect(copied.get("text/html")).toContain(`line ${LINES - 1} of the long note`);
  });

  it("gives blocks split off in a note drawn in part ids no other block of the note has", async () => {
    const e = await open();
    const farId = readNoteHtml(note(LINES))[LINES - 1].id;
    e.setCaret({ blockId: readNoteHtml(note(LINES))[0].id, offset: 4 });
    for (let i = 0; i < 3; i++)
      view().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    const all = ids(e.getText());
    expect(all).toHaveLength(LINES + 5);
    expect(new Set(all).size).toBe(all.length);
    expect(all).toContain(String(farId));
  });
});
