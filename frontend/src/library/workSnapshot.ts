// What a note looked like at a moment, for continuing where the user left off: its blocks with
// their line, kind and text, the section each lies in, and a hash that tells two states apart.
import { BlockKind } from "../blockeditor/engineLoader";
import { headingLevel, type BlockRecord } from "../blockeditor/model";
import { notePieces, parseHtml } from "../blockeditor/reader";
import { runAtOnce, type Walk } from "../blockeditor/importWalk";
import { listNumbers } from "../blockeditor/recordsReader";
import { splitAttr } from "../blockeditor/markerStyle";
import { cutText } from "../blockeditor/cutText";

interface SnapshotBlock {
  line: number;
  kind: string;
  indent: number;
  text: string;
  style: string;
  task: boolean;
  done: boolean;
  heading: number;
  table: boolean;
  section: string;
  id?: number;
}

export interface Snapshot {
  noteId: string;
  title: string;
  capturedAt: number;
  hash: string;
  blocks: SnapshotBlock[];
}

const KIND_NAMES: Record<number, string> = {
  [BlockKind.Paragraph]: "paragraph",
  [BlockKind.BulletItem]: "bullet",
  [BlockKind.OrderedItem]: "ordered",
  [BlockKind.TaskItem]: "task",
  [BlockKind.Quote]: "quote",
  [BlockKind.Callout]: "callout",
  [BlockKind.Divider]: "divider",
  [BlockKind.CodeBlock]: "code",
  [BlockKind.Image]: "image",
  [BlockKind.Table]: "table",
  [BlockKind.Video]: "video",
  [BlockKind.Tasks]: "tasks",
};

const SECTION_CHARS = 60;

/** The 32-bit FNV-1a hash of the UTF-16 code units of `text`, as 8 lower-case hexadecimal digits. */
export function fnv1a(text: string): string {
  return hexOf(fnvOn(FNV_BASIS, text));
}

const FNV_BASIS = 2166136261;

// The hash after `text`, from the hash of what came before it.
function fnvOn(hash: number, text: string): number {
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash;
}

const hexOf = (hash: number) => hash.toString(16).padStart(8, "0");

function blockText(record: BlockRecord): string {
  if (!record.table) return record.text;
  return record.table.cells.map((cell) => cell.lines.map((l) => l.text).join(" ")).join(" | ");
}

const cut = (text: string) => (text.length > SECTION_CHARS ? `${cutText(text, SECTION_CHARS)}…` : text);

/** The section of each block: the nearest heading at or before it, else the nearest numbered line, else
 * the first non-empty text among the block and the next two. */
function sections(records: BlockRecord[], texts: string[], numbers: number[]): string[] {
  let heading = "";
  let numbered = "";
  return records.map((r, i) => {
    if (headingLevel(r.kind) > 0) heading = texts[i].trim();
    else if (r.kind === BlockKind.OrderedItem && texts[i].trim()) numbered = `${numbers[i]}. ${texts[i].trim()}`;
    if (heading) return cut(heading);
    if (numbered) return cut(numbered);
    const next = texts.slice(i, i + 3).find((t) => t.trim());
    return cut(next?.trim() ?? "");
  });
}

// Blocks handled, and characters of the text read, between two points where a walk may pause.
const BLOCKS_PER_STEP = 2_000;
const PIECE_CHARS = 64 * 1024;

/**
 * The snapshot of a note's stored text at `capturedAt`, as a walk that may pause after each piece
 * of the text read and every few thousand blocks: a long note's snapshot is taken in slices.
 */
export function* snapshotWalk(noteId: string, title: string, html: string, capturedAt: number): Walk<Snapshot> {
  let records: BlockRecord[] = [];
  for (const piece of notePieces(html, parseHtml, PIECE_CHARS)) {
    if (piece.first) records = [];
    for (const record of piece.records) records.push(record);
    yield;
  }
  const texts = records.map(blockText);
  const section = sections(records, texts, listNumbers(records));
  yield;
  const blocks: SnapshotBlock[] = [];
  let hash = FNV_BASIS;
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const level = headingLevel(r.kind);
    const task = r.kind === BlockKind.TaskItem;
    const block: SnapshotBlock = {
      line: i + 1,
      kind: level > 0 ? `h${level}` : (KIND_NAMES[r.kind] ?? "paragraph"),
      indent: r.indent,
      text: texts[i].replace(/\n/g, " "),
      style: r.attr,
      task,
      done: task && splitAttr(r.attr).base === "1",
      heading: level,
      table: r.kind === BlockKind.Table,
      section: section[i],
      ...(r.id > 0 ? { id: r.id } : {}),
    };
    blocks.push(block);
    // Over the blocks' fields joined by U+001F, the blocks joined by U+001E.
    if (i > 0) hash = fnvOn(hash, "\u001e");
    hash = fnvOn(
      hash,
      [block.id ?? "", block.kind, block.indent, block.done ? 1 : 0, block.style, block.text].join("\u001f"),
    );
    if ((i + 1) % BLOCKS_PER_STEP === 0) yield;
  }
  return { noteId, title, capturedAt, hash: hexOf(hash), blocks };
}

/** The snapshot of a note's stored text at `capturedAt`. */
export function takeSnapshot(noteId: string, title: string, html: string, capturedAt: number): Snapshot {
  return runAtOnce(snapshotWalk(noteId, title, html, capturedAt));
}
