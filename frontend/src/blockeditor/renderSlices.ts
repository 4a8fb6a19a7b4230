// Opening a long note a screen at a time: the editor shows the first blocks at once and the rest
// follows in slices, the page free for typing between them. The engine holds the whole note from the
// start, so the writer always writes all of it; the blocks not shown yet are always the engine's last ones.
import { nodeNameOfKind, schema } from "./schema";
import type { BlockRecord } from "./model";

/** Text (UTF-16 units) the first screen shows before the rest follows in slices. */
const FIRST_SCREEN_CHARS = 8_000;
/** Blocks the first screen shows at most, however short they are. */
export const FIRST_SCREEN_BLOCKS = 150;
/** Text each later slice brings. */
export const SLICE_CHARS = 150_000;
// A block without text of its own (a table, a picture) weighs as much as this much text.
const BLOCK_WEIGHT = 80;

/** The end (exclusive) of the slice that starts at `from`: at least one block, then up to the budgets. */
export function sliceEnd(records: readonly BlockRecord[], from: number, chars: number, blocks = Infinity): number {
  let end = from;
  let used = 0;
  while (end < records.length && (end === from || (used < chars && end - from < blocks))) {
    used += Math.max(records[end].text.length, BLOCK_WEIGHT);
    end++;
  }
  return end;
}

/** The blocks of a note still to be shown: `records[next…]`, the engine's last blocks. */
export interface PendingBlocks {
  records: readonly BlockRecord[];
  next: number;
  /** Ids of the blocks not shown at first, kept from new blocks' fresh ids. */
  ids: ReadonlySet<number>;
}

/** What the editor shows at once and what follows; nothing follows for a short note. */
export function splitForOpening(records: readonly BlockRecord[]): {
  first: BlockRecord[];
  pending: PendingBlocks | null;
} {
  const end = sliceEnd(records, 0, FIRST_SCREEN_CHARS, FIRST_SCREEN_BLOCKS);
  if (end >= records.length) return { first: [...records], pending: null };
  const ids = new Set<number>();
  for (let i = end; i < records.length; i++) ids.add(records[i].id);
  return { first: records.slice(0, end), pending: { records, next: end, ids } };
}

/** Takes the next slice (all that is left when `chars` is Infinity) and moves `next` past it. */
export function takeSlice(pending: PendingBlocks, chars: number): BlockRecord[] {
  const end = chars === Infinity ? pending.records.length : sliceEnd(pending.records, pending.next, chars);
  const slice = pending.records.slice(pending.next, end);
  pending.next = end;
  return slice;
}

export function isDone(pending: PendingBlocks): boolean {
  return pending.next >= pending.records.length;
}

/** The text a block shows to the spell checker ("" for blocks without text of their own). */
export function textOfRecord(r: BlockRecord): string {
  return schema.nodes[nodeNameOfKind(r.kind)].isTextblock ? r.text : "";
}
