// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { pasteInto, plainText } from "./editorClipboard";
import { BlockKind } from "./engineLoader";
import { line } from "./model";
import { schema } from "./schema";

const { nodes } = schema;

// The lines "one two" and "three", the caret after "one ".
function viewAtCaret(): EditorView {
  const line = (text: string) => nodes.paragraph.create(null, schema.text(text));
  const doc = nodes.doc.create(null, [line("one two"), line("three")]);
  return new EditorView(document.createElement("div"), {
    state: EditorState.create({ doc, selection: TextSelection.create(doc, 5) }),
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
  ])("%s", (_name, html, text, lines, bold) => {
    const view = viewAtCaret();
    expect(pasteInto(view, html, text)).toBe(true);
    const shown: string[] = [];
    const boldText: string[] = [];
    view.state.doc.forEach((line) => shown.push(line.textContent));
    view.state.doc.descendants((n) => {
      if (n.isText && n.marks.some((m) => m.type.name === "bold")) boldText.push(n.text!);
    });
    expect(shown).toEqual(lines);
    expect(boldText.join("")).toBe(bold);
    view.destroy();
  });
});

describe("a copy as plain text", () => {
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
});
