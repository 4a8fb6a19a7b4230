// Keeping the editor's document and the engine's in step: where a block index lies in the editor's
// document, which range a change touched, and fresh ids for blocks a change copied.
import type { Node as PmNode } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import type { BlockDocument } from "./engineLoader";
import { encodeImportText } from "./model";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { readNoteHtml } from "./reader";
import { schema } from "./schema";

export function docOfRecords(records: ReturnType<typeof readNoteHtml>): PmNode {
  return schema.nodes.doc.create(null, records.map(nodeOfRecord));
}

export function posOfIndex(doc: PmNode, index: number): number {
  let pos = 0;
  for (let i = 0; i < index && i < doc.childCount; i++) pos += doc.child(i).nodeSize;
  return pos;
}

/** Fresh ids for new blocks and for blocks that copied another's id (a split, a paste). */
export function fixIds(tr: Transaction, from: number, to: number, reserved?: ReadonlySet<number>): void {
  const doc = tr.doc;
  let needs = false;
  const inRange = new Set<number>();
  for (let i = from; i < to; i++) {
    const id = doc.child(i).attrs.id;
    if (id === 0 || inRange.has(id)) needs = true;
    inRange.add(id);
  }
  if (!needs && to - from <= 1) return;
  // `reserved`: ids of blocks the engine holds beyond the editor's document.
  const used = new Set<number>(reserved);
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
// pause longer than TYPING_PAUSE_MS joins one undo group; anything else ends the group.
export function engineMirror(engine: BlockDocument) {
  let typingGroup = 0;
  let lastTyping = { index: -1, at: 0 };
  // `formTyping`: text typed into a field of a table or Tasks block, gathered like typing in a block.
  const mirror = (before: PmNode, after: PmNode, ownStep = false, formTyping = false) => {
    const range = changedRange(before, after);
    if (!range) return;
    const { from, oldEnd, newEnd } = range;
    const records = [];
    for (let i = from; i < newEnd; i++) records.push(recordOfNode(after.child(i)));
    const now = Date.now();
    const typing =
      !ownStep &&
      oldEnd - from === 1 &&
      newEnd - from === 1 &&
      before.child(from).type === after.child(from).type &&
      (before.child(from).attrs === after.child(from).attrs || formTyping);
    let group = 0;
    if (typing) {
      if (lastTyping.index !== from || now - lastTyping.at > TYPING_PAUSE_MS) typingGroup++;
      group = typingGroup;
      lastTyping = { index: from, at: now };
    } else {
      lastTyping = { index: -1, at: 0 };
    }
    engine.replace_blocks(from, oldEnd - from, records.length ? encodeImportText(records) : null, group);
  };
  const endTyping = () => {
    lastTyping = { index: -1, at: 0 };
  };
  return { mirror, endTyping };
}
