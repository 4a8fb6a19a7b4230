import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import type { Node as PmNode } from "prosemirror-model";
import { clearFormatting, setLink } from "./blockCommands";
import { schema } from "./schema";

const { nodes, marks } = schema;

function stateOf(blocks: PmNode[], from: number, to = from): EditorState {
  const doc = nodes.doc.create(null, blocks);
  return EditorState.create({ doc, selection: TextSelection.create(doc, from, to) });
}

function apply(
  state: EditorState,
  command: (s: EditorState, d: (tr: import("prosemirror-state").Transaction) => void) => boolean,
): EditorState {
  let next = state;
  expect(command(state, (tr) => (next = state.apply(tr)))).toBe(true);
  return next;
}

const marksOf = (doc: PmNode) => {
  const found: string[] = [];
  doc.descendants((n) => {
    n.marks.forEach((m) => found.push(m.type.name === "link" ? `link:${m.attrs.href}` : m.type.name));
  });
  return found;
};

describe("links", () => {
  const words = () => nodes.paragraph.create(null, schema.text("see the site"));

  it("links the selected words and changes the address again", () => {
    let state = apply(stateOf([words()], 5, 8), setLink("https://a.example"));
    expect(marksOf(state.doc)).toEqual(["link:https://a.example"]);
    state = apply(state, setLink("https://b.example"));
    expect(marksOf(state.doc)).toEqual(["link:https://b.example"]);
    expect(state.doc.textContent).toBe("see the site");
  });

  it("unlinks on a blank address", () => {
    const linked = apply(stateOf([words()], 5, 8), setLink("https://a.example"));
    expect(marksOf(apply(linked, setLink("  ")).doc)).toEqual([]);
  });

  it("inserts the address as a link where nothing is selected", () => {
    const state = apply(stateOf([words()], 4), setLink("https://a.example"));
    expect(state.doc.textContent).toBe("seehttps://a.example the site");
    expect(marksOf(state.doc)).toEqual(["link:https://a.example"]);
  });

  it("does not apply inside code", () => {
    const state = stateOf([nodes.code_block.create(null, schema.text("x = 1"))], 2, 4);
    expect(setLink("https://a.example")(state)).toBe(false);
  });
});

describe("clearing formatting", () => {
  const rich = () => [
    nodes.heading.create({ level: 2, align: 3 }, [schema.text("Title", [marks.bold.create()])]),
    nodes.bullet_item.create({ indent: 2 }, [schema.text("item", [marks.italic.create(), marks.underline.create()])]),
  ];

  it("removes the marks and keeps the blocks", () => {
    const state = apply(stateOf(rich(), 1, 12), clearFormatting(false));
    expect(marksOf(state.doc)).toEqual([]);
    expect([state.doc.child(0).type.name, state.doc.child(1).type.name]).toEqual(["heading", "bullet_item"]);
  });

  it("with the blocks, leaves plain paragraphs without alignment or indent", () => {
    const state = apply(stateOf(rich(), 1, 12), clearFormatting(true));
    expect(marksOf(state.doc)).toEqual([]);
    state.doc.forEach((block) => {
      expect([block.type.name, block.attrs.align, block.attrs.indent]).toEqual(["paragraph", 0, 0]);
    });
    expect(state.doc.textContent).toBe("Titleitem");
  });
});
