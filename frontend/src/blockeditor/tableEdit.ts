// Editing a table's grid: cell text, rows, columns and the header row. Functions return a new
// record and keep the settings' column widths and row heights in step with the grid.
import { BlockKind } from "./engineLoader";
import {
  headingLevel,
  isListKind,
  line,
  type BlockRecord,
  type CellRecord,
  type LineRecord,
  type TableRecord,
} from "./model";

function settingsEntries(attr: string): string[] {
  return attr ? attr.split(";") : [];
}

function emptyCell(): CellRecord {
  return { attr: "", lines: [line(BlockKind.Paragraph)] };
}

/** Rewrites the "cols=" or "rows=" list of the settings; an absent list stays absent. */
function editList(attr: string, key: "cols" | "rows", count: number, edit: (values: string[]) => void): string {
  return settingsEntries(attr)
    .map((entry) => {
      if (!entry.startsWith(`${key}=`)) return entry;
      const values = entry.slice(key.length + 1).split(",");
      // A list whose count is off is ignored by readers; leave it as it was.
      if (values.length !== count) return entry;
      edit(values);
      return `${key}=${values.join(",")}`;
    })
    .join(";");
}

function withTable(r: BlockRecord, table: TableRecord, attr = r.attr): BlockRecord {
  return { ...r, attr, table };
}

/** True when the cell can be edited as plain text: empty, or one paragraph or heading line. */
export function isTextCell(cell: CellRecord): boolean {
  if (cell.lines.length !== 1) return cell.lines.length === 0;
  const kind = cell.lines[0].kind;
  return kind === BlockKind.Paragraph || headingLevel(kind) > 0;
}

/** True when every line of the cell is text (paragraphs, headings, list items, code): it is edited as lines of text. */
export function isLineCell(cell: CellRecord): boolean {
  return cell.lines.every((l) => l.kind !== BlockKind.Image && l.kind !== BlockKind.Video);
}

// A line added inside a cell continues the list or code it follows; after a heading or a
// paragraph it is a paragraph. A new task starts unticked.
function continuing(before: LineRecord | undefined, text: string): LineRecord {
  if (!before || !(isListKind(before.kind) || before.kind === BlockKind.CodeBlock))
    return line(BlockKind.Paragraph, text, { dir: before?.dir ?? 0 });
  const attr = before.kind === BlockKind.TaskItem ? "" : before.attr;
  return line(before.kind, text, { attr, indent: before.indent, dir: before.dir });
}

function retyped(old: LineRecord, text: string): LineRecord {
  if (old.text === text) return old;
  const marks = old.marks.filter((m) => m.s < text.length).map((m) => ({ ...m, e: Math.min(m.e, text.length) }));
  return { ...old, text, marks };
}

/**
 * Sets the lines of a cell from its text, one line per text line. Lines left as they were keep
 * everything; a changed line keeps its kind and the marks that still fit; new lines continue
 * the line before them.
 */
export function setCellLines(r: BlockRecord, cell: number, text: string): BlockRecord {
  const t = r.table;
  if (!t || cell < 0 || cell >= t.cells.length || !isLineCell(t.cells[cell])) return r;
  const old = t.cells[cell].lines;
  const texts = text.replace(/\r\n?/g, "\n").split("\n");
  let head = 0;
  while (head < old.length && head < texts.length && old[head].text === texts[head]) head++;
  let tail = 0;
  while (
    tail < old.length - head &&
    tail < texts.length - head &&
    old[old.length - 1 - tail].text === texts[texts.length - 1 - tail]
  )
    tail++;
  const lines: LineRecord[] = old.slice(0, head);
  for (let i = head; i < texts.length - tail; i++) {
    const same = old[i];
    lines.push(same && i < old.length - tail ? retyped(same, texts[i]) : continuing(lines[lines.length - 1], texts[i]));
  }
  lines.push(...old.slice(old.length - tail));
  if (lines.length === old.length && lines.every((l, i) => l === old[i])) return r;
  const cells = t.cells.slice();
  cells[cell] = { ...t.cells[cell], lines };
  return withTable(r, { ...t, cells });
}

export function cellText(cell: CellRecord): string {
  return cell.lines.map((l) => l.text).join("\n");
}

/** Sets a text cell's text, keeping its line's fields and the marks that still fit. */
export function setCellText(r: BlockRecord, cell: number, text: string): BlockRecord {
  const t = r.table;
  if (!t || cell < 0 || cell >= t.cells.length || !isTextCell(t.cells[cell])) return r;
  const old = t.cells[cell];
  const flat = text.replace(/\r\n?|\n/g, " ");
  const base = old.lines[0] ?? line(BlockKind.Paragraph);
  if (base.text === flat) return r;
  const marks = base.marks.filter((m) => m.s < flat.length).map((m) => ({ ...m, e: Math.min(m.e, flat.length) }));
  const cells = t.cells.slice();
  cells[cell] = { ...old, lines: [{ ...base, text: flat, marks }] };
  return withTable(r, { ...t, cells });
}

export function addRow(r: BlockRecord, at: number): BlockRecord {
  const t = r.table;
  if (!t) return r;
  const row = Math.max(0, Math.min(t.rows, at));
  const cells = t.cells.slice();
  cells.splice(row * t.cols, 0, ...Array.from({ length: t.cols }, emptyCell));
  const attr = editList(r.attr, "rows", t.rows, (v) => v.splice(row, 0, "0"));
  return withTable(r, { ...t, rows: t.rows + 1, cells }, attr);
}

/** Removes a row; the last row stays. */
export function removeRow(r: BlockRecord, at: number): BlockRecord {
  const t = r.table;
  if (!t || t.rows <= 1 || at < 0 || at >= t.rows) return r;
  const cells = t.cells.slice();
  cells.splice(at * t.cols, t.cols);
  const attr = editList(r.attr, "rows", t.rows, (v) => v.splice(at, 1));
  return withTable(r, { ...t, rows: t.rows - 1, cells }, attr);
}

export function addColumn(r: BlockRecord, at: number): BlockRecord {
  const t = r.table;
  if (!t) return r;
  const col = Math.max(0, Math.min(t.cols, at));
  const cells: CellRecord[] = [];
  for (let row = 0; row < t.rows; row++) {
    const start = row * t.cols;
    cells.push(...t.cells.slice(start, start + col), emptyCell(), ...t.cells.slice(start + col, start + t.cols));
  }
  const attr = editList(r.attr, "cols", t.cols, (v) => v.splice(col, 0, "120"));
  return withTable(r, { ...t, cols: t.cols + 1, cells }, attr);
}

/** Removes a column; the last column stays. */
export function removeColumn(r: BlockRecord, at: number): BlockRecord {
  const t = r.table;
  if (!t || t.cols <= 1 || at < 0 || at >= t.cols) return r;
  const cells = t.cells.filter((_c, i) => i % t.cols !== at);
  const attr = editList(r.attr, "cols", t.cols, (v) => v.splice(at, 1));
  return withTable(r, { ...t, cols: t.cols - 1, cells }, attr);
}

export function hasHeader(r: BlockRecord): boolean {
  return settingsEntries(r.attr).includes("header=1");
}

/** A table set to "noborder=1" is drawn without the lines between its cells. */
export function isBorderless(r: BlockRecord): boolean {
  return settingsEntries(r.attr).includes("noborder=1");
}

export function toggleHeader(r: BlockRecord): BlockRecord {
  const on = hasHeader(r);
  const rest = settingsEntries(r.attr).filter((e) => !e.startsWith("header="));
  return { ...r, attr: (on ? rest : ["header=1", ...rest]).join(";") };
}

/** The cell Tab (or Shift-Tab) moves to, or null past either end. */
export function nextCell(table: TableRecord, cell: number, back: boolean): number | null {
  const next = cell + (back ? -1 : 1);
  return next >= 0 && next < table.rows * table.cols ? next : null;
}
