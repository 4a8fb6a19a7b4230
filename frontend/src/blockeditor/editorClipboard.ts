// The editor's clipboard: its own copies are note HTML with the block markers; anything else
// pasted is converted to note HTML first. Pasted and copied blocks get fresh ids.
import { Fragment, Slice, type Node as PmNode } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { convertForeignHtml, convertText } from "./importConvert";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { assignIds, readNoteHtml } from "./reader";
import { recordsReader } from "./recordsReader";
import { schema } from "./schema";
import { writeNoteHtml } from "./writer";
import { isUndrawn } from "./engineSync";
import { isListKind, type BlockRecord, type TableRecord } from "./model";
import { BlockKind } from "./engineLoader";
import { splitAttr } from "./markerStyle";
import { orderedMarkerText, parseOrderedStyle } from "./listMarkers";

// A table as plain text, as spreadsheets read it: a line for each row, its cells apart by tabs,
// the lines of a cell joined by spaces.
function tableText(table: TableRecord): string {
  const rows: string[] = [];
  for (let row = 0; row < table.rows; row++) {
    const cells = table.cells.slice(row * table.cols, (row + 1) * table.cols);
    rows.push(cells.map((cell) => cell.lines.map((l) => l.text.replace(/[\t\n]/g, " ")).join(" ")).join("\t"));
  }
  return rows.join("\n");
}

// The copy as plain text: a line for each block, list items with their markers ("•", "1.", "☐")
// and indented by level, as the note shows them; tables row by row. Fixed spaces are plain ones:
// the web view hands over HTML pasted from other programs with fixed spaces beside each bold or
// italic word, which a note keeps.
export function plainText(records: BlockRecord[]): string {
  return linesText(records).replace(/\u00a0/g, " ");
}

function linesText(records: BlockRecord[]): string {
  const numbers: number[] = [];
  return records
    .map((r) => {
      numbers.length = Math.min(numbers.length, r.indent + 1);
      if (r.kind !== BlockKind.OrderedItem) numbers.length = Math.min(numbers.length, r.indent);
      const { base } = splitAttr(r.attr);
      let marker = "";
      if (r.kind === BlockKind.OrderedItem) {
        numbers[r.indent] = numbers[r.indent] ? numbers[r.indent] + 1 : r.listStart || 1;
        marker = `${orderedMarkerText(numbers[r.indent], r.indent, parseOrderedStyle(base))} `;
      } else if (r.kind === BlockKind.BulletItem) marker = "• ";
      else if (r.kind === BlockKind.TaskItem) marker = base === "1" ? "☑ " : "☐ ";
      if (r.table) return tableText(r.table);
      return (isListKind(r.kind) ? "  ".repeat(r.indent) : "") + marker + r.text;
    })
    .join("\n");
}

function slugOf(blocks: PmNode[]): Slice {
  return new Slice(Fragment.from(blocks), 0, 0);
}

/**
 * What is pasted as note HTML: our own copies (`own`, or marked as ours) are note HTML already,
 * anything else is converted.
 */
export function pastedNoteHtml(html: string, text: string, own = false): string {
  return html ? (own || html.includes("data-pemro-") ? html : convertForeignHtml(html)) : convertText(text);
}

/** The pasted `blocks` (of HTML when `html`, else of text) as they go in place of the selection. */
export function pastedSlice(blocks: PmNode[], html: boolean): Slice {
  // Plain text continues the line at the caret, as typing it would: its first line joins the text
  // before the caret and its last the text after; HTML, which says where its blocks are, goes in as
  // lines of their own.
  const paragraph = (block: PmNode | undefined) => block?.type === schema.nodes.paragraph;
  return !html && paragraph(blocks[0]) && paragraph(blocks.at(-1))
    ? new Slice(Fragment.from(blocks), 1, 1)
    : slugOf(blocks);
}

/** Pasted note HTML (of HTML when `html`, else of text) in place of the selection. */
export function pasteNoteHtml(v: EditorView, noteHtml: string, html: boolean): void {
  const records = readNoteHtml(noteHtml);
  for (const r of records) r.id = 0;
  const slice = pastedSlice(records.map(nodeOfRecord), html);
  // Lines of their own pasted at the start of a line go in before it, the caret staying there,
  // rather than splitting an empty line off its start.
  const { $from, empty } = v.state.selection;
  const before = empty && slice.openStart === 0 && $from.depth === 1 && $from.parentOffset === 0;
  const tr = before && $from.parent.content.size > 0 ? v.state.tr.insert($from.before(), slice.content) : null;
  v.dispatch((tr ?? v.state.tr.replaceSelection(slice)).scrollIntoView());
}

// Pasted HTML, else text, in place of the selection.
export function pasteInto(v: EditorView, html: string, text: string): boolean {
  if (!html && !text) return false;
  pasteNoteHtml(v, pastedNoteHtml(html, text), !!html);
  return true;
}

/**
 * Copies (or cuts) the selection; `undrawn` gives the blocks a box of blocks not drawn stands for,
 * which the selection holds whole.
 */
export function copySelection(
  v: EditorView,
  event: ClipboardEvent,
  cut: boolean,
  undrawn: (box: PmNode) => BlockRecord[] = () => [],
): boolean {
  if (!event.clipboardData || v.state.selection.empty) return false;
  const slice = v.state.selection.content();
  const records: ReturnType<typeof readNoteHtml> = [];
  slice.content.forEach((node) => {
    if (isUndrawn(node)) records.push(...undrawn(node).map((r) => ({ ...r, id: 0 })));
    else if (node.isBlock) records.push({ ...recordOfNode(node), id: 0 });
    else records.push(recordOfNode(schema.nodes.paragraph.create(null, node)));
  });
  if (records.length === 0) return false;
  assignIds(records);
  for (const r of records) r.id = 0;
  event.clipboardData.setData("text/html", writeNoteHtml(recordsReader(records)));
  event.clipboardData.setData("text/plain", plainText(records));
  event.preventDefault();
  if (cut) v.dispatch(v.state.tr.deleteSelection().scrollIntoView());
  return true;
}
