// The writer's accessors over block records held in the page (copied selections, imports),
// numbering ordered items the way the engine does.
import { BlockKind } from "./engineLoader";
import { TAG_SEPARATOR, type BlockRecord, type LineRecord } from "./model";
import type { DocumentReader } from "./writer";

export function listNumbers(records: Pick<BlockRecord, "kind" | "indent" | "text" | "listStart">[]): number[] {
  const numbers = new Array<number>(records.length).fill(0);
  const last = new Array<number>(9).fill(0);
  records.forEach((r, i) => {
    if (r.kind === BlockKind.Paragraph && r.text === "") return;
    for (let d = r.indent + 1; d <= 8; d++) last[d] = 0;
    if (r.kind !== BlockKind.OrderedItem) {
      last[r.indent] = 0;
      return;
    }
    numbers[i] = r.listStart > 0 ? r.listStart : last[r.indent] + 1;
    last[r.indent] = numbers[i];
  });
  return numbers;
}

export function recordsReader(records: BlockRecord[]): DocumentReader {
  let numbers: number[] | null = null;
  const cellLine = (i: number, c: number, l: number): LineRecord | undefined => records[i]?.table?.cells[c]?.lines[l];
  return {
    block_count: () => records.length,
    block_kind: (i) => records[i].kind,
    block_text: (i) => records[i].text,
    block_marks_json: (i) => JSON.stringify(records[i].marks),
    block_attr: (i) => records[i].attr,
    block_indent: (i) => records[i].indent,
    block_align: (i) => records[i].align,
    block_dir: (i) => records[i].dir,
    block_id: (i) => records[i].id,
    block_tags: (i) => records[i].tags.join(TAG_SEPARATOR),
    block_list_start: (i) => records[i].listStart,
    list_number: (i) => (numbers ??= listNumbers(records))[i],
    table_rows: (i) => records[i].table?.rows ?? 0,
    table_cols: (i) => records[i].table?.cols ?? 0,
    table_cell_attr: (i, c) => records[i].table?.cells[c]?.attr ?? "",
    table_cell_line_count: (i, c) => records[i].table?.cells[c]?.lines.length ?? 0,
    table_cell_line_kind: (i, c, l) => cellLine(i, c, l)?.kind ?? BlockKind.Paragraph,
    table_cell_line_indent: (i, c, l) => cellLine(i, c, l)?.indent ?? 0,
    table_cell_line_attr: (i, c, l) => cellLine(i, c, l)?.attr ?? "",
    table_cell_line_text: (i, c, l) => cellLine(i, c, l)?.text ?? "",
    table_cell_line_tags: (i, c, l) => cellLine(i, c, l)?.tags.join(TAG_SEPARATOR) ?? "",
    table_cell_line_marks_json: (i, c, l) => JSON.stringify(cellLine(i, c, l)?.marks ?? []),
    table_cell_line_dir: (i, c, l) => cellLine(i, c, l)?.dir ?? 0,
  };
}
