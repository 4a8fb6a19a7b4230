// The note HTML writer: one pass over the document's accessors, appending to one text.
import { BLOCK_FIELDS, BlockKind, MARK_FIELDS, type BlocksRead, type WrittenHtml } from "./engineLoader";
import { cleanCalloutEmoji } from "./calloutEmoji";
import { normaliseLanguage } from "./codeLanguages";
import { fontFamilyValue } from "./fonts";
import { escapeAttr, escapeText, quoteOnly } from "./html";
import { allowedLink } from "./linkSchemes";
import { markerType, parseOrderedStyle, type MarkerType } from "./listMarkers";
import { parseImageData, parseVideoData, type VideoData } from "./mediaData";
import { NO_STYLE, reducedStyle, settingsList, splitAttr, type MarkerStyle } from "./markerStyle";
import { MarkKind, TAG_SEPARATOR, headingLevel, parseMarks, type Mark } from "./model";
import { normaliseTags } from "./tags";
import { parseTasksData, type TasksData } from "./tasksData";
import { letters } from "./listMarkers";

/** What the writer reads of a document: the engine's accessors. */
export interface DocumentReader {
  block_count(): number;
  block_kind(i: number): BlockKind;
  block_text(i: number): string;
  block_marks_json(i: number, start?: number, end?: number): string;
  block_mark_count?(i: number): number;
  block_attr(i: number): string;
  block_indent(i: number): number;
  block_align(i: number): number;
  block_dir(i: number): number;
  block_id(i: number): number;
  block_tags(i: number): string;
  block_list_start(i: number): number;
  list_number(i: number): number;
  table_rows(i: number): number;
  table_cols(i: number): number;
  table_cell_attr(i: number, c: number): string;
  table_cell_line_count(i: number, c: number): number;
  table_cell_line_kind(i: number, c: number, l: number): BlockKind;
  table_cell_line_indent(i: number, c: number, l: number): number;
  table_cell_line_attr(i: number, c: number, l: number): string;
  table_cell_line_text(i: number, c: number, l: number): string;
  table_cell_line_tags(i: number, c: number, l: number): string;
  table_cell_line_marks_json(i: number, c: number, l: number): string;
  table_cell_line_dir(i: number, c: number, l: number): number;
  /** Every top-level block at once, when the document can give them so (see BlockDocument). */
  read_blocks?(): BlocksRead | null;
  /** The fields of block `i` the writer reads of every block, in one call (see blocksReader). */
  read_block?(i: number, into: BlockFields): void;
  /** The HTML of the blocks the document writes itself, with holes for the rest (see BlockDocument). */
  write_html?(): WrittenHtml;
}

/** What the writer reads of every top-level block, read once a block. */
interface BlockFields {
  kind: BlockKind;
  indent: number;
  align: number;
  dir: number;
  id: number;
  text: string;
  /** True when the text holds nothing that is written otherwise (see pieceHtml). */
  plain: boolean;
  attr: string;
  tags: string;
  /** The first `markCount` of these are the block's marks (the rest are left from other blocks). */
  marks: Mark[];
  markCount: number;
}

function readBlock(doc: DocumentReader, i: number, into: BlockFields): void {
  into.kind = doc.block_kind(i);
  into.indent = doc.block_indent(i);
  into.align = doc.block_align(i);
  into.dir = doc.block_dir(i);
  into.id = doc.block_id(i);
  into.text = doc.block_text(i);
  into.plain = !SPECIAL.test(into.text);
  into.attr = doc.block_attr(i);
  into.tags = doc.block_tags(i);
  into.marks = doc.block_mark_count && doc.block_mark_count(i) === 0 ? NO_MARKS : parseMarks(doc.block_marks_json(i));
  into.markCount = into.marks.length;
}

const NO_MARKS: Mark[] = [];
// What a piece of text may hold that is not written as it is.
const SPECIAL = /[&<>"\n]/;
const SPECIALS = /[&<>"\n]/g;

// The top-level accessors answered from one read of every block: a call into the engine for each
// field of each block cost more than writing the note. Tables are still read cell by cell.
function blocksReader(doc: DocumentReader, { fields, marks, texts }: BlocksRead): DocumentReader {
  const count = fields.length / BLOCK_FIELDS;
  // Where each block's texts start, and its first mark.
  const starts = new Float64Array(count + 1);
  const firstMarks = new Float64Array(count + 1);
  for (let i = 0, f = 0, m = 0; i < count; i++, f += BLOCK_FIELDS) {
    let length = fields[f + 7] + fields[f + 8] + fields[f + 9];
    for (let k = fields[f + 10]; k > 0; k--, m += MARK_FIELDS) length += marks[m + 3];
    starts[i + 1] = starts[i] + length;
    firstMarks[i + 1] = m;
  }
  const field = (i: number, n: number) => fields[i * BLOCK_FIELDS + n];
  // The n-th of a block's texts: 0 text, 1 attr, 2 tags.
  const text = (i: number, n: number) => {
    let from = starts[i];
    for (let k = 0; k < n; k++) from += field(i, 7 + k);
    const length = field(i, 7 + n);
    return length === 0 ? "" : texts.slice(from, from + length);
  };
  // Where the texts hold what is not written as it is, found in one pass instead of text by text.
  const specials: number[] = [];
  for (const match of texts.matchAll(SPECIALS)) specials.push(match.index);
  const readBlock = (i: number, into: BlockFields) => {
    const f = i * BLOCK_FIELDS;
    into.kind = fields[f];
    into.indent = fields[f + 1];
    into.align = fields[f + 2];
    into.dir = fields[f + 3];
    into.id = fields[f + 4];
    let from = starts[i];
    let to = from + fields[f + 7];
    into.text = from === to ? "" : texts.slice(from, to);
    // The first of them at or after the text's start, by halving.
    let low = 0;
    let high = specials.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (specials[middle] < from) low = middle + 1;
      else high = middle;
    }
    into.plain = low === specials.length || specials[low] >= to;
    from = to;
    to += fields[f + 8];
    into.attr = from === to ? "" : texts.slice(from, to);
    from = to;
    to += fields[f + 9];
    into.tags = from === to ? "" : texts.slice(from, to);
    // The marks go into the same records block after block.
    const list = into.marks === NO_MARKS ? (into.marks = []) : into.marks;
    let n = 0;
    for (let m = firstMarks[i], end = firstMarks[i + 1]; m < end; m += MARK_FIELDS, n++) {
      from = to;
      to += marks[m + 3];
      const value = from === to ? "" : texts.slice(from, to);
      if (n === list.length) list.push({ k: marks[m], s: marks[m + 1], e: marks[m + 2], v: value });
      else {
        const mark = list[n];
        mark.k = marks[m];
        mark.s = marks[m + 1];
        mark.e = marks[m + 2];
        mark.v = value;
      }
    }
    into.markCount = n;
  };
  return {
    block_count: () => count,
    block_kind: (i) => field(i, 0),
    block_indent: (i) => field(i, 1),
    block_align: (i) => field(i, 2),
    block_dir: (i) => field(i, 3),
    block_id: (i) => field(i, 4),
    block_list_start: (i) => field(i, 5),
    list_number: (i) => field(i, 6),
    block_text: (i) => text(i, 0),
    block_attr: (i) => text(i, 1),
    block_tags: (i) => text(i, 2),
    read_block: readBlock,
    block_marks_json: (i) => doc.block_marks_json(i),
    table_rows: (i) => doc.table_rows(i),
    table_cols: (i) => doc.table_cols(i),
    table_cell_attr: (i, c) => doc.table_cell_attr(i, c),
    table_cell_line_count: (i, c) => doc.table_cell_line_count(i, c),
    table_cell_line_kind: (i, c, l) => doc.table_cell_line_kind(i, c, l),
    table_cell_line_indent: (i, c, l) => doc.table_cell_line_indent(i, c, l),
    table_cell_line_attr: (i, c, l) => doc.table_cell_line_attr(i, c, l),
    table_cell_line_text: (i, c, l) => doc.table_cell_line_text(i, c, l),
    table_cell_line_tags: (i, c, l) => doc.table_cell_line_tags(i, c, l),
    table_cell_line_marks_json: (i, c, l) => doc.table_cell_line_marks_json(i, c, l),
    table_cell_line_dir: (i, c, l) => doc.table_cell_line_dir(i, c, l),
  };
}

const ALIGN = ["", "left", "center", "right", "justify"];
const DIR = ["", "ltr", "rtl"];

function splitTags(text: string): string[] {
  return text === "" ? [] : text.split(TAG_SEPARATOR);
}

function commonAttrs(id: number, tags: string, indent: number, align: number, dir: number, indentName: string): string {
  let out = id > 0 ? ` data-pemro-block-id="${id}"` : "";
  if (tags === "" && indent === 0 && align === 0 && dir === 0) return out;
  if (tags !== "") {
    const list = normaliseTags(splitTags(tags));
    if (list.length) out += ` data-pemro-tags="${escapeAttr(list.join(","))}"`;
  }
  if (indent > 0) out += ` ${indentName}="${indent}"`;
  if (align >= 1 && align <= 4) out += ` style="text-align:${ALIGN[align]}"`;
  if (dir === 1 || dir === 2) out += ` dir="${DIR[dir]}"`;
  return out;
}

function markerAttrs(style: MarkerStyle, escape: (s: string) => string = escapeAttr): string {
  if (style === NO_STYLE) return "";
  let out = "";
  if (style.c !== undefined) out += ` data-pemro-marker-color="${escape(style.c)}"`;
  const rest = settingsList({ ...style, c: undefined });
  if (rest) out += ` data-pemro-marker-style="${escape(rest)}"`;
  return out;
}

/** A bold value as a weight: three digits 100–900, "normal" 400, "bold"/"bolder" 700, else 700. */
export function boldWeight(value: string): number {
  if (/^[1-9]00$/.test(value)) return Number(value);
  if (value === "normal") return 400;
  return 700;
}

// The value of each kind of mark over a piece of text, by kind (undefined where none).
type Covering = (string | undefined)[];
const MARK_KINDS = 10;

function wrap(piece: string, covering: Covering): string {
  let html = piece;
  if (covering[MarkKind.Code] !== undefined) html = `<code>${html}</code>`;
  if (covering[MarkKind.Strike] !== undefined) html = `<s>${html}</s>`;
  if (covering[MarkKind.Underline] !== undefined) html = `<u>${html}</u>`;
  if (covering[MarkKind.Italic] !== undefined) html = `<em>${html}</em>`;
  const bold = covering[MarkKind.Bold];
  if (bold !== undefined) {
    if (bold === "") {
      html = `<strong>${html}</strong>`;
    } else {
      const weight = boldWeight(bold);
      const tag = weight >= 600 ? "strong" : "span";
      html = `<${tag} style="font-weight:${weight}">${html}</${tag}>`;
    }
  }
  let style = "";
  const color = covering[MarkKind.Color];
  const highlight = covering[MarkKind.Highlight];
  const size = covering[MarkKind.FontSize];
  const font = covering[MarkKind.FontFamily];
  if (color !== undefined) style = `color:${color}`;
  if (highlight !== undefined) style += `${style && ";"}background-color:${highlight}`;
  if (size !== undefined) style += `${style && ";"}font-size:${size}`;
  if (font !== undefined) style += `${style && ";"}font-family:${fontFamilyValue(font)}`;
  if (style) html = `<span style="${escapeAttr(style)}">${html}</span>`;
  const link = covering[MarkKind.Link];
  if (link !== undefined && allowedLink(link)) html = `<a href="${escapeAttr(link)}">${html}</a>`;
  return html;
}

function pieceHtml(text: string): string {
  if (!SPECIAL.test(text)) return text;
  const escaped = escapeText(text);
  return escaped.includes("\n") ? escaped.replace(/\n/g, '<br data-pemro-soft-break="true">') : escaped;
}

/** Adds a boundary strictly inside a text of `length` to the `count` sorted `points`; the new count. */
function addPoint(points: number[], p: number, count: number, length: number): number {
  if (p <= 0 || p >= length) return count;
  let at = count;
  // By insertion: a block has few marks.
  while (at > 0 && points[at - 1] > p) {
    points[at] = points[at - 1];
    at--;
  }
  points[at] = p;
  return count + 1;
}

// Scratch lists of inlineHtml, kept from one text to the next.
const points: number[] = [];
const covering: Covering = new Array<string | undefined>(MARK_KINDS);

/**
 * The inline content of a text with the first `n` of `marks`; `plain` when the text holds nothing
 * to escape.
 */
function inlineHtml(text: string, marks: Mark[], n = marks.length, plain = false): string {
  if (n === 0) return plain ? text : pieceHtml(text);
  const length = text.length;
  let count = 0;
  for (let j = 0; j < n; j++) {
    count = addPoint(points, marks[j].s, count, length);
    count = addPoint(points, marks[j].e, count, length);
  }
  let out = "";
  let start = 0;
  for (let p = 0; p <= count; p++) {
    const end = p < count ? points[p] : length;
    if (end === start) continue;
    for (let k = 0; k < MARK_KINDS; k++) covering[k] = undefined;
    // The first mark of a kind over the piece is the one written.
    for (let j = 0; j < n; j++) {
      const m = marks[j];
      if (m.s <= start && m.e >= end && m.k >= 0 && m.k < MARK_KINDS && covering[m.k] === undefined)
        covering[m.k] = m.v;
    }
    const piece = text.slice(start, end);
    out += wrap(plain ? piece : pieceHtml(piece), covering);
    start = end;
  }
  return out;
}

/** A block's inline content; most blocks are plain text without marks, written as it is. */
function blockContent(block: BlockFields): string {
  return block.markCount === 0 && block.plain
    ? block.text
    : inlineHtml(block.text, block.marks, block.markCount, block.plain);
}

/** The marker style a paragraph keeps of its attr; most paragraphs have none. */
function paragraphMarker(attr: string): string {
  return attr === "" ? "" : markerAttrs(reducedStyle(attrParts(attr).style));
}

function round(n: number): number {
  return Math.round(n);
}

function imageHtml(attr: string, blockText: string, common: string): string {
  const data = parseImageData(attr);
  if (!data.src) return "";
  const parts = [`src="${escapeAttr(data.src)}"`, `alt="${escapeAttr(data.alt ?? blockText)}"`];
  if (data.displayWidth !== undefined) parts.push(`width="${round(data.displayWidth)}"`);
  if (data.displayHeight !== undefined) parts.push(`height="${round(data.displayHeight)}"`);
  if (data.intrinsicWidth !== undefined) parts.push(`data-iw="${round(data.intrinsicWidth)}"`);
  if (data.intrinsicHeight !== undefined) parts.push(`data-ih="${round(data.intrinsicHeight)}"`);
  if (data.fileSize !== undefined) parts.push(`data-file-size="${round(data.fileSize)}"`);
  if (data.caption !== undefined) parts.push(`data-caption="${escapeAttr(data.caption)}"`);
  return `<p${common}><img ${parts.join(" ")}></p>`;
}

function videoAttrs(video: VideoData, escape: (s: string) => string): string {
  let out = ` data-pemro-video-placeholder="true" data-pemro-video-provider="${video.provider}"`;
  out += ` data-pemro-video-id="${escape(video.videoId)}"`;
  if (video.url !== undefined) out += ` data-pemro-video-url="${escape(video.url)}"`;
  if (video.displayWidth !== undefined) out += ` data-pemro-video-width="${round(video.displayWidth)}"`;
  if (video.displayHeight !== undefined) out += ` data-pemro-video-height="${round(video.displayHeight)}"`;
  if (video.aspectRatio !== undefined) out += ` data-pemro-video-ratio="${video.aspectRatio}"`;
  if (video.caption !== undefined) out += ` data-pemro-video-caption="${escape(video.caption)}"`;
  return out;
}

// ---- Tasks ----

function tasksHtml(data: TasksData, common: string): string {
  let out = `<div${common} data-pemro-tasks="${escapeAttr(JSON.stringify(data))}">`;
  if (data.title.trim() !== "") out += `<h3>${escapeText(data.title)}</h3>`;
  out += '<ul data-type="taskList">';
  for (const task of data.tasks) {
    out += `<li data-type="taskItem" data-checked="${task.done}"><p>${task.title ? escapeText(task.title) : "<br>"}</p>`;
    for (const line of task.description.split("\n")) {
      if (line.trim() !== "") out += `<p data-pemro-task-description="">${escapeText(line)}</p>`;
    }
    if (task.steps.length) {
      out += '<ul data-type="taskList">';
      for (const step of task.steps) {
        out += `<li data-type="taskItem" data-checked="${step.done}"><p>${step.text ? escapeText(step.text) : "<br>"}</p></li>`;
      }
      out += "</ul>";
    }
    out += "</li>";
  }
  return out + "</ul></div>";
}

// ---- Tables ----

type ListType = { tag: "ul" | "ol"; task: boolean; marker?: MarkerType };

// The types of list, shared: nothing changes them.
const BULLET_LIST: ListType = { tag: "ul", task: false };
const TASK_LIST: ListType = { tag: "ul", task: true };
const ORDERED_LISTS: Record<MarkerType, ListType> = {
  decimal: { tag: "ol", task: false, marker: "decimal" },
  letters: { tag: "ol", task: false, marker: "letters" },
  roman: { tag: "ol", task: false, marker: "roman" },
};

// Most blocks have no attr: its parts and ordered style are then shared.
const NO_ATTR = { base: "", style: NO_STYLE };
const PLAIN_ORDER = parseOrderedStyle("");

function attrParts(attr: string): { base: string; style: MarkerStyle } {
  return attr === "" ? NO_ATTR : splitAttr(attr);
}

function cellListType(kind: BlockKind, indent: number, attr: string): ListType {
  if (kind === BlockKind.TaskItem) return TASK_LIST;
  if (kind === BlockKind.OrderedItem)
    return ORDERED_LISTS[markerType(indent, attr === "" ? PLAIN_ORDER : parseOrderedStyle(splitAttr(attr).base))];
  return BULLET_LIST;
}

function sameListType(a: ListType, b: ListType): boolean {
  return a.tag === b.tag && a.task === b.task && (a.tag !== "ol" || a.marker === b.marker);
}

function isCellList(kind: BlockKind): boolean {
  return kind === BlockKind.BulletItem || kind === BlockKind.OrderedItem || kind === BlockKind.TaskItem;
}

function cellHtml(doc: DocumentReader, i: number, c: number): string {
  const count = doc.table_cell_line_count(i, c);
  if (count === 0) return "<br>";
  let out = "";
  let l = 0;
  const tagsAttr = (tags: string) => (tags ? ` data-pemro-tags="${quoteOnly(splitTags(tags).join(","))}"` : "");
  const dirAttr = (dir: number) => (dir === 1 || dir === 2 ? ` dir="${DIR[dir]}"` : "");
  while (l < count) {
    const kind = doc.table_cell_line_kind(i, c, l);
    const attr = doc.table_cell_line_attr(i, c, l);
    const text = doc.table_cell_line_text(i, c, l);
    const tags = doc.table_cell_line_tags(i, c, l);
    const dir = doc.table_cell_line_dir(i, c, l);
    const content = () => {
      const html = inlineHtml(text, parseMarks(doc.table_cell_line_marks_json(i, c, l)));
      return html || "<br>";
    };
    if (kind === BlockKind.Image) {
      const data = parseImageData(attr);
      let img = `<img src="${quoteOnly(data.src)}" alt="${quoteOnly(data.alt ?? "")}"`;
      if (data.displayWidth !== undefined) img += ` width="${round(data.displayWidth)}"`;
      if (data.displayHeight !== undefined) img += ` height="${round(data.displayHeight)}"`;
      out += img + tagsAttr(tags) + ">";
      l++;
    } else if (kind === BlockKind.Video) {
      const video = parseVideoData(attr);
      if (video) out += `<div${videoAttrs(video, quoteOnly)}${tagsAttr(tags)}></div>`;
      l++;
    } else if (kind === BlockKind.CodeBlock) {
      const lang = normaliseLanguage(attr);
      const lines: string[] = [];
      const first = l;
      while (l < count && doc.table_cell_line_kind(i, c, l) === BlockKind.CodeBlock) {
        lines.push(doc.table_cell_line_text(i, c, l));
        l++;
      }
      out += `<pre${tagsAttr(doc.table_cell_line_tags(i, c, first))}${dirAttr(doc.table_cell_line_dir(i, c, first))}>`;
      out += `<code${lang ? ` class="language-${lang}"` : ""}>${escapeText(lines.join("\n"))}</code></pre>`;
    } else if (isCellList(kind)) {
      const type = cellListType(kind, doc.table_cell_line_indent(i, c, l), attr);
      out += type.task ? '<ul data-type="taskList">' : `<${type.tag}>`;
      while (l < count) {
        const k = doc.table_cell_line_kind(i, c, l);
        const indent = doc.table_cell_line_indent(i, c, l);
        const a = doc.table_cell_line_attr(i, c, l);
        if (!isCellList(k) || !sameListType(type, cellListType(k, indent, a))) break;
        const { base, style } = splitAttr(a);
        const lt = doc.table_cell_line_tags(i, c, l);
        const ld = doc.table_cell_line_dir(i, c, l);
        const html = inlineHtml(doc.table_cell_line_text(i, c, l), parseMarks(doc.table_cell_line_marks_json(i, c, l)));
        const indentAttr = indent > 0 ? ` data-indent="${indent}"` : "";
        if (k === BlockKind.TaskItem) {
          out += `<li data-type="taskItem" data-checked="${base === "1"}"${markerAttrs(reducedStyle(style), quoteOnly)}`;
        } else {
          out += "<li";
          if (k === BlockKind.BulletItem && base) out += ` data-bullet="${quoteOnly(base)}"`;
          if (k === BlockKind.OrderedItem && base.startsWith("ordered-style:"))
            out += ` data-pemro-list-style="${quoteOnly(base)}"`;
          out += markerAttrs(style, quoteOnly);
        }
        out += `${indentAttr}${tagsAttr(lt)}${dirAttr(ld)}`;
        if (k === BlockKind.OrderedItem) {
          const marker = markerType(indent, parseOrderedStyle(base));
          if (marker === "letters") out += ' style="list-style-type:lower-alpha"';
          if (marker === "roman") out += ' style="list-style-type:lower-roman"';
        }
        out += `>${html || "<br>"}</li>`;
        l++;
      }
      out += `</${type.tag}>`;
    } else if (headingLevel(kind) > 0) {
      const level = headingLevel(kind);
      out += `<h${level}${tagsAttr(tags)}${dirAttr(dir)}>${content()}</h${level}>`;
      l++;
    } else {
      if (l > 0) out += "<br>";
      const { style } = splitAttr(attr);
      const marker = markerAttrs(reducedStyle(style), quoteOnly);
      const html = inlineHtml(text, parseMarks(doc.table_cell_line_marks_json(i, c, l)));
      if (tags || dir === 1 || dir === 2 || marker) {
        out += `<span${tagsAttr(tags)}${dirAttr(dir)}${marker}>${html || "<br>"}</span>`;
      } else {
        out += html || (count === 1 ? "<br>" : "");
      }
      l++;
    }
  }
  return out;
}

export function tableHtml(doc: DocumentReader, i: number): string {
  const id = doc.block_id(i);
  const settings = doc.block_attr(i);
  let out = "<table";
  if (id > 0) out += ` data-pemro-block-id="${id}"`;
  if (settings) out += ` data-table-attr="${quoteOnly(settings)}"`;
  out += ">";
  const rows = doc.table_rows(i);
  const cols = doc.table_cols(i);
  const header = settings.split(";").includes("header=1") && rows > 0;
  const row = (r: number, cellTag: string) => {
    let html = "<tr>";
    for (let col = 0; col < cols; col++) {
      const c = r * cols + col;
      const attr = doc.table_cell_attr(i, c);
      html += `<${cellTag}${cellTag === "th" ? ' scope="col"' : ""}${attr ? ` data-cell-attr="${quoteOnly(attr)}"` : ""}>`;
      html += `${cellHtml(doc, i, c)}</${cellTag}>`;
    }
    return html + "</tr>";
  };
  if (header) out += `<thead>${row(0, "th")}</thead>`;
  out += "<tbody>";
  for (let r = header ? 1 : 0; r < rows; r++) out += row(r, "td");
  return out + "</tbody></table>";
}

// ---- Lists ----

interface OpenList {
  indent: number;
  type: ListType;
  liOpen: boolean;
}

/** The letter label of an "alpha:upper"/"alpha:lower" bullet: its place in its run. */
function letterLabel(doc: DocumentReader, i: number, attr: string): string {
  const indent = doc.block_indent(i);
  let n = 1;
  for (let j = i - 1; j >= 0; j--) {
    const kind = doc.block_kind(j);
    const d = doc.block_indent(j);
    if (kind === BlockKind.Paragraph && doc.block_text(j) === "") continue;
    if (d > indent) continue;
    if (d < indent) break;
    if (kind !== BlockKind.BulletItem || doc.block_attr(j) !== attr) break;
    n++;
  }
  const base = splitAttr(attr).base;
  return `${letters(n, base === "alpha:upper")}.`;
}

/** The note HTML of blocks [from, to) of a document, which no list around them continues. */
export function writeBlocks(doc: DocumentReader, from: number, to: number): string {
  let out = "";
  const stack: OpenList[] = [];
  const closeTop = () => {
    const top = stack.pop()!;
    if (top.liOpen) out += "</li>";
    out += `</${top.type.tag}>`;
  };
  const block: BlockFields = {
    kind: 0,
    indent: 0,
    align: 0,
    dir: 0,
    id: 0,
    text: "",
    plain: true,
    attr: "",
    tags: "",
    marks: NO_MARKS,
    markCount: 0,
  };
  for (let i = from; i < to; i++) {
    if (doc.read_block) doc.read_block(i, block);
    else readBlock(doc, i, block);
    const { kind, id, tags, indent, align, dir, attr } = block;
    const isList = kind === BlockKind.BulletItem || kind === BlockKind.OrderedItem || kind === BlockKind.TaskItem;
    if (!isList) {
      while (stack.length) closeTop();
    }
    if (isList) {
      const type = cellListType(kind, indent, attr);
      while (stack.length) {
        const top = stack[stack.length - 1];
        if (top.indent > indent || (top.indent === indent && !sameListType(top.type, type))) closeTop();
        else break;
      }
      const top = stack[stack.length - 1];
      if (!top || top.indent < indent || !sameListType(top.type, type)) {
        if (type.task) {
          out += '<ul data-type="taskList">';
        } else if (type.tag === "ol") {
          out += "<ol";
          if (type.marker === "letters") out += ' type="a"';
          if (type.marker === "roman") out += ' type="i"';
          const n = doc.list_number(i);
          if (n > 1) out += ` start="${n}"`;
          out += ">";
        } else {
          out += "<ul>";
        }
        stack.push({ indent, type, liOpen: false });
      } else if (top.liOpen) {
        out += "</li>";
        top.liOpen = false;
      }
      const { base, style } = attrParts(attr);
      const a = commonAttrs(id, tags, indent, align, dir, "data-indent");
      const content = blockContent(block);
      if (kind === BlockKind.TaskItem) {
        out += `<li${a} data-type="taskItem" data-checked="${base === "1"}"${markerAttrs(reducedStyle(style))}><p>${content || "<br>"}</p>`;
      } else {
        // The item is added to the note in one piece, its attributes gathered first.
        const start = kind === BlockKind.OrderedItem ? doc.block_list_start(i) : 0;
        let more = start > 0 ? ` data-pemro-list-start="${start}"` : "";
        if (kind === BlockKind.BulletItem && base) {
          if (base === "alpha:upper" || base === "alpha:lower") {
            more += ` data-pemro-bullet="${base}" data-bullet="${escapeAttr(letterLabel(doc, i, attr))}"`;
          } else {
            more += ` data-bullet="${escapeAttr(base)}"`;
          }
        }
        if (kind === BlockKind.OrderedItem && base) more += ` data-pemro-list-style="${escapeAttr(base)}"`;
        out += `<li${a}${more}${markerAttrs(style)}>${content}`;
      }
      stack[stack.length - 1].liOpen = true;
      continue;
    }
    const a = commonAttrs(id, tags, indent, align, dir, "data-pemro-indent");
    switch (kind) {
      case BlockKind.Paragraph: {
        const content = blockContent(block);
        out += `<p${a}${paragraphMarker(attr)}>${content || "<br>"}</p>`;
        break;
      }
      case BlockKind.Quote:
      case BlockKind.Callout: {
        const content = blockContent(block);
        if (kind === BlockKind.Callout) {
          const emoji = cleanCalloutEmoji(attr);
          out += `<blockquote data-callout="true"${emoji ? ` data-pemro-callout-emoji="${escapeAttr(emoji)}"` : ""}>`;
        } else {
          out += "<blockquote>";
        }
        out += `<p${a}>${content || "<br>"}</p></blockquote>`;
        break;
      }
      case BlockKind.Divider:
        out += `<hr${a}>`;
        break;
      case BlockKind.CodeBlock: {
        const lang = normaliseLanguage(attr);
        out += `<pre${a}><code${lang ? ` class="language-${lang}"` : ""}>${escapeText(block.text)}</code></pre>`;
        break;
      }
      case BlockKind.Image:
        out += imageHtml(attr, block.text, a);
        break;
      case BlockKind.Video: {
        const video = parseVideoData(attr);
        if (video) out += `<div${a}${videoAttrs(video, escapeAttr)}></div>`;
        break;
      }
      case BlockKind.Table:
        out += tableHtml(doc, i);
        break;
      case BlockKind.Tasks:
        out += tasksHtml(parseTasksData(attr), a);
        break;
      default: {
        const level = headingLevel(kind);
        if (level > 0) {
          const folded = attr === "folded" ? ' data-pemro-folded="true"' : "";
          out += `<h${level}${a}${folded}>${blockContent(block)}</h${level}>`;
        }
      }
    }
  }
  while (stack.length) closeTop();
  return out;
}

// Blocks left to the page are read through their own accessors, unless they are more than one
// in ONE_READ_SHARE of the note: one read of every block is then the faster.
export const ONE_READ_SHARE = 8;

/** The note HTML of a document. */
export function writeNoteHtml(from: DocumentReader): string {
  const count = from.block_count();
  // The engine writes its ordinary blocks where the document can be read in one pass.
  const written = from.read_blocks ? from.write_html?.() : undefined;
  if (!written) {
    const blocks = from.read_blocks?.();
    return writeBlocks(blocks ? blocksReader(from, blocks) : from, 0, count) || "<p></p>";
  }
  const { pieces, holes } = written;
  if (holes.length === 0) return pieces[0] || "<p></p>";
  let left = 0;
  for (let h = 0; h < holes.length; h += 2) left += holes[h + 1] - holes[h];
  const blocks = left * ONE_READ_SHARE > count ? from.read_blocks!() : null;
  const doc = blocks ? blocksReader(from, blocks) : from;
  let out = pieces[0];
  for (let h = 0; h < holes.length; h += 2) out += writeBlocks(doc, holes[h], holes[h + 1]) + pieces[h / 2 + 1];
  return out || "<p></p>";
}
