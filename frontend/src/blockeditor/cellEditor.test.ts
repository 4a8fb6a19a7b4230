// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { TextSelection } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { CellEditor, cellAwareActions, cellFocused, type CellExit } from "./cellEditor";
import { editorActions } from "./editorActions";
import { BlockKind } from "./engineLoader";
import { MarkKind, line, type LineRecord } from "./model";
import { schema } from "./schema";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";

const K = BlockKind;
const bold = { k: MarkKind.Bold, s: 0, e: 4, v: "" };

function cellOf(lines: LineRecord[]) {
  const changes: { lines: LineRecord[]; typed: boolean }[] = [];
  const exits: CellExit[] = [];
  const place = document.createElement("td");
  document.body.append(place);
  const cell = new CellEditor(
    place,
    lines,
    { changed: (next, typed) => changes.push({ lines: next, typed }), leave: (exit) => exits.push(exit) },
    { text: "" },
  );
  return { cell, changes, exits, last: () => changes[changes.length - 1] };
}

function press(view: EditorView, key: string, shiftKey = false): boolean {
  const event = new KeyboardEvent("keydown", { key, shiftKey });
  return view.someProp("handleKeyDown", (f) => f(view, event)) ?? false;
}

function typeText(view: EditorView, text: string): void {
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (f) => f(view, from, to, ch, () => view.state.tr));
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

/** The caret at the end (or the start) of line `index`. */
function caretIn(view: EditorView, index: number, atStart = false): void {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += view.state.doc.child(i).nodeSize;
  const at = atStart ? pos + 1 : pos + view.state.doc.child(index).nodeSize - 1;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at)));
}

const shape = (lines: LineRecord[]) => lines.map((l) => [l.kind, l.text, l.attr]);

describe.skipIf(!engineBuilt)("a table cell's lines", () => {
  beforeAll(loadTestEngine);
  const lines = () => [
    line(K.Heading2, "Milk", { marks: [bold] }),
    line(K.TaskItem, "buy", { attr: "1" }),
    line(K.BulletItem, "eggs", { attr: "▪" }),
  ];

  const cases: [string, (view: EditorView) => void, (string | number)[][], boolean][] = [
    [
      "Enter after a list item adds an item of that list",
      (v) => (caretIn(v, 2), press(v, "Enter"), typeText(v, "ham")),
      [
        [K.Heading2, "Milk", ""],
        [K.TaskItem, "buy", "1"],
        [K.BulletItem, "eggs", "▪"],
        [K.BulletItem, "ham", "▪"],
      ],
      true,
    ],
    [
      "a new task starts unticked",
      (v) => (caretIn(v, 1), press(v, "Enter")),
      [
        [K.Heading2, "Milk", ""],
        [K.TaskItem, "buy", "1"],
        [K.TaskItem, "", ""],
        [K.BulletItem, "eggs", "▪"],
      ],
      false,
    ],
    [
      "Enter after a heading adds a paragraph, and Shift+Enter does as Enter",
      (v) => (caretIn(v, 0), press(v, "Enter", true)),
      [
        [K.Heading2, "Milk", ""],
        [K.Paragraph, "", ""],
        [K.TaskItem, "buy", "1"],
        [K.BulletItem, "eggs", "▪"],
      ],
      false,
    ],
    [
      "Backspace at a list item's start makes it a paragraph, again joins it to the line above",
      (v) => (caretIn(v, 2, true), press(v, "Backspace"), press(v, "Backspace")),
      [
        [K.Heading2, "Milk", ""],
        [K.TaskItem, "buyeggs", "1"],
      ],
      false,
    ],
    [
      "typing a dash and a space at a new line's start makes a bullet",
      (v) => (caretIn(v, 0), press(v, "Enter"), typeText(v, "- x")),
      [
        [K.Heading2, "Milk", ""],
        [K.BulletItem, "x", ""],
        [K.TaskItem, "buy", "1"],
        [K.BulletItem, "eggs", "▪"],
      ],
      true,
    ],
  ];
  it.each(cases)("%s", (_name, act, expected, typedLast) => {
    const start = lines();
    const { cell, last } = cellOf(start);
    act(cell.view);
    expect(shape(last().lines)).toEqual(expected);
    expect(last().typed).toBe(typedLast);
    // The heading nobody touched is the record it was, marks and all.
    expect(last().lines[0]).toBe(start[0]);
    cell.destroy();
  });

  it("keeps the records of untouched lines and splits a line at its line feeds", () => {
    const start = lines();
    const { cell, last } = cellOf(start);
    caretIn(cell.view, 1);
    cell.view.dispatch(cell.view.state.tr.insertText(" more"));
    expect(last().lines[0]).toBe(start[0]);
    expect(last().lines[2]).toBe(start[2]);
    expect(last().lines[1]).toMatchObject({ kind: K.TaskItem, text: "buy more", attr: "1" });
    caretIn(cell.view, 2);
    cell.view.dispatch(cell.view.state.tr.replaceSelectionWith(schema.nodes.hard_break.create()).insertText("ham"));
    expect(shape(last().lines).slice(2)).toEqual([
      [K.BulletItem, "eggs", "▪"],
      [K.BulletItem, "ham", "▪"],
    ]);
    cell.destroy();
  });

  it("code lines stay one line each, and a cell takes no kinds it cannot hold", () => {
    const { cell, last } = cellOf([line(K.CodeBlock, "let a", { attr: "js" })]);
    caretIn(cell.view, 0);
    press(cell.view, "Enter");
    typeText(cell.view, "b");
    expect(shape(last().lines)).toEqual([
      [K.CodeBlock, "let a", "js"],
      [K.CodeBlock, "b", ""],
    ]);
    const note = new EditorView(document.createElement("div"), { state: cell.view.state });
    const actions = cellAwareActions(note, editorActions(note));
    cellFocused(note, cell);
    expect(actions.setBlockKind("quote")).toBe(false);
    expect(actions.setBlockKind("heading", 3)).toBe(true);
    expect(shape(last().lines)[1]).toEqual([K.Heading3, "b", ""]);
    note.destroy();
    cell.destroy();
  });

  it("Tab, Shift+Tab and the note's indent leave the cell", () => {
    const { cell, exits } = cellOf(lines());
    press(cell.view, "Tab");
    press(cell.view, "Tab", true);
    const note = new EditorView(document.createElement("div"), { state: cell.view.state });
    cellFocused(note, cell);
    cellAwareActions(note, editorActions(note)).indent(-1);
    expect(exits).toEqual(["next", "previous", "previous"]);
    note.destroy();
    cell.destroy();
  });
});
