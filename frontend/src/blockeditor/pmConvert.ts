// Block records to editor nodes and back.
import type { Mark as PmMark, Node as PmNode } from "prosemirror-model";
import { BlockKind } from "./engineLoader";
import { MarkKind, TAG_SEPARATOR, encodeBlock, headingLevel, line, type BlockRecord, type Mark } from "./model";
import { parseImportLine } from "./importText";
import { HEADING_KIND_BY_LEVEL, MARK_NAMES, kindOfNode, nodeNameOfKind, schema } from "./schema";

function pmMark(m: Mark): PmMark {
  const name = MARK_NAMES[m.k];
  switch (m.k) {
    case MarkKind.Bold:
      return schema.marks.bold.create({ weight: m.v });
    case MarkKind.Link:
      return schema.marks.link.create({ href: m.v });
    case MarkKind.Color:
    case MarkKind.Highlight:
    case MarkKind.FontSize:
    case MarkKind.FontFamily:
      return schema.marks[name].create({ value: m.v });
    default:
      return schema.marks[name].create();
  }
}

function inlineNodes(text: string, marks: Mark[]): PmNode[] {
  const cuts = new Set<number>([0, text.length]);
  for (const m of marks) {
    cuts.add(Math.min(text.length, m.s));
    cuts.add(Math.min(text.length, m.e));
  }
  const points = [...cuts].sort((a, b) => a - b);
  const out: PmNode[] = [];
  for (let p = 0; p + 1 < points.length; p++) {
    const [s, e] = [points[p], points[p + 1]];
    if (e <= s) continue;
    let set: readonly PmMark[] = [];
    for (const m of marks) if (m.s <= s && m.e >= e && MARK_NAMES[m.k]) set = pmMark(m).addToSet(set);
    const piece = text.slice(s, e);
    piece.split("\n").forEach((part, i) => {
      if (i > 0) out.push(schema.nodes.hard_break.create());
      if (part) out.push(schema.text(part, set));
    });
  }
  return out;
}

export function nodeOfRecord(r: BlockRecord): PmNode {
  const name = nodeNameOfKind(r.kind);
  const attrs: Record<string, unknown> = {
    id: r.id,
    indent: r.indent,
    align: r.align,
    dir: r.dir,
    attr: r.attr,
    tags: r.tags.join(TAG_SEPARATOR),
    listStart: r.listStart,
    record: r.kind === BlockKind.Table ? encodeBlock(r) : "",
  };
  if (name === "heading") attrs.level = headingLevel(r.kind);
  const type = schema.nodes[name];
  if (type.isAtom) return type.create(attrs);
  if (name === "code_block") return type.create(attrs, r.text ? schema.text(r.text) : null);
  return type.create(attrs, inlineNodes(r.text, r.marks));
}

function markOfPm(m: PmMark, s: number, e: number): Mark | null {
  const k = MARK_NAMES.indexOf(m.type.name as (typeof MARK_NAMES)[number]) as MarkKind;
  if (k < 0) return null;
  const v = k === MarkKind.Bold ? m.attrs.weight : k === MarkKind.Link ? m.attrs.href : (m.attrs.value ?? "");
  return { k, s, e, v: String(v ?? "") };
}

export function recordOfNode(node: PmNode): BlockRecord {
  if (node.type.name === "table_block" && node.attrs.record) {
    const r = parseImportLine(node.attrs.record);
    return { ...r, id: node.attrs.id, attr: r.attr };
  }
  const kind = node.type.name === "heading" ? HEADING_KIND_BY_LEVEL[node.attrs.level] : kindOfNode(node);
  let text = "";
  const marks: Mark[] = [];
  node.forEach((child) => {
    if (child.type.name === "hard_break") {
      text += "\n";
      return;
    }
    const s = text.length;
    text += child.text ?? "";
    for (const m of child.marks) {
      const mark = markOfPm(m, s, text.length);
      if (!mark) continue;
      const last = marks.find((x) => x.k === mark.k && x.v === mark.v && x.e === s);
      if (last) last.e = mark.e;
      else marks.push(mark);
    }
  });
  const a = node.attrs;
  return line(kind, text, {
    id: a.id,
    indent: a.indent,
    align: a.align,
    dir: a.dir,
    attr: a.attr,
    tags: a.tags ? String(a.tags).split(TAG_SEPARATOR) : [],
    listStart: a.listStart,
    marks,
  });
}
