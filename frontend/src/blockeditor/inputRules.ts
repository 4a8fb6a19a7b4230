// Typing shortcuts that turn a line into a block: "# " a heading, "- " a bullet, and so on.
import { InputRule, inputRules } from "prosemirror-inputrules";
import { schema } from "./schema";

function blockRule(pattern: RegExp, typeName: string, level?: (match: RegExpMatchArray) => number): InputRule {
  return new InputRule(pattern, (state, match, start, end) => {
    const $start = state.doc.resolve(start);
    if ($start.depth !== 1 || $start.parent.type.name !== "paragraph") return null;
    const node = $start.parent;
    const attrs: Record<string, unknown> = { ...node.attrs };
    if (level) attrs.level = level(match);
    if (typeName === "task_item") attrs.attr = match[1]?.toLowerCase() === "x" ? "1" : "";
    if (typeName === "ordered_item") {
      const n = Number(match[1]);
      attrs.listStart = n > 1 ? n : 0;
    }
    const tr = state.tr.delete(start, end);
    tr.setNodeMarkup($start.before(1), schema.nodes[typeName], attrs);
    return tr;
  });
}

/** The shortcuts of a note; a table cell's lines (`inCell`) take no quotes or dividers. */
export function blockInputRules(inCell = false) {
  const lines = [
    blockRule(/^(#{1,6})\s$/, "heading", (m) => m[1].length),
    blockRule(/^[-*+•]\s$/, "bullet_item"),
    blockRule(/^(\d+)[.)]\s$/, "ordered_item"),
    blockRule(/^\[( |x|X)?\]\s$/, "task_item"),
    blockRule(/^```$/, "code_block"),
  ];
  if (inCell) return inputRules({ rules: lines });
  return inputRules({
    rules: [
      ...lines,
      blockRule(/^>\s$/, "quote"),
      new InputRule(/^---$/, (state, _match, start, end) => {
        const $start = state.doc.resolve(start);
        if ($start.depth !== 1 || $start.parent.type.name !== "paragraph") return null;
        return state.tr.delete(start, end).insert($start.before(1), schema.nodes.divider.create());
      }),
    ],
  });
}
