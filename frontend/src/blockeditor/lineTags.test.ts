// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import { toggleLineTag } from "./blockCommands";
import { buildDecorations } from "./decorations";
import { BlockKind } from "./engineLoader";
import { line } from "./model";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { schema } from "./schema";

function stateOf(tags: string[][]) {
  const doc = schema.nodes.doc.create(
    null,
    tags.map((t, i) => nodeOfRecord(line(BlockKind.Paragraph, `line ${i}`, { id: i + 1, tags: t }))),
  );
  return EditorState.create({ doc, selection: TextSelection.create(doc, 1, doc.content.size - 1) });
}

const tagsOf = (state: EditorState) => {
  const out: string[][] = [];
  state.doc.forEach((node) => out.push(recordOfNode(node).tags));
  return out;
};

describe("line tags", () => {
  it.each([
    ["puts the tag on every selected line", [[], ["idea"]], "important", [["important"], ["idea", "important"]]],
    ["takes it off when every line has it", [["important"], ["idea", "important"]], "important", [[], ["idea"]]],
    ["folds an old name into its current one", [[]], "speech", [["weird"]]],
  ])("%s", (_what, before, tag, after) => {
    let state = stateOf(before);
    expect(
      toggleLineTag(tag)(state, (tr) => {
        state = state.apply(tr);
      }),
    ).toBe(true);
    expect(tagsOf(state)).toEqual(after);
  });

  it("refuses an id that cannot be stored", () => {
    const state = stateOf([[]]);
    expect(
      toggleLineTag("not a tag")(state, () => {
        throw new Error("changed");
      }),
    ).toBe(false);
  });

  it("stops adding at twelve tags on a line", () => {
    const twelve = Array.from({ length: 12 }, (_, i) => `t${i}`);
    let state = stateOf([twelve]);
    toggleLineTag("idea")(state, (tr) => {
      state = state.apply(tr);
    });
    expect(tagsOf(state)).toEqual([twelve]);
  });

  it("marks in the gutter only the lines that carry tags, in their order", () => {
    const state = stateOf([[], ["study", "idea"]]);
    const widgets = buildDecorations(state.doc)
      .find()
      .filter((d) => String(d.spec.key).startsWith("tags-"));
    expect(widgets.map((d) => d.spec.key)).toEqual(["tags-study,idea"]);
    expect(widgets[0].from).toBe(state.doc.child(0).nodeSize + 1);
  });
});
