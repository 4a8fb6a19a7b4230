// Block records as the reader builds them and the engine takes them, and their import text.
import { BlockKind } from "./engineLoader";

export enum MarkKind {
  Bold = 0,
  Italic = 1,
  Underline = 2,
  Strike = 3,
  Code = 4,
  Link = 5,
  Color = 6,
  Highlight = 7,
  FontSize = 8,
  FontFamily = 9,
}

/** A mark over [s, e) of a block's text, in UTF-16 code units. */
export interface Mark {
  k: MarkKind;
  s: number;
  e: number;
  v: string;
}

export interface LineRecord {
  id: number;
  kind: BlockKind;
  indent: number;
  align: number;
  dir: number;
  attr: string;
  text: string;
  marks: Mark[];
  tags: string[];
  listStart: number;
}

export interface CellRecord {
  attr: string;
  lines: LineRecord[];
}

export interface TableRecord {
  rows: number;
  cols: number;
  cells: CellRecord[];
}

export interface BlockRecord extends LineRecord {
  table?: TableRecord;
}

export const TAG_SEPARATOR = "\u001f";
export const MARKER_SEPARATOR = "\u001e";

export function line(kind: BlockKind, text = "", extra: Partial<BlockRecord> = {}): BlockRecord {
  return { id: 0, kind, indent: 0, align: 0, dir: 0, attr: "", text, marks: [], tags: [], listStart: 0, ...extra };
}

/** The heading kinds, level 1 first. */
export const HEADING_KINDS: readonly BlockKind[] = [
  BlockKind.Heading1,
  BlockKind.Heading2,
  BlockKind.Heading3,
  BlockKind.Heading4,
  BlockKind.Heading5,
  BlockKind.Heading6,
];

/** The HTML heading elements, level 1 first. */
export const HEADING_TAGS = ["H1", "H2", "H3", "H4", "H5", "H6"] as const;

/** A heading kind's level, 1 to 6; 0 for any other kind. */
export function headingLevel(kind: BlockKind): number {
  return HEADING_KINDS.indexOf(kind) + 1;
}

const encoder = new TextEncoder();
const HEX: string[] = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, "0"));

function hex(text: string): string {
  if (text === "") return "";
  let out = "";
  for (const byte of encoder.encode(text)) out += HEX[byte];
  return out;
}

function marksText(marks: Mark[]): string {
  return marks.map((m) => `${m.k}:${m.s}:${m.e}:${hex(m.v)}`).join(",");
}

function head(r: LineRecord, attrField: string): string {
  return `${r.kind}:${r.indent}:${r.align}:${attrField}:${r.dir}:${r.id}:${r.listStart}:${hex(r.tags.join(TAG_SEPARATOR))}`;
}

function tableField(t: TableRecord, settings: string): string {
  const cells = t.cells.map((c) => {
    const lines = c.lines.map((l) => `${head(l, hex(l.attr))}#${hex(l.text)}#${marksText(l.marks)}`);
    return [`v3:${hex(c.attr)}`, String(c.lines.length), ...lines].join("~");
  });
  return hex(`${t.rows}*${t.cols}*${hex(settings)}*${cells.join("|")}`);
}

/** One import-text line of a block. */
export function encodeBlock(r: BlockRecord): string {
  const attr = r.kind === BlockKind.Table && r.table ? tableField(r.table, r.attr) : hex(r.attr);
  const text = r.text.replace(/\\/g, "\\\\").replace(/\n/g, "\\n");
  return `${head(r, attr)}\t${marksText(r.marks)}\t${text}`;
}

export function encodeImportText(records: BlockRecord[]): string {
  return records.map(encodeBlock).join("\n");
}

/** Marks of an engine marks text; anything that is not a JSON array is no marks. */
export function parseMarks(json: string): Mark[] {
  if (json === "[]" || json === "") return [];
  try {
    const value: unknown = JSON.parse(json);
    if (!Array.isArray(value)) return [];
    const marks: Mark[] = [];
    for (const m of value) {
      if (typeof m !== "object" || m === null) continue;
      if (typeof m.k !== "number" || typeof m.s !== "number" || typeof m.e !== "number" || !(m.e > m.s)) continue;
      marks.push({ k: m.k, s: m.s, e: m.e, v: typeof m.v === "string" ? m.v : "" });
    }
    return marks;
  } catch {
    return [];
  }
}
