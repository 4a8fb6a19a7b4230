// A note's HTML kept from one save to the next, so that saving after typing in a long note costs the
// edit, not the note. The note is kept in chunks of blocks, each starting at a block from which on
// nothing written depends on the blocks before it (see `startsChunk`); a change of the blocks marks
// the chunks around it to be written again, and the note's HTML is the chunks joined, the same text
// as writeNoteHtml writes.
import { BlockKind, type BlockChange, type BlockDocument } from "./engineLoader";
import { ONE_READ_SHARE, writeBlocks, writeNoteHtml, type DocumentReader } from "./writer";

// The fewest blocks of a chunk but the last: few enough that a chunk is written again at once, many
// enough that the chunks of a note of 200,000 blocks join at once.
const CHUNK_BLOCKS = 256;
// How long the chunks are written in one go between other work, such as keys.
const PIECE_MS = 8;

interface Chunk {
  count: number;
  // Null: to be written (again).
  html: string | null;
}

/**
 * Whether block `i` closes every list before it and ends every count of list numbers and letters
 * that would run through it: an unindented block that is no list item and no empty paragraph. What
 * is written of it and the blocks after it owes nothing to the blocks before it, nor theirs to it.
 */
function startsChunk(doc: DocumentReader, i: number): boolean {
  if (doc.block_indent(i) !== 0) return false;
  const kind = doc.block_kind(i);
  if (kind === BlockKind.BulletItem || kind === BlockKind.OrderedItem || kind === BlockKind.TaskItem) return false;
  return kind !== BlockKind.Paragraph || doc.block_text(i) !== "";
}

/** Where the chunk that starts at `start` ends: the first chunk start `least` blocks on, or `end`. */
function chunkEnd(doc: DocumentReader, start: number, end: number, least: number): number {
  for (let i = start + least; i < end; i++) if (startsChunk(doc, i)) return i;
  return end;
}

/**
 * Writes blocks [from, to), which start and end at chunk starts, into chunks of at least `least`
 * blocks appended to `into`.
 */
function writeChunks(doc: DocumentReader, from: number, to: number, least: number, into: Chunk[]): void {
  for (let start = from; start < to;) {
    const cut = chunkEnd(doc, start, to, least);
    into.push({ count: cut - start, html: writeBlocks(doc, start, cut) });
    start = cut;
  }
}

/**
 * Marks the chunks a change touched to be written again, as one chunk: from the chunk holding the
 * block before the change to the one holding its last removed block, so that the blocks the new
 * chunk starts at and the next one starts at are ones the change left as they were. False when the
 * chunks do not cover the change.
 */
function markChanged(chunks: Chunk[], { from, removed, inserted }: BlockChange): boolean {
  const before = Math.max(from - 1, 0);
  const last = Math.max(from + removed - 1, before);
  let lo = -1;
  let hi = chunks.length - 1;
  for (let c = 0, start = 0; c < chunks.length; c++) {
    const end = start + chunks[c].count;
    if (lo < 0 && before < end) lo = c;
    if (last < end) {
      hi = c;
      break;
    }
    start = end;
  }
  if (lo < 0) return false;
  let count = inserted - removed;
  for (let c = lo; c <= hi; c++) count += chunks[c].count;
  if (count < 0) return false;
  chunks.splice(lo, hi - lo + 1, ...(count > 0 ? [{ count, html: null }] : []));
  return true;
}

interface NoteHtmlWriter {
  /** The note's HTML, as writeNoteHtml writes it. */
  html(): string;
  /** Stops following the document's changes. */
  dispose(): void;
}

interface WriterOptions {
  // The fewest blocks of a chunk (tests take fewer).
  chunkBlocks?: number;
  // How long a piece of the writing between other work goes on (tests take 0: one step a piece).
  pieceMs?: number;
  // Runs a piece of the writing later, after the input waiting meanwhile.
  later?: (piece: () => void) => void;
}

/**
 * Follows the changes of `doc` and writes its HTML chunk by chunk. While much of the note is still
 * to be written in chunks (it just opened, or most of it was replaced), a save takes the engine's
 * write of the whole note, the faster of the two, and the chunks are written a piece at a time
 * after it.
 */
export function noteHtmlWriter(doc: BlockDocument, options: WriterOptions = {}): NoteHtmlWriter {
  const { chunkBlocks = CHUNK_BLOCKS, pieceMs = PIECE_MS, later = (piece) => setTimeout(piece, 0) } = options;
  // Null once disposed.
  let chunks: Chunk[] | null = [{ count: doc.block_count(), html: null }];
  // The note's HTML, until the next change.
  let joined: string | null = null;
  let pieceWaiting = false;
  const stop = doc.listen((change) => {
    joined = null;
    if (chunks && !markChanged(chunks, change)) chunks = [{ count: doc.block_count(), html: null }];
  });

  // Writes one chunk's worth of the first chunk left to write; false when none is left.
  const writeStep = (): boolean => {
    if (!chunks) return false;
    let c = 0;
    let start = 0;
    for (; c < chunks.length && chunks[c].html !== null; c++) start += chunks[c].count;
    if (c === chunks.length) return false;
    const end = start + chunks[c].count;
    const cut = chunkEnd(doc, start, end, chunkBlocks);
    const step: Chunk[] = [{ count: cut - start, html: writeBlocks(doc, start, cut) }];
    if (cut < end) step.push({ count: end - cut, html: null });
    chunks.splice(c, 1, ...step);
    return true;
  };
  // Writes for `pieceMs`, and the rest later.
  const writePiece = () => {
    pieceWaiting = false;
    const until = performance.now() + pieceMs;
    for (;;) {
      if (!writeStep()) return;
      if (performance.now() >= until) break;
    }
    writeLater();
  };
  const writeLater = () => {
    if (pieceWaiting || !chunks?.some((chunk) => chunk.html === null)) return;
    pieceWaiting = true;
    later(writePiece);
  };

  return {
    html() {
      if (joined !== null) return joined;
      const count = doc.block_count();
      let kept = 0;
      let left = 0;
      for (const chunk of chunks ?? []) {
        kept += chunk.count;
        if (chunk.html === null) left += chunk.count;
      }
      // Chunks that no longer add up to the note are written anew.
      if (!chunks || kept !== count) {
        chunks = [{ count, html: null }];
        left = count;
      }
      if (left * ONE_READ_SHARE > count) {
        joined = writeNoteHtml(doc);
        writeLater();
        return joined;
      }
      const written: Chunk[] = [];
      let start = 0;
      for (const chunk of chunks) {
        if (chunk.html === null) writeChunks(doc, start, start + chunk.count, chunkBlocks, written);
        else written.push(chunk);
        start += chunk.count;
      }
      chunks = written;
      // Joined without a copy of the note: whatever reads the text whole makes the one copy it needs.
      let html = "";
      for (const chunk of written) html += chunk.html;
      joined = html || "<p></p>";
      return joined;
    },
    dispose() {
      stop();
      chunks = null;
      joined = null;
    },
  };
}
