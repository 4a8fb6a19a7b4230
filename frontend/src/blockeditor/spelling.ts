// Misspelled words as decorations: the spell checker hands ranges per block (UTF-16 offsets of
// the block's text, as the engine counts them); edits map them until the next check.
import type { Node as PmNode } from "prosemirror-model";
import { Plugin, PluginKey, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { decorationTree } from "./decorationTree";

interface TextRange {
  start: number;
  end: number;
}

export const spellingKey = new PluginKey<DecorationSet>("be-spelling");

/** Document position of a text offset inside a block (a soft break counts as one unit). */
function positionIn(block: PmNode, blockPos: number, offset: number): number {
  let units = 0;
  const pos = blockPos + 1;
  let found = -1;
  block.forEach((child, childOffset) => {
    if (found >= 0) return;
    const length = child.isText ? child.text!.length : 1;
    if (offset <= units + length) found = blockPos + 1 + childOffset + (child.isText ? offset - units : 0);
    units += length;
  });
  return found >= 0 ? found : pos + block.content.size;
}

export function spellingDecorations(doc: PmNode, ranges: TextRange[][]): DecorationSet {
  const decorations: Decoration[] = [];
  doc.forEach((block, pos, index) => {
    if (!block.isTextblock || block.type.spec.code) return;
    for (const r of ranges[index] ?? []) {
      if (r.end <= r.start) continue;
      decorations.push(
        Decoration.inline(positionIn(block, pos, r.start), positionIn(block, pos, r.end), { class: "be-misspelled" }),
      );
    }
  });
  return decorationTree(doc, decorations);
}

export function spellingPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: spellingKey,
    state: {
      init: () => DecorationSet.empty,
      apply: (tr: Transaction, old) => {
        const next = tr.getMeta(spellingKey) as DecorationSet | undefined;
        return next ?? old.map(tr.mapping, tr.doc);
      },
    },
    props: { decorations: (state) => spellingKey.getState(state) },
  });
}
