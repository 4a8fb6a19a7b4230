// Recolouring the open note: the colour and highlight marks of its blocks and table cells, and the
// cells' shading, change in one step, as the stored notes' HTML is rewritten (removed highlights first, then their
// contrast, then the highlight colours, then the text colours).
import type { Mark as PmMark, Node as PmNode } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import { parseImportLine } from "./importText";
import { MarkKind, encodeBlock, type Mark } from "./model";
import {
  contrastColour,
  normaliseColour,
  recolouredCellAttr,
  REMOVE_COLOUR,
  type RecolourOptions,
} from "./storedNotes";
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
  // Tables keep their cells' marks in their record.
  tr.doc.forEach((node, pos) => {
    if (node.type.name !== "table_block" || !node.attrs.record) return;
    const record = parseImportLine(node.attrs.record);
    let any = false;
    for (const cell of record.table?.cells ?? []) {
      const attr = options.highlight ? recolouredCellAttr(cell.attr, target) : null;
      if (attr !== null) {
        cell.attr = attr;
        any = true;
      }
      for (const cellLine of cell.lines) {
        const marks = recolourLineMarks(cellLine.marks, options, target);
        if (marks) {
          cellLine.marks = marks;
          any = true;
        }
      }
    }
    if (any) tr.setNodeMarkup(pos, undefined, { ...node.attrs, record: encodeBlock(record) });
  });
  return tr.steps.length > before;
}
