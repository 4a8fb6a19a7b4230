// The editor's choices that the next use starts from: the heading level, the kind of list, the
// numbering and bullet last chosen, and the size of the last table made to measure.
import type { OrderedLabel } from "../../blockeditor/listMarkers";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import type { NoteEditorHandle } from "./editorSurface";

export const ORDERED_SAMPLES: [OrderedLabel, string][] = [
  ["period", "1."],
  ["dash", "1-"],
  ["close-paren", "1)"],
  ["wrapped-paren", "(1)"],
];

export function setHeading(editor: NoteEditorHandle, level: number): boolean {
  const done = editor.setBlockKind("heading", level);
  if (done) writeLocal(LOCAL_KEYS.lastHeadingLevel, level);
  return done;
}

export const lastHeadingLevel = (): number => readLocal(LOCAL_KEYS.lastHeadingLevel);
export const lastListType = (): "bullet" | "ordered" => readLocal(LOCAL_KEYS.lastListType);
const lastOrderedStyle = (): OrderedLabel => readLocal(LOCAL_KEYS.lastOrderedListStyle);

/** Bullets with the glyph last chosen, or numbers in the style last chosen. */
export function makeList(editor: NoteEditorHandle, kind: "bullet" | "ordered"): boolean {
  const glyph = readLocal(LOCAL_KEYS.lastBulletGlyph);
  const done =
    kind === "ordered"
      ? editor.setOrderedStyle(lastOrderedStyle())
      : glyph
        ? editor.setBullet(glyph)
        : editor.setBlockKind("bullet");
  if (done) writeLocal(LOCAL_KEYS.lastListType, kind);
  return done;
}

export function setOrderedStyle(editor: NoteEditorHandle, label: OrderedLabel): boolean {
  const done = editor.setOrderedStyle(label);
  if (done) {
    writeLocal(LOCAL_KEYS.lastOrderedListStyle, label);
    writeLocal(LOCAL_KEYS.lastListType, "ordered");
  }
  return done;
}

export function setBulletGlyph(editor: NoteEditorHandle, glyph: string): boolean {
  const done = editor.setBullet(glyph);
  if (done) {
    writeLocal(LOCAL_KEYS.lastBulletGlyph, glyph);
    writeLocal(LOCAL_KEYS.lastListType, "bullet");
  }
  return done;
}

/** A table's size as the size field shows it: columns, then rows. */
export const tableSizeText = (size: { cols: number; rows: number }): string => `${size.cols} × ${size.rows}`;

/** The largest number of columns or rows a table made to measure may have. */
const TABLE_SIDE_MAX = 100;

/** "4 × 3", "4x3" or "4, 3" as columns and rows; null for anything else or a side out of bounds. */
export function parseTableSize(text: string): { cols: number; rows: number } | null {
  const match = /^\s*(\d{1,4})\s*[x×X*,]\s*(\d{1,4})\s*$/.exec(text);
  if (!match) return null;
  const [cols, rows] = [Number(match[1]), Number(match[2])];
  const fits = (n: number) => n >= 1 && n <= TABLE_SIDE_MAX;
  return fits(cols) && fits(rows) ? { cols, rows } : null;
}

export const lastTableSize = (): { cols: number; rows: number } => readLocal(LOCAL_KEYS.lastCustomTableSize);

export function insertTable(editor: NoteEditorHandle, size: { cols: number; rows: number }): boolean {
  editor.focus();
  const done = editor.insertBlock("table", size);
  if (done) writeLocal(LOCAL_KEYS.lastCustomTableSize, size);
  return done;
}
