// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { pasteInto, plainText } from "./editorClipboard";
import { BlockKind } from "./engineLoader";
import { line } from "./model";
import { schema } from "./schema";

const { nodes } = schema;

// The lines "one two" and "three", the caret after "one " (or at `at`).
function viewAtCaret(at = 5): EditorView {
  const line = (text: string) => nodes.paragraph.create(null, schema.text(text));
  const doc = nodes.doc.create(null, [line("one two"), line("three")]);
  return new EditorView(document.createElement("div"), {
    state: EditorState.create({ doc, selection: TextSelection.create(doc, at) }),
  });
}

describe("a paste at a caret inside a line", () => {
  it.each([
    ["a line of text goes into the line", "", "pasted", ["one pastedtwo", "three"], ""],
    [
      "a paragraph of HTML goes in as a line of its own",
      "<p><b>bold</b> word</p>",
      "bold word",
      ["one ", "bold word", "two", "three"],
      "bold",
    ],
    ["several lines continue the line", "", "first\nmid\nlast", ["one first", "mid", "lasttwo", "three"], ""],
    ["HTML at a line's start goes in before it", "<p>new</p>", "new", ["one two", "new", "three"], "", 10],
    ["HTML at a line's end goes in after it", "<p>new</p>", "new", ["one two", "new", "three"], "", 8],
  ])("%s", (_name, html, text, lines, bold, at = 5) => {
    const view = viewAtCaret(at);
    expect(pasteInto(view, html, text)).toBe(true);
    const shown: string[] = [];
    const boldText: string[] = [];
    view.state.doc.forEach((line) => shown.push(line.textContent));
    view.state.doc.descendants((n) => {
      if (n.isText && n.marks.some((m) => m.type.name === "bold")) boldText.push(n.text!);
    });
    expect(shown).toEqual(lines);
    expect(boldText.join("")).toBe(bold);
    // The caret stays at the start of the line the lines went in before.
    if (at === 10) expect(view.state.selection.$from.parentOffset).toBe(0);
    if (at === 10) expect(view.state.selection.$from.parent.textContent).toBe("three");
    view.destroy();
  });
});

describe("a copy as plain text", () => {
  it("has plain spaces for the fixed ones beside marked words", () => {
    const records = [line(BlockKind.Paragraph, "a\u00a0bold\u00a0word"), line(BlockKind.BulletItem, "\u00a0x")];
    expect(plainText(records)).toBe("a bold word\n•  x");
  });

  it("keeps each list item's marker and level", () => {
    const records = [
      line(BlockKind.Paragraph, "Shopping"),
      line(BlockKind.BulletItem, "bread"),
      line(BlockKind.BulletItem, "rye", { indent: 1 }),
      line(BlockKind.OrderedItem, "first"),
      line(BlockKind.OrderedItem, "sub", { indent: 1 }),
      line(BlockKind.OrderedItem, "second"),
      line(BlockKind.TaskItem, "call", { attr: "1" }),
      line(BlockKind.TaskItem, "write"),
      line(BlockKind.OrderedItem, "again"),
    ];
    expect(plainText(records).split("\n")).toEqual([
      "Shopping",
      "• bread",
      "  • rye",
      "1. first",
      "  a. sub",
      "2. second",
      "☑ call",
      "☐ write",
      "1. again",
    ]);
  });

  it("gives each table row a line, its cells apart by tabs", () => {
    const cell = (...texts: string[]) => ({ attr: "", lines: texts.map((t) => line(BlockKind.Paragraph, t)) });
    const table = {
      rows: 2,
      cols: 3,
      cells: [cell("name"), cell("caf\u00e9"), cell(), cell("two", "lines"), cell(""), cell("end")],
    };
    const records = [
      line(BlockKind.Paragraph, "before"),
      line(BlockKind.Table, "", { table }),
      line(BlockKind.Paragraph, "after"),
    ];
    expect(plainText(records).split("\n")).toEqual(["before", "name\tcaf\u00e9\t", "two lines\t\tend", "after"]);
  });
});
