// Keeping the editor's document and the engine's in step: where a block index lies in the editor's
// document, which range a change touched, and fresh ids for blocks a change copied.
import type { Node as PmNode } from "prosemirror-model";
import { Selection, type Transaction } from "prosemirror-state";
import type { BlockDocument } from "./engineLoader";
import { encodeBlock } from "./model";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { readNoteHtml } from "./reader";
import { schema } from "./schema";

/** A transaction that brings the engine's document into the editor's, which the engine holds already. */
export const FROM_ENGINE = "be-from-engine";

/** Whether `node` is a box standing for blocks of a long note away from the view. */
export function isUndrawn(node: PmNode): boolean {
  return node.type === schema.nodes.undrawn;
}

/** How many of the engine's blocks the top-level `node` stands for. */
export function blocksOf(node: PmNode): number {
  return isUndrawn(node) ? node.attrs.count : 1;
}

/** The engine's index of the block at `index` of `doc`, whose undrawn boxes stand for runs of blocks. */
export function engineIndexOf(doc: PmNode, index: number): number {
  let at = 0;
  for (let i = 0; i < index && i < doc.childCount; i++) at += blocksOf(doc.child(i));
  return at;
}

export function docOfRecords(records: ReturnType<typeof readNoteHtml>): PmNode {
  return schema.nodes.doc.create(null, records.map(nodeOfRecord));
}

export function posOfIndex(doc: PmNode, index: number): number {
  let pos = 0;
  for (let i = 0; i < index && i < doc.childCount; i++) pos += doc.child(i).nodeSize;
  return pos;
}

/** Fresh ids for new blocks and for blocks that copied another's id (a split, a paste). */
export function fixIds(tr: Transaction, from: number, to: number): void {
  const doc = tr.doc;
  let needs = false;
  const inRange = new Set<number>();
  for (let i = from; i < to; i++) {
    const id = doc.child(i).attrs.id;
    if (id === 0 || inRange.has(id)) needs = true;
    inRange.add(id);
  }
  if (!needs && to - from <= 1) return;
  const used = new Set<number>();
  doc.forEach((node, _pos, i) => {
    if (i < from || i >= to) used.add(node.attrs.id);
  });
  let next = 1;
  let pos = posOfIndex(doc, from);
  for (let i = from; i < to; i++) {
    const node = tr.doc.child(i);
    if (node.attrs.id === 0 || used.has(node.attrs.id)) {
      while (used.has(next)) next++;
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, id: next });
    }
    used.add(tr.doc.child(i).attrs.id);
    pos += node.nodeSize;
  }
}

/**
 * Fresh ids in a document holding part of a note (the engine holds the rest, whose ids it cannot
 * see): a block of the changed range keeps its id only when it is one of the blocks the change
 * replaced and the first of the range to carry it; any other takes `fresh()`, above every id the
 * note has used.
 */
export function freshIdsInPart(
  tr: Transaction,
  before: PmNode,
  range: { from: number; oldEnd: number; newEnd: number },
  fresh: () => number,
): void {
  const replaced = new Set<number>();
  for (let i = range.from; i < range.oldEnd; i++) replaced.add(before.child(i).attrs.id);
  const seen = new Set<number>();
  // The blocks from the first that takes a new id to the last, put back in one step: a step per
  // block would copy the document once for each (a long paste gives thousands).
  const nodes: PmNode[] = [];
  let first = -1;
  let last = -1;
  for (let i = range.from; i < range.newEnd; i++) {
    let node = tr.doc.child(i);
    if (!isUndrawn(node)) {
      let id = node.attrs.id;
      if (id === 0 || !replaced.has(id) || seen.has(id)) {
        id = fresh();
        node = node.type.create({ ...node.attrs, id }, node.content, node.marks);
        if (first < 0) first = i;
        last = i;
      }
      seen.add(id);
    }
    nodes.push(node);
  }
  if (first < 0) return;
  // Only attributes change, so every place stays where it was, the selection's too.
  const selection = tr.selection.toJSON();
  const start = posOfIndex(tr.doc, first);
  const end = posOfIndex(tr.doc, last + 1);
  tr.replaceWith(start, end, nodes.slice(first - range.from, last + 1 - range.from));
  tr.setSelection(Selection.fromJSON(tr.doc, selection));
}

/** Top-level blocks [from, oldEnd) of `a` became [from, newEnd) of `b`. */
export function changedRange(a: PmNode, b: PmNode): { from: number; oldEnd: number; newEnd: number } | null {
  let from = 0;
  const ac = a.childCount;
  const bc = b.childCount;
  while (from < ac && from < bc && a.child(from) === b.child(from)) from++;
  if (from === ac && from === bc) return null;
  let oldEnd = ac;
  let newEnd = bc;
  while (oldEnd > from && newEnd > from && a.child(oldEnd - 1) === b.child(newEnd - 1)) {
    oldEnd--;
    newEnd--;
  }
  return { from, oldEnd, newEnd };
}

const TYPING_PAUSE_MS = 1000;

// Mirrors each change of the editor's document into the engine. Typing in one block with no
// pause longer than TYPING_PAUSE_MS joins one undo group; anything else ends the group. An undrawn
// box in the changed range stands for the engine's blocks it held before; `replaced` hears where
// the engine's blocks changed.
export function engineMirror(
  engine: BlockDocument,
  replaced: (from: number, removed: number, inserted: number) => void = () => {},
) {
  let typingGroup = 0;
  let lastTyping = { index: -1, at: 0 };
  // The import-text lines of the blocks an undrawn box of `before` stands for.
  const linesOf = (before: PmNode, box: PmNode, out: string[]) => {
    let index = -1;
    before.forEach((node, _pos, i) => {
      if (node === box) index = i;
    });
    // A box is never made by an edit, only kept, moved or removed: one unknown would lose blocks.
    if (index < 0) throw new Error("an undrawn box that the note never held");
    const start = engineIndexOf(before, index);
    for (let i = 0; i < box.attrs.count; i++) out.push(engine.block_encoded(start + i));
  };
  // `formTyping`: text typed into a field of a table or Tasks block, gathered like typing in a block.
  const mirror = (before: PmNode, after: PmNode, ownStep = false, formTyping = false) => {
    const range = changedRange(before, after);
    if (!range) return;
    const { from, oldEnd, newEnd } = range;
    const at = engineIndexOf(before, from);
    let removed = 0;
    for (let i = from; i < oldEnd; i++) removed += blocksOf(before.child(i));
    const lines: string[] = [];
    for (let i = from; i < newEnd; i++) {
      const node = after.child(i);
      if (isUndrawn(node)) linesOf(before, node, lines);
      else lines.push(encodeBlock(recordOfNode(node)));
    }
    const now = Date.now();
    const typing =
      !ownStep &&
      oldEnd - from === 1 &&
      newEnd - from === 1 &&
      before.child(from).type === after.child(from).type &&
      !isUndrawn(after.child(from)) &&
      (before.child(from).attrs === after.child(from).attrs || formTyping);
    let group = 0;
    if (typing) {
      if (lastTyping.index !== at || now - lastTyping.at > TYPING_PAUSE_MS) typingGroup++;
      group = typingGroup;
      lastTyping = { index: at, at: now };
    } else {
      lastTyping = { index: -1, at: 0 };
    }
    engine.replace_blocks(at, removed, lines.length ? lines.join("\n") : null, group);
    replaced(at, removed, lines.length);
  };
  const endTyping = () => {
    lastTyping = { index: -1, at: 0 };
  };
  return { mirror, endTyping };
}
