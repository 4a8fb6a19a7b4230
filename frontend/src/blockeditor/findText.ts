// Find and replace over every text of a note as the editor holds it: the text of its blocks, the
// cells of its tables and the titles and steps of its Tasks blocks. Replacing builds one
// transaction, so the whole change is one undo step and file and screen stay the same.
import type { Node as PmNode } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import { findMatches, type Match } from "./findMatches";
import { encodeBlock } from "./model";
import { parseImportLine } from "./importText";
import { parseTasksData, type FormatMark } from "./tasksData";

/** A found text: its top-level block, the field inside that block ("" for the block's own text) and its UTF-16 range. */
export interface TextMatch {
  block: number;
  field: string;
  start: number;
  end: number;
}

interface Field {
  block: number;
  pos: number;
  field: string;
  text: string;
}

/** A text block's text with each line break as "\n", so an offset is also a position inside the block. */
function inlineText(node: PmNode): string {
  let text = "";
  node.forEach((child) => (text += child.isText ? (child.text ?? "") : "\n"));
  return text;
}

function blockFields(node: PmNode, block: number, pos: number): Field[] {
  const at = (field: string, text: string): Field => ({ block, pos, field, text });
  if (node.isTextblock) return [at("", inlineText(node))];
  if (node.type.name === "table_block") {
    const table = parseImportLine(node.attrs.record).table;
    return (table?.cells ?? []).flatMap((cell, c) => cell.lines.map((l, i) => at(`cell:${c}:${i}`, l.text)));
  }
  if (node.type.name === "tasks_block") {
    const data = parseTasksData(node.attrs.attr);
    return [
      at("title", data.title),
      ...data.tasks.flatMap((task, t) => [
        at(`task:${t}`, task.title),
        ...task.steps.map((step, s) => at(`step:${t}:${s}`, step.text)),
      ]),
    ];
  }
  return [];
}

function fieldsOf(doc: PmNode): Field[] {
  const fields: Field[] = [];
  doc.forEach((node, pos, block) => fields.push(...blockFields(node, block, pos)));
  return fields;
}

export function findText(doc: PmNode, query: string, matchCase: boolean): TextMatch[] {
  return findInFields(fieldsOf(doc), query, matchCase);
}

/**
 * Finds over `count` blocks given one at a time, as a text block's text (read without making its
 * node) or as the block's node: a note held by the engine, most of it never drawn.
 */
export function findInBlocks(
  count: number,
  block: (index: number) => PmNode | string,
  query: string,
  matchCase: boolean,
): TextMatch[] {
  const fields: Field[] = [];
  for (let i = 0; i < count; i++) {
    const got = block(i);
    if (typeof got === "string") fields.push({ block: i, pos: 0, field: "", text: got });
    else fields.push(...blockFields(got, i, 0));
  }
  return findInFields(fields, query, matchCase);
}

function findInFields(fields: Field[], query: string, matchCase: boolean): TextMatch[] {
  return findMatches(
    fields.map((f) => f.text),
    query,
    matchCase,
  ).map((m) => ({
    block: fields[m.run].block,
    field: fields[m.run].field,
    start: m.start,
    end: m.end,
  }));
}

/** Where an offset of the old text lands after `ranges` (sorted, not overlapping) became `replacement`. */
function mapOffset(offset: number, ranges: Match[], replacement: string): number {
  let shift = 0;
  for (const r of ranges) {
    if (offset <= r.start) break;
    if (offset < r.end) return r.start + shift + Math.min(offset - r.start, replacement.length);
    shift += replacement.length - (r.end - r.start);
  }
  return offset + shift;
}

function replaced(text: string, ranges: Match[], replacement: string): string {
  let out = "";
  let at = 0;
  for (const r of ranges) {
    out += text.slice(at, r.start) + replacement;
    at = r.end;
  }
  return out + text.slice(at);
}

/** Marks laid over a text keep covering the same words after a replacement; emptied marks go. */
function remapMarks<M extends { s: number; e: number }>(
  marks: M[] | undefined,
  ranges: Match[],
  replacement: string,
): M[] | undefined {
  return marks
    ?.map((m) => ({ ...m, s: mapOffset(m.s, ranges, replacement), e: mapOffset(m.e, ranges, replacement) }))
    .filter((m) => m.e > m.s);
}

function rangesByField(matches: TextMatch[]): Map<string, Match[]> {
  const byField = new Map<string, Match[]>();
  for (const m of matches) {
    const list = byField.get(m.field) ?? [];
    list.push({ run: 0, start: m.start, end: m.end });
    byField.set(m.field, list);
  }
  for (const list of byField.values()) list.sort((a, b) => a.start - b.start);
  return byField;
}

/** The attrs of an atom block with its fields' ranges replaced, or null when nothing applies. */
function replacedAtom(
  node: PmNode,
  byField: Map<string, Match[]>,
  replacement: string,
): Record<string, unknown> | null {
  const edit = <T extends { marks?: FormatMark[] } | undefined>(
    text: string,
    field: string,
    format: T,
  ): [string, T] => {
    const ranges = byField.get(field);
    if (!ranges) return [text, format];
    const marks = remapMarks(format?.marks, ranges, replacement);
    return [replaced(text, ranges, replacement), (format ? { ...format, marks } : format) as T];
  };
  if (node.type.name === "table_block") {
    const record = parseImportLine(node.attrs.record);
    const table = record.table;
    if (!table) return null;
    const cells = table.cells.map((cell, c) => ({
      ...cell,
      lines: cell.lines.map((l, i) => {
        const ranges = byField.get(`cell:${c}:${i}`);
        return ranges
          ? { ...l, text: replaced(l.text, ranges, replacement), marks: remapMarks(l.marks, ranges, replacement) ?? [] }
          : l;
      }),
    }));
    return { record: encodeBlock({ ...record, table: { ...table, cells } }) };
  }
  if (node.type.name === "tasks_block") {
    const data = parseTasksData(node.attrs.attr);
    [data.title, data.titleFormat] = edit(data.title, "title", data.titleFormat);
    data.tasks.forEach((task, t) => {
      [task.title, task.titleFormat] = edit(task.title, `task:${t}`, task.titleFormat);
      task.steps.forEach((step, s) => ([step.text, step.format] = edit(step.text, `step:${t}:${s}`, step.format)));
    });
    return { attr: JSON.stringify(data) };
  }
  return null;
}

/** Replaces `matches` (from findText on tr's document) with `replacement` in `tr`; answers how many it replaced. */
export function replaceText(tr: Transaction, matches: TextMatch[], replacement: string): number {
  const byBlock = new Map<number, TextMatch[]>();
  for (const m of matches) byBlock.set(m.block, [...(byBlock.get(m.block) ?? []), m]);
  const positions: number[] = [];
  tr.doc.forEach((_node, pos) => positions.push(pos));
  let count = 0;
  // From the last block back, so the positions of the earlier ones stay valid.
  for (const block of [...byBlock.keys()].sort((a, b) => b - a)) {
    const pos = positions[block];
    const node = pos === undefined ? null : tr.doc.nodeAt(pos);
    if (!node) continue;
    const found = byBlock.get(block) ?? [];
    if (node.isTextblock) {
      for (const m of [...found].sort((a, b) => b.start - a.start)) {
        if (m.field !== "" || m.end > node.content.size) continue;
        tr.insertText(replacement, pos + 1 + m.start, pos + 1 + m.end);
        count++;
      }
      continue;
    }
    const attrs = replacedAtom(node, rangesByField(found), replacement);
    if (!attrs) continue;
    tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs });
    count += found.length;
  }
  return count;
}
