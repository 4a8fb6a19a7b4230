// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import type { Erasure, TypingStep, UnsavedTyping, UnsavedTypingFound } from "../../host/bridge";
import { findNote, mapNote } from "../../library/tree";
import { flushMainStore, useStore } from "../../store";
import { DATABASES, memoryDatabase } from "../../store/indexedDb";
import { createNoteJournal, type NoteJournal } from "../../store/noteJournal";
import { testNote } from "../../../test/testLibrary";
import { engineBuilt, loadTestEngine } from "../../../test/testEngine";
import { createNoteEditor } from "../../blockeditor/noteEditor";
import { registerOpenEditor } from "./openEditors";
import { currentNotices, dismissNotice } from "../../host/notices";
import { putBackUnsavedTyping, titleWithTyping, typedText } from "./typingPutBack";
import { stepOfKey } from "./typingBack";

// The shell as the page sees it, holding `found`; `putBack` clears its journal.
function hostWith(found: UnsavedTypingFound, putBack: () => Promise<null> = async () => null) {
  window.__TOVRIN__ = {
    typing: { unsaved: async () => found, putBack, into: async () => null, kept: async () => null, taken: () => 0 },
  } as unknown as NonNullable<typeof window.__TOVRIN__>;
}

// Puts back what the shell holds, with nothing to open, rename or wait for.
const putBackWith = (journal: NoteJournal) =>
  putBackUnsavedTyping(
    () => undefined,
    async () => undefined,
    async () => undefined,
    journal,
  );

describe("titleWithTyping", () => {
  it("makes the typing again in place of the part it replaced, on one line, within the title", () => {
    const text = (t: string): TypingStep => ({ text: t });
    const erase = (side: Erasure, count = 1): TypingStep => ({
      erase: side,
      count,
    });
    const cases: [string, { offset: number; end: number; steps: TypingStep[] }, string][] = [
      ["rough plan", { offset: 6, end: 10, steps: [text("outline")] }, "rough outline"],
      ["rough plan", { offset: 6, end: 6, steps: [text("very ")] }, "rough very plan"],
      ["rough plan", { offset: 0, end: 10, steps: [text("draft\n")] }, "draft"],
      // A title shorter than when it was typed: the typing goes at its end.
      ["plan", { offset: 9, end: 12, steps: [text("!")] }, "plan!"],
      ["plan", { offset: 2, end: 1, steps: [text("X")] }, "plXan"],
      // Backspaces and Deletes past the typing, by characters, an emoji being one.
      ["rough plan", { offset: 6, end: 6, steps: [erase("before", 6)] }, "plan"],
      ["rough plan", { offset: 5, end: 5, steps: [erase("before"), erase("after"), text("X")] }, "rougXplan"],
      ["a 🌊 plan", { offset: 4, end: 4, steps: [erase("before")] }, "a  plan"],
      ["rough plan", { offset: 0, end: 6, steps: [erase("after", 99)] }, ""],
      // By words, in the order typed: a word and the space after it, or up to a word's end.
      ["rough plan for May", { offset: 15, end: 15, steps: [erase("word-before")] }, "rough plan May"],
      ["rough plan for May", { offset: 11, end: 11, steps: [erase("word-before", 2)] }, "for May"],
      [
        "rough plan for May",
        { offset: 5, end: 5, steps: [erase("word-after"), text(" draft")] },
        "rough draft for May",
      ],
      ["rough plan", { offset: 10, end: 10, steps: [text(" v2"), erase("word-before"), text("3")] }, "rough plan 3"],
      ["café, plan", { offset: 5, end: 5, steps: [erase("word-before")] }, " plan"],
      // Up to the title's start or from the caret to its end, as often as pressed.
      ["rough plan for May", { offset: 10, end: 10, steps: [erase("line-before", 2), text("X")] }, "X for May"],
      ["rough plan for May", { offset: 5, end: 10, steps: [text(" v2"), erase("line-after")] }, "rough v2"],
      // A paste's text goes in as typed text does, on one line.
      ["rough plan", { offset: 6, end: 10, steps: [{ paste: "new\nplan" }, text("!")] }, "rough newplan!"],
    ];
    for (const [title, run, expected] of cases) {
      expect(titleWithTyping(title, run), `${title} ${JSON.stringify(run)}`).toBe(expected);
    }
  });
});

describe("typedText", () => {
  it.each<[string, TypingStep[], string]>([
    [
      "text and pastes in order",
      [{ text: "milk" }, { paste: " and eggs" }, { softBreak: 1 }, { text: "\n!" }],
      "milk and eggs\n\n!",
    ],
    ["Backspaces over its own text", [{ text: "milk" }, { erase: "before", count: 2 }, { text: "ne" }], "mine"],
    ["erasures past its text", [{ text: "ab" }, { erase: "before", count: 1e12 }, { text: "c" }], "c"],
    [
      "words and lines taken back",
      [{ text: "one two\nthree four" }, { erase: "word-before", count: 1 }],
      "one two\nthree ",
    ],
    ["the line up to the caret", [{ text: "one\ntwo" }, { erase: "line-before", count: 1 }, { text: "X" }], "one\nX"],
    ["erasures after the caret, which reach nothing of it", [{ text: "ab" }, { erase: "after", count: 3 }], "ab"],
  ])("reads %s", (_name, steps, expected) => {
    expect(typedText(steps)).toBe(expected);
  });
});

describe("putBackUnsavedTyping", () => {
  const entry: UnsavedTyping = {
    id: "t1",
    noteId: "n1",
    field: "title",
    line: 0,
    offset: 6,
    endLine: 0,
    end: 10,
    cell: 0,
    cellLine: 0,
    steps: [{ text: "outline" }],
  };

  it("puts a title's typing back once, though the run before ended before the shell forgot it", async () => {
    const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
    useStore.setState({
      notebooks: [
        {
          id: "nb",
          name: "drafts",
          createdAt: 1,
          updatedAt: 1,
          folders: [{ id: "s", name: "Notes", notes: [testNote("n1", "rough plan", 1)] }],
        },
      ],
    });
    const renames: string[] = [];
    const rename = async (noteId: string, title: string) => {
      renames.push(title);
      useStore.setState({
        notebooks: mapNote(useStore.getState().notebooks, noteId, (n) => ({ ...n, title }), 2),
      });
    };
    // The first run renames, then ends before the shell forgets the entry.
    hostWith({ entries: [entry], leftOut: 0, setAside: [] }, () => Promise.reject(new Error("the page went")));
    await expect(
      putBackUnsavedTyping(
        () => undefined,
        rename,
        async () => undefined,
        journal,
      ),
    ).rejects.toThrow();
    hostWith({ entries: [entry], leftOut: 0, setAside: [] });
    await putBackUnsavedTyping(
      () => undefined,
      rename,
      async () => undefined,
      journal,
    );
    expect(renames).toEqual(["rough outline"]);
    expect(findNote(useStore.getState().notebooks, "n1")?.note.title).toBe("rough outline");
    expect(await journal.readTaken()).toEqual([]);
    delete window.__TOVRIN__;
    flushMainStore();
  });
});

describe("putBackUnsavedTyping of a damaged journal", () => {
  // The shell left out what it could not use and kept the journal as it found it: the person is
  // told how many entries, and where the copy is; the journal is cleared once said.
  it.each<[string, number, string[], [string, string | undefined, string | undefined]]>([
    [
      "damaged entries",
      2,
      ["/d/unsaved-typing.json.damaged-1"],
      ["noticeTypingLeftOut", "noticeTypingSetAside", "/d/unsaved-typing.json.damaged-1"],
    ],
    [
      "a journal that could not be read",
      0,
      ["/d/unsaved-typing.json.damaged-2"],
      ["noticeTypingUnreadable", "noticeTypingSetAside", "/d/unsaved-typing.json.damaged-2"],
    ],
    ["damaged entries with no copy kept", 1, [], ["noticeTypingLeftOut", undefined, undefined]],
  ])("says %s", async (_name, leftOut, setAside, [text, more, path]) => {
    for (const notice of currentNotices()) dismissNotice(notice.id);
    let cleared = 0;
    hostWith({ entries: [], leftOut, setAside }, async () => ((cleared += 1), null));
    await putBackWith(createNoteJournal(memoryDatabase(DATABASES.noteJournal)));
    const said = currentNotices().filter((n) => n.title === "noticeTypingDamagedTitle");
    expect(said.map((n) => [n.text, n.more?.text, n.more?.params?.path])).toEqual([[text, more, path]]);
    if (leftOut) expect(said[0].params).toEqual({ count: leftOut });
    expect(cleared).toBe(1);
    delete window.__TOVRIN__;
  });
});

describe("stepOfKey", () => {
  const key = (k: string, mods: Partial<Record<"ctrlKey" | "shiftKey" | "altKey" | "metaKey", boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    ...mods,
  });
  // The steps the shell reads from the same keys; shortcuts and caret moves are no step.
  it.each<[string, ReturnType<typeof key>, TypingStep | null]>([
    ["a letter", key("q"), { text: "q" }],
    ["a capital", key("Q", { shiftKey: true }), { text: "Q" }],
    ["an emoji", key("🌊"), { text: "🌊" }],
    ["Enter", key("Enter"), { text: "\n" }],
    ["Shift+Enter", key("Enter", { shiftKey: true }), { softBreak: 1 }],
    ["Backspace", key("Backspace"), { erase: "before", count: 1 }],
    ["Shift+Backspace", key("Backspace", { shiftKey: true }), { erase: "before", count: 1 }],
    ["Delete", key("Delete"), { erase: "after", count: 1 }],
    ["Ctrl+Backspace", key("Backspace", { ctrlKey: true }), { erase: "word-before", count: 1 }],
    ["Ctrl+Shift+Delete", key("Delete", { ctrlKey: true, shiftKey: true }), { erase: "line-after", count: 1 }],
    ["Shift+Delete, a cut", key("Delete", { shiftKey: true }), null],
    ["Ctrl+S", key("s", { ctrlKey: true }), null],
    ["Alt+a", key("a", { altKey: true }), null],
    ["an arrow", key("ArrowLeft"), null],
    ["Tab", key("Tab"), null],
  ])("reads %s", (_name, pressed, step) => {
    expect(stepOfKey(pressed)).toEqual(step);
  });
});

describe.skipIf(!engineBuilt)("putBackUnsavedTyping into a note's text", () => {
  beforeAll(async () => {
    await loadTestEngine();
    // What the browser does for a Backspace no binding takes, by characters within a line.
    const proto = Object.getPrototypeOf(window.getSelection()) as Selection & { modify?: unknown };
    proto.modify ??= function (this: Selection, _alter: string, direction: string) {
      const node = this.focusNode;
      const to = this.focusOffset + (direction === "backward" ? -1 : 1);
      if (node?.nodeType === Node.TEXT_NODE && to >= 0 && to <= (node as Text).length) this.extend(node, to);
    };
  });

  // Puts a run of typing back at `place` in a note of `text`; answers the note's text then.
  async function putBackInto(
    text: string,
    place: Partial<UnsavedTyping>,
    steps: TypingStep[],
    noteId = "n2",
  ): Promise<string> {
    const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
    useStore.setState({
      notebooks: [
        {
          id: "nb",
          name: "trips",
          createdAt: 1,
          updatedAt: 1,
          folders: [{ id: "s", name: "Notes", notes: [{ ...testNote("n2", "may", 1), content: text }] }],
        },
      ],
    });
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    const unregister = registerOpenEditor("n2", editor);
    const run = { id: "t2", noteId, field: "text", endLine: 0, end: 0, steps, ...place } as UnsavedTyping;
    hostWith({ entries: [run], leftOut: 0, setAside: [] });
    await putBackWith(journal);
    const after = editor.getText();
    delete window.__TOVRIN__;
    unregister();
    editor.destroy();
    host.remove();
    flushMainStore();
    return after;
  }

  const table =
    '<table data-pemro-block-id="2"><tbody><tr><td>Flights<br>Hotel<br>Car</td><td>Paris</td></tr></tbody></table>';
  const steps: TypingStep[] = [{ text: " Ibis Paris" }, { erase: "before", count: 5 }, { text: "Centre" }];

  // One on the table itself with no cell never puts the keys over the table, which they replaced
  // (and a Backspace there took away); a line the note does not have was never the keys' place,
  // nor is a note that was never known: the keys are offered to be copied, the note left as it was.
  it.each([
    ["in the table's cell", { line: 2, cell: 1, cellLine: 1, offset: 5 }, "Hotel Ibis Centre", "plans", "n2"],
    ["on the table's line with no cell", { line: 2, cell: 0, cellLine: 0, offset: 5 }, "Hotel", "plans Ibis Centre"],
    ["on a line the note does not have", { line: 9, cell: 0, cellLine: 0, offset: 0 }, "Hotel", "plans", "n2"],
    ["for a note not known", { line: 0, cell: 0, cellLine: 0, offset: 0 }, "Hotel", "plans", ""],
  ])("puts typing %s back without losing the table", async (_name, place, hotel, first, noteId = "n2") => {
    const text = `<p data-pemro-block-id="1">plans</p>${table}`;
    for (const notice of currentNotices()) dismissNotice(notice.id);
    expect(await putBackInto(text, place, steps, noteId)).toBe(
      `<p data-pemro-block-id="1">${first}</p>` + table.replace("Hotel", hotel),
    );
    const offered = first === "plans" && hotel === "Hotel";
    expect(currentNotices().map((n) => [n.title, n.detail])).toEqual(
      offered ? [["noticeTypingKeptTitle", " Ibis Centre"]] : [],
    );
  });

  // A damaged journal's step stops at what the note holds; a typed step of many lines goes in at
  // once rather than one Enter at a time.
  const many = Array.from({ length: 1200 }, (_, i) => `line ${i}`);
  it.each<[string, TypingStep[], (after: string) => void]>([
    [
      "Backspaces past the note's start",
      [{ erase: "before", count: 1e12 }, { text: "X" }],
      (after) => expect(after).toBe('<p data-pemro-block-id="1">X</p>'),
    ],
    [
      "Deletes past the note's end",
      [{ erase: "line-before", count: 1e12 }, { erase: "after", count: 1e9 }, { text: "Y" }],
      (after) => expect(after).toBe('<p data-pemro-block-id="1">Y</p>'),
    ],
    [
      "a typed step of more lines than are typed one Enter at a time",
      [{ text: many.join("\n") }],
      (after) =>
        expect([...after.matchAll(/<p[^>]*>([^<]*)<\/p>/g)].map((p) => p[1])).toEqual([
          "plans" + many[0],
          ...many.slice(1),
        ]),
    ],
  ])("puts back %s as far as the note allows", async (_name, damaged, check) => {
    check(
      await putBackInto('<p data-pemro-block-id="1">plans</p>', { line: 1, offset: 5, cell: 0, cellLine: 0 }, damaged),
    );
  });

  // Shift+Enter breaks the line where it is, as the key does there: in a table's cell, it makes a
  // line of the cell.
  const br = '<br data-pemro-soft-break="true">';
  const plans = `<p data-pemro-block-id="1">plans</p>`;
  // As many as a step holds go in a slice at a time: the page draws and answers between slices.
  it("puts hundreds of breaks within the line back without holding the page", async () => {
    // What the page showed each time it had a turn: some turns come while the breaks go in.
    const seen: number[] = [];
    const answer = setInterval(() => seen.push(document.querySelectorAll(".be-editor br").length), 0);
    const after = await putBackInto(
      '<p data-pemro-block-id="1">milk</p>',
      { line: 1, offset: 4, cell: 0, cellLine: 0 },
      [{ softBreak: 400 }, { text: "eggs" }],
    );
    clearInterval(answer);
    expect(after).toBe(`<p data-pemro-block-id="1">milk${br.repeat(400)}eggs</p>`);
    expect(seen.some((breaks) => breaks > 0 && breaks < 400)).toBe(true);
  });

  it.each<[string, string, Partial<UnsavedTyping>, TypingStep[], string]>([
    [
      "in a paragraph",
      '<p data-pemro-block-id="1">milk</p>',
      { line: 1, offset: 4 },
      [{ text: " and" }, { softBreak: 2 }, { text: "eggs" }],
      `<p data-pemro-block-id="1">milk and${br}${br}eggs</p>`,
    ],
    [
      "in a list item",
      '<ul><li data-pemro-block-id="1">milk</li></ul>',
      { line: 1, offset: 4 },
      [{ softBreak: 1 }, { text: "eggs" }],
      `<ul><li data-pemro-block-id="1">milk${br}eggs</li></ul>`,
    ],
    [
      "in a table's cell",
      plans + table,
      { line: 2, cell: 1, cellLine: 1, offset: 5 },
      [{ softBreak: 1 }, { text: "Ibis" }],
      plans + table.replace("Hotel", "Hotel<br>Ibis"),
    ],
  ])("puts a break within the line back %s", async (_name, text, place, breaks, expected) => {
    expect(await putBackInto(text, { cell: 0, cellLine: 0, ...place }, breaks)).toBe(expected);
  });
});
