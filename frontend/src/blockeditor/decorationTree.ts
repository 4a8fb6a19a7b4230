// Builds a decoration set over a flat document in one pass over its blocks. ProseMirror's own
// `DecorationSet.create` offers every decoration to every block, which for a note of a hundred
// thousand blocks and as many decorations runs for minutes; here each block takes only its own.
import type { Node as PmNode } from "prosemirror-model";
import { Decoration, DecorationSet } from "prosemirror-view";

// The set's tree as ProseMirror builds it: decorations of the top level itself, then for each block
// holding decorations its start, end and a set of those, counted from the block's content.
type TreeSet = new (local: Decoration[], children: (number | DecorationSet)[]) => DecorationSet;
type Movable = Decoration & { copy(from: number, to: number): Decoration };

/** The same set as `DecorationSet.create(doc, decorations)`, for a document of top-level blocks. */
export function decorationTree(doc: PmNode, decorations: readonly Decoration[]): DecorationSet {
  if (!decorations.length) return DecorationSet.empty;
  const sorted = [...decorations].sort((a, b) => a.from - b.from || a.to - b.to);
  const local: Decoration[] = [];
  const children: (number | DecorationSet)[] = [];
  let at = 0;
  let start = 0;
  for (let i = 0; i < doc.childCount && at < sorted.length; i++) {
    const block = doc.child(i);
    const end = start + block.nodeSize;
    const inner: Decoration[] = [];
    // Decorations before this block's inside (on the block itself, or between blocks) are the top level's.
    while (at < sorted.length && sorted[at].from <= start) local.push(sorted[at++]);
    while (at < sorted.length && sorted[at].from < end) {
      const d = sorted[at++];
      if (d.to < end && !block.isLeaf) inner.push((d as Movable).copy(d.from - start - 1, d.to - start - 1));
      else local.push(d);
    }
    if (inner.length) {
      const set = DecorationSet.create(block, inner);
      if (set !== DecorationSet.empty) children.push(start, end, set);
    }
    start = end;
  }
  while (at < sorted.length) local.push(sorted[at++]);
  return local.length || children.length
    ? new (DecorationSet as unknown as TreeSet)(local, children)
    : DecorationSet.empty;
}
