// Recolouring the open note: the colour and highlight marks of its blocks change in one step,
// as the stored notes' HTML is rewritten (removed highlights first, then their contrast, then the
// highlight colours, then the text colours).
import type { Mark as PmMark, Node as PmNode } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import { contrastColour, normaliseColour, REMOVE_COLOUR, type RecolourOptions } from "./storedNotes";
import { schema } from "./schema";

type Target = (colour: string) => string | undefined;

function targetOf(mapping: Record<string, string>): Target {
  const map = new Map<string, string>();
  for (const [from, to] of Object.entries(mapping)) {
    const key = normaliseColour(from);
    if (key) map.set(key, to);
  }
  return (colour) => {
    const key = normaliseColour(colour);
    return key ? map.get(key) : undefined;
  };
}

/** Every run of text carrying a mark of `type`, with its position in `doc`. */
function runs(doc: PmNode, type: string): { from: number; to: number; mark: PmMark }[] {
  const found: { from: number; to: number; mark: PmMark }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const mark = node.marks.find((m) => m.type.name === type);
    if (mark) found.push({ from: pos, to: pos + node.nodeSize, mark });
    return false;
  });
  return found;
}

/** Adds the recolouring to `tr`; answers whether anything changed. */
export function recolourMarks(tr: Transaction, options: RecolourOptions): boolean {
  const target = targetOf(options.mapping);
  const { color, highlight } = schema.marks;
  const before = tr.steps.length;
  if (options.highlight) {
    for (const { from, to, mark } of runs(tr.doc, "highlight")) {
      const next = target(mark.attrs.value);
      if (!next) continue;
      if (next === REMOVE_COLOUR) {
        tr.removeMark(from, to, highlight);
        continue;
      }
      tr.addMark(from, to, highlight.create({ value: next }));
      if (options.autoContrast) tr.addMark(from, to, color.create({ value: contrastColour(next) }));
    }
  }
  if (options.text) {
    for (const { from, to, mark } of runs(tr.doc, "color")) {
      const next = target(mark.attrs.value);
      if (!next) continue;
      if (next === REMOVE_COLOUR) tr.removeMark(from, to, color);
      else tr.addMark(from, to, color.create({ value: next }));
    }
  }
  return tr.steps.length > before;
}
