// Reading import text back into records (the view keeps a table's grid in this form).
import { BlockKind } from "./engineLoader";
import { TAG_SEPARATOR, line, type BlockRecord, type CellRecord, type LineRecord, type Mark } from "./model";

const decoder = new TextDecoder();

function fromHex(hex: string): string {
  const bytes = new Uint8Array(Math.floor(hex.length / 2));
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16) || 0;
  return decoder.decode(bytes);
}

function marksOf(text: string): Mark[] {
  if (!text) return [];
  return text
    .split(",")
    .map((entry) => {
      const [k, s, e, v] = entry.split(":");
      return { k: Number(k), s: Number(s), e: Number(e), v: fromHex(v ?? "") };
    })
    .filter((m) => m.e > m.s);
}

function headOf(fields: string[]): Omit<LineRecord, "text" | "marks" | "attr"> {
  const tags = fromHex(fields[7] ?? "");
  return {
    kind: Number(fields[0]) || 0,
    indent: Number(fields[1]) || 0,
    align: Number(fields[2]) || 0,
    dir: Number(fields[4]) || 0,
    id: Number(fields[5]) || 0,
    listStart: Number(fields[6]) || 0,
    tags: tags ? tags.split(TAG_SEPARATOR) : [],
  };
}

export function parseImportLine(text: string): BlockRecord {
  const [head, marks = "", body = ""] = text.split("\t");
  const fields = head.split(":");
  const r: BlockRecord = {
    ...headOf(fields),
    attr: "",
    marks: [],
    text: body.replace(/\\(.)/g, (_m, c: string) => (c === "n" ? "\n" : c)),
  };
  r.marks = marksOf(marks);
  if (r.kind !== BlockKind.Table) {
    r.attr = fromHex(fields[3] ?? "");
    return r;
  }
  const [rows, cols, settings, cells = ""] = fromHex(fields[3] ?? "").split("*");
  r.attr = fromHex(settings ?? "");
  const cellRecords: CellRecord[] = cells.split("|").map((cell) => {
    const parts = cell.replace(/^v3:/, "").split("~");
    const lines = parts.slice(2).map((l) => {
      const [h, t = "", m = ""] = l.split("#");
      const f = h.split(":");
      return { ...headOf(f), attr: fromHex(f[3] ?? ""), text: fromHex(t), marks: marksOf(m) };
    });
    return { attr: fromHex(parts[0] ?? ""), lines: lines.length ? lines : [line(BlockKind.Paragraph)] };
  });
  r.table = { rows: Number(rows) || 1, cols: Number(cols) || 1, cells: cellRecords };
  return r;
}
