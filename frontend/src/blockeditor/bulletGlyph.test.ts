import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import { schema } from "./schema";
import { setBulletGlyph, setOrderedStyle } from "./blockCommands";
import { joinAttr, splitAttr } from "./markerStyle";

function stateOf(): EditorState {
  const doc = schema.nodes.doc.create(null, [
    schema.nodes.paragraph.create(null, schema.text("one")),
    schema.nodes.bullet_item.create({ attr: joinAttr("◦", { c: "#ff0000" }) }, schema.text("two")),
    schema.nodes.code_block.create(null, schema.text("three")),
  ]);
  const state = EditorState.create({ doc });
  return state.apply(state.tr.setSelection(TextSelection.create(doc, 1, doc.content.size - 1)));
}

describe("a bullet preset applied to the selection", () => {
  it("turns text lines into bullets with the glyph, keeping a marker's style, and leaves code alone", () => {
    let state = stateOf();
    expect(
      setBulletGlyph("alpha:lower")(state, (tr) => {
        state = state.apply(tr);
      }),
    ).toBe(true);
    const blocks: Array<[string, string]> = [];
    state.doc.forEach((node) => blocks.push([node.type.name, node.attrs.attr]));
    expect(blocks.map(([name]) => name)).toEqual(["bullet_item", "bullet_item", "code_block"]);
    expect(splitAttr(blocks[0][1])).toEqual({ base: "alpha:lower", style: {} });
    expect(splitAttr(blocks[1][1])).toEqual({ base: "alpha:lower", style: { c: "#ff0000" } });
  });
});

describe("an ordered-list style applied to the selection", () => {
  it.each([
    ["wrapped-paren", "ordered-style:wrapped-paren"],
    ["period", ""],
  ] as const)("%s numbers text lines, keeping a marker's style, and leaves code alone", (label, base) => {
    let state = stateOf();
    expect(
      setOrderedStyle(label)(state, (tr) => {
        state = state.apply(tr);
      }),
    ).toBe(true);
    const blocks: Array<[string, string]> = [];
    state.doc.forEach((node) => blocks.push([node.type.name, node.attrs.attr]));
    expect(blocks.map(([name]) => name)).toEqual(["ordered_item", "ordered_item", "code_block"]);
    expect(splitAttr(blocks[0][1])).toEqual({ base, style: {} });
    expect(splitAttr(blocks[1][1])).toEqual({ base, style: { c: "#ff0000" } });
  });
});
