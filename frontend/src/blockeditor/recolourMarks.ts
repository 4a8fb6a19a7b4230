// Recolouring the open note: the colour and highlight marks of its blocks and table cells, and the
// cells' shading, change in one step, as the stored notes' HTML is rewritten (removed highlights first, then their
// contrast, then the highlight colours, then the text colours). The theme switch recolours run by
// run instead, each text colour judged against what the run is drawn on.
import type { Mark as PmMark, Node as PmNode } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import { parseImportLine } from "./importText";
import { MarkKind, encodeBlock, type LineRecord, type Mark } from "./model";
import {
  contrastColour,
  normaliseColour,
  recolouredCellAttr,
  REMOVE_COLOUR,
  type RecolourOptions,
  type RunRecolouring,
} from "./storedNotes";
import { cellLook } from "./tableEdit";
import { schema } from "./schema";

type Target = (colour: string) => string | undefined;

function targetOf(mapping: Record<string, string>): Target {
  const map = new Map<string, string>();
  for (const [from, to] of Object.entries(mapping)) {
    const key = normaliseColour(from);
    if (key) map.set(key, to);
  }
  return (colour) => {
    const key = normaliseColour(colour);
    return key ? map.get(key) : undefined;
  };
}

/** Every run of text carrying a mark of `type`, with its position in `doc`. */
function runs(doc: PmNode, type: string): { from: number; to: number; mark: PmMark }[] {
  const found: { from: number; to: number; mark: PmMark }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const mark = node.marks.find((m) => m.type.name === type);
    if (mark) found.push({ from: pos, to: pos + node.nodeSize, mark });
    return false;
  });
  return found;
}

/** The marks of one table cell line recoloured, or null when none changed. */
function recolourLineMarks(
  marks: Mark[],
  options: RecolourOptions,
  target: Target = targetOf(options.mapping),
): Mark[] | null {
  let out = marks.map((m) => ({ ...m }));
  let changed = false;
  if (options.highlight) {
    const contrast: Mark[] = [];
    out = out.filter((m) => {
      if (m.k !== MarkKind.Highlight) return true;
      const next = target(m.v);
      if (!next) return true;
      changed = true;
      if (next === REMOVE_COLOUR) return false;
      m.v = next;
      if (options.autoContrast) contrast.push({ k: MarkKind.Color, s: m.s, e: m.e, v: contrastColour(next) });
      return true;
    });
    for (const c of contrast) {
      // The contrast colour replaces any text colour over the highlighted range.
      out = out.flatMap((m) =>
        m.k !== MarkKind.Color || m.e <= c.s || m.s >= c.e
          ? [m]
          : [
              { ...m, e: c.s },
              { ...m, s: c.e },
            ].filter((part) => part.e > part.s),
      );
      out.push(c);
    }
  }
  if (options.text) {
    out = out.filter((m) => {
      if (m.k !== MarkKind.Color) return true;
      const next = target(m.v);
      if (!next) return true;
      changed = true;
      if (next === REMOVE_COLOUR) return false;
      m.v = next;
      return true;
    });
  }
  return changed ? out : null;
}

/** Adds the recolouring to `tr`; answers whether anything changed. */
export function recolourMarks(tr: Transaction, options: RecolourOptions): boolean {
  const target = targetOf(options.mapping);
  const { color, highlight } = schema.marks;
  const before = tr.steps.length;
  if (options.highlight) {
    for (const { from, to, mark } of runs(tr.doc, "highlight")) {
      const next = target(mark.attrs.value);
      if (!next) continue;
      if (next === REMOVE_COLOUR) {
        tr.removeMark(from, to, highlight);
        continue;
      }
      tr.addMark(from, to, highlight.create({ value: next }));
      if (options.autoContrast) tr.addMark(from, to, color.create({ value: contrastColour(next) }));
    }
  }
  if (options.text) {
    for (const { from, to, mark } of runs(tr.doc, "color")) {
      const next = target(mark.attrs.value);
      if (!next) continue;
      if (next === REMOVE_COLOUR) tr.removeMark(from, to, color);
      else tr.addMark(from, to, color.create({ value: next }));
    }
  }
  recolourCells(
    tr,
    (attr) => (options.highlight ? recolouredCellAttr(attr, target) : null),
    (cellLine) => recolourLineMarks(cellLine.marks, options, target),
  );
  return tr.steps.length > before;
}

/**
 * Adds to `tr` the recolouring of every table cell, which tables keep in their record: its
 * settings by `attrOf` and each line's marks by `marksOf` (given the cell's settings as they were);
 * either answers null when it changes nothing.
 */
function recolourCells(
  tr: Transaction,
  attrOf: (attr: string) => string | null,
  marksOf: (line: LineRecord, cellAttr: string) => Mark[] | null,
): void {
  tr.doc.forEach((node, pos) => {
    if (node.type.name !== "table_block" || !node.attrs.record) return;
    const record = parseImportLine(node.attrs.record);
    let any = false;
    for (const cell of record.table?.cells ?? []) {
      const was = cell.attr;
      const attr = attrOf(was);
      if (attr !== null) {
        cell.attr = attr;
        any = true;
      }
      for (const cellLine of cell.lines) {
        const marks = marksOf(cellLine, was);
        if (marks) {
          cellLine.marks = marks;
          any = true;
        }
      }
    }
    if (any) tr.setNodeMarkup(pos, undefined, { ...node.attrs, record: encodeBlock(record) });
  });
}

/**
 * A table cell line's marks with each run recoloured by what it is drawn on (its highlight, else
 * `shading`), or null when none changed.
 */
function recolourLineRuns(
  line: { text: string; marks: Mark[] },
  shading: string | null,
  runs: RunRecolouring,
): Mark[] | null {
  const coloured = (m: Mark) => m.k === MarkKind.Color || m.k === MarkKind.Highlight;
  let changed = false;
  const kept = line.marks.filter((m) => !coloured(m)).map((m) => ({ ...m }));
  const highlights = line.marks.filter((m) => m.k === MarkKind.Highlight);
  const inks = line.marks.filter((m) => m.k === MarkKind.Color);
  const points = [...new Set([0, line.text.length, ...highlights.concat(inks).flatMap((m) => [m.s, m.e])])]
    .filter((p) => p >= 0 && p <= line.text.length)
    .sort((a, b) => a - b);
  const newInks: Mark[] = [];
  for (let i = 0; i + 1 < points.length; i++) {
    const [s, e] = [points[i], points[i + 1]];
    // The first mark of a kind over a piece is the one drawn.
    const over = (m: Mark) => m.s <= s && m.e >= e;
    const ink = inks.find(over)?.v ?? null;
    const next = runs.ink(ink, highlights.find(over)?.v ?? shading);
    if (next !== ink) changed = true;
    if (next === null) continue;
    const last = newInks[newInks.length - 1];
    if (last && last.e === s && last.v === next) last.e = e;
    else newInks.push({ k: MarkKind.Color, s, e, v: next });
  }
  const newHighlights = highlights.map((m) => {
    const to = runs.ground(m.v);
    if (!to) return { ...m };
    changed = true;
    return { ...m, v: to };
  });
  return changed ? [...kept, ...newHighlights, ...newInks] : null;
}

/** Adds to `tr` the recolouring of every run by what it is drawn on; answers whether anything changed. */
export function recolourRuns(tr: Transaction, runs: RunRecolouring): boolean {
  const { color, highlight } = schema.marks;
  const before = tr.steps.length;
  const changes: { from: number; to: number; ground: string | null; ink: string | null; was: string | null }[] = [];
  tr.doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const lit = node.marks.find((m) => m.type === highlight)?.attrs.value ?? null;
    const was = node.marks.find((m) => m.type === color)?.attrs.value ?? null;
    changes.push({
      from: pos,
      to: pos + node.nodeSize,
      ground: lit === null ? null : runs.ground(lit),
      ink: runs.ink(was, lit),
      was,
    });
    return false;
  });
  // Marks change no positions, so the runs found stay where they were.
  for (const { from, to, ground, ink, was } of changes) {
    if (ground) tr.addMark(from, to, highlight.create({ value: ground }));
    if (ink === was) continue;
    if (ink === null) tr.removeMark(from, to, color);
    else tr.addMark(from, to, color.create({ value: ink }));
  }
  recolourCells(
    tr,
    (attr) => recolouredCellAttr(attr, (colour) => runs.ground(colour) ?? undefined),
    (cellLine, attr) => recolourLineRuns(cellLine, cellLook(attr).shading, runs),
  );
  return tr.steps.length > before;
}
