// Editing a table's grid: cell lines, rows, columns and the header row. Functions return a new
// record and keep the settings' column widths and row heights in step with the grid.
import { BlockKind } from "./engineLoader";
import { line, type BlockRecord, type CellRecord, type LineRecord, type TableRecord } from "./model";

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

/** Gives a cell new lines; the table's other cells stay as they were. */
export function setCellLines(r: BlockRecord, cell: number, lines: LineRecord[]): BlockRecord {
  const t = r.table;
  if (!t || cell < 0 || cell >= t.cells.length) return r;
  const old = t.cells[cell].lines;
  if (lines.length === old.length && lines.every((l, i) => l === old[i])) return r;
  const cells = t.cells.slice();
  cells[cell] = { ...t.cells[cell], lines };
  return withTable(r, { ...t, cells });
}

export function cellText(cell: CellRecord): string {
  return cell.lines.map((l) => l.text).join("\n");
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

/** A cell's own settings: its alignment (0 to 4, as a block's) and its shading, a colour or none. */
interface CellLook {
  align: number;
  shading: string | null;
}

/** The look a cell's attr sets ("align=" and "bg=" entries); other entries are not the look's. */
export function cellLook(attr: string): CellLook {
  let align = 0;
  let shading: string | null = null;
  for (const entry of settingsEntries(attr)) {
    if (entry.startsWith("align=")) {
      const n = Number(entry.slice(6));
      if (Number.isInteger(n) && n >= 0 && n <= 4) align = n;
    } else if (entry.startsWith("bg=") && entry.length > 3) shading = entry.slice(3);
  }
  return { align, shading };
}

/** A cell's attr with its look set: entries for what is set, the attr's other entries kept. */
export function withCellLook(attr: string, look: CellLook): string {
  const rest = settingsEntries(attr).filter((e) => !e.startsWith("align=") && !e.startsWith("bg="));
  const own = [...(look.align ? [`align=${look.align}`] : []), ...(look.shading ? [`bg=${look.shading}`] : [])];
  return [...own, ...rest].join(";");
}

/** The cell Tab (or Shift-Tab) moves to, or null past either end. */
export function nextCell(table: TableRecord, cell: number, back: boolean): number | null {
  const next = cell + (back ? -1 : 1);
  return next >= 0 && next < table.rows * table.cols ? next : null;
}
