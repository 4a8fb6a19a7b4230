// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { EditorState, TextSelection, type Command } from "prosemirror-state";
import type { Mark as PmMark, Node as PmNode } from "prosemirror-model";
import { applyFormat, formatAtCaret, setValueMark, stepFontSize, steppedSize, type ValueMark } from "./formatMarks";
import { recordOfNode } from "./pmConvert";
import { readNoteHtml } from "./reader";
import { recordsReader } from "./recordsReader";
import { schema } from "./schema";
import { writeNoteHtml } from "./writer";

const { nodes, marks } = schema;

function stateOf(blocks: PmNode[], from: number, to = from): EditorState {
  const doc = nodes.doc.create(null, blocks);
  return EditorState.create({ doc, selection: TextSelection.create(doc, from, to) });
}

function run(state: EditorState, command: Command): EditorState {
  let next = state;
  expect(command(state, (tr) => (next = state.apply(tr)))).toBe(true);
  return next;
}

/** Each text run as "text[mark=value,…]". */
function runs(doc: PmNode): string[] {
  const out: string[] = [];
  doc.descendants((n) => {
    if (n.isText)
      out.push(
        `${n.text}[${n.marks.map((m) => `${m.type.name}=${m.attrs.value ?? m.attrs.weight ?? m.attrs.href ?? ""}`).join(",")}]`,
      );
  });
  return out;
}

const fileOf = (doc: PmNode) => {
  const records: ReturnType<typeof recordOfNode>[] = [];
  doc.forEach((n) => records.push(recordOfNode(n)));
  return writeNoteHtml(recordsReader(records));
};

// "one two three": "two" is at 5 to 8.
const words = (...wordMarks: PmMark[][]) =>
  nodes.paragraph.create(
    { id: 1 },
    ["one ", "two", " three"].map((w, i) => schema.text(w, wordMarks[i] ?? [])),
  );

describe("colour, highlight, font and size on the selection", () => {
  it.each([
    ["color", "#e03e3e", '<span style="color:#e03e3e">two</span>'],
    ["highlight", "rgb(255, 243, 163)", '<span style="background-color:rgb(255, 243, 163)">two</span>'],
    ["fontSize", "20", '<span style="font-size:20px">two</span>'],
    ["fontSize", "200px", '<span style="font-size:72px">two</span>'],
    [
      "fontFamily",
      "cairo",
      '<span style="font-family:&#39;Cairo&#39;, &#39;Segoe UI&#39;, system-ui, -apple-system, sans-serif">two</span>',
    ],
  ] as const)("%s %s is written into the note file", (name, value, html) => {
    const state = run(stateOf([words()], 5, 8), setValueMark(name, value));
    const file = fileOf(state.doc);
    expect(file).toBe(`<p data-pemro-block-id="1">one ${html} three</p>`);
    // Reading the file back gives the same mark on the same words.
    const [record] = readNoteHtml(file);
    expect(record.marks.map((m) => [m.s, m.e])).toEqual([[4, 7]]);
  });

  it("replaces an earlier value of the same kind and keeps the other marks", () => {
    const state = stateOf([words([], [marks.color.create({ value: "red" }), marks.bold.create()])], 5, 8);
    expect(runs(run(state, setValueMark("color", "#0b6e99")).doc)).toEqual([
      "one []",
      "two[bold=,color=#0b6e99]",
      " three[]",
    ]);
  });

  it("takes the value off with none", () => {
    const state = stateOf([words([], [marks.highlight.create({ value: "yellow" })])], 1, 14);
    expect(runs(run(state, setValueMark("highlight", null)).doc)).toEqual(["one two three[]"]);
  });

  it.each([
    ["color", "url(javascript:x)"],
    ["highlight", "#12"],
    ["fontFamily", "comic-sans"],
    ["fontSize", "big"],
  ] as [ValueMark, string][])("refuses %s %s and leaves the note as it is", (name, value) => {
    expect(
      setValueMark(name, value)(stateOf([words()], 5, 8), () => {
        throw new Error("changed");
      }),
    ).toBe(false);
  });

  it("at a caret, sets the value for the text typed next", () => {
    const state = run(stateOf([words()], 4), setValueMark("color", "#6940a5"));
    const typed = state.apply(state.tr.insertText("new"));
    expect(runs(typed.doc)).toEqual(["one[]", "new[color=#6940a5]", " two three[]"]);
  });

  it("does not apply inside code", () => {
    expect(setValueMark("color", "red")(stateOf([nodes.code_block.create(null, schema.text("x = 1"))], 2, 4))).toBe(
      false,
    );
  });
});

describe("size steps", () => {
  it.each([
    [14, 1, 16],
    [14, -1, 12],
    [15, 1, 16],
    [15, -1, 14],
    [72, 1, 72],
    [8, -1, 8],
    [100, -1, 72],
    [4, 1, 8],
  ] as const)("%i stepped %i gives %i", (size, direction, expected) => {
    expect(steppedSize(size, direction)).toBe(expected);
  });

  it("steps each run from its own size, unsized text from the size its block shows", () => {
    const state = stateOf([words([], [marks.fontSize.create({ value: "20px" })])], 1, 14);
    const up = run(
      state,
      stepFontSize(1, () => 14),
    );
    expect(runs(up.doc)).toEqual(["one [fontSize=16px]", "two[fontSize=24px]", " three[fontSize=16px]"]);
    const down = run(
      up,
      stepFontSize(-1, () => 14),
    );
    expect(runs(down.doc)).toEqual(["one [fontSize=14px]", "two[fontSize=20px]", " three[fontSize=14px]"]);
  });
});

describe("copying and pasting formatting", () => {
  const source = [
    marks.bold.create(),
    marks.italic.create(),
    marks.color.create({ value: "#e03e3e" }),
    marks.fontFamily.create({ value: "outfit" }),
    marks.link.create({ href: "https://a.example" }),
  ];

  it("takes the caret's formatting without its link and gives it to the selection, keeping the selection's link", () => {
    const doc = [words(source, [marks.underline.create(), marks.link.create({ href: "#b" })])];
    // The caret inside "one".
    const format = formatAtCaret(stateOf(doc, 2));
    expect(format.map((f) => f.name).sort()).toEqual(["bold", "color", "fontFamily", "italic"]);
    const pasted = run(stateOf(doc, 5, 8), applyFormat(format));
    expect(runs(pasted.doc)[1]).toBe("two[bold=,italic=,link=#b,color=#e03e3e,fontFamily=outfit]");
  });

  it("plain text copied clears the selection's formatting", () => {
    const doc = [words([], [marks.bold.create(), marks.highlight.create({ value: "yellow" })])];
    const format = formatAtCaret(stateOf(doc, 14));
    expect(format).toEqual([]);
    expect(runs(run(stateOf(doc, 5, 8), applyFormat(format)).doc)).toEqual(["one two three[]"]);
  });

  it("drops copied values that are not valid marks", () => {
    const pasted = run(
      stateOf([words()], 5, 8),
      applyFormat([
        { name: "color", value: "url(x)" },
        { name: "strike", value: "" },
        { name: "nope", value: "" },
      ]),
    );
    expect(runs(pasted.doc)[1]).toBe("two[strike=]");
  });
});
