// The note HTML reader: parses a note's file text with the page's HTML parser into block records
// and hands them to the engine in one import text.
import { cleanCalloutEmoji } from "./calloutEmoji";
import { BlockKind } from "./engineLoader";
import { normaliseLanguage } from "./codeLanguages";
import { fontKeyOfFamily } from "./fonts";
import { allowedLink } from "./linkSchemes";
import { imageAttr, videoAttr, type ImageData } from "./mediaData";
import {
  cleanMarkerStyle,
  isMarkerColour,
  joinAttr,
  parseSettingsList,
  reducedStyle,
  type MarkerStyle,
} from "./markerStyle";
import {
  HEADING_KINDS,
  HEADING_TAGS,
  MarkKind,
  line,
  type BlockRecord,
  type CellRecord,
  type LineRecord,
  type Mark,
} from "./model";
import { pieceCuts } from "./notePieces";
import { normaliseTags } from "./tags";
import { emptyTasksData, parseTasksData } from "./tasksData";

const MAX_ID = 4294967294;
const HEADINGS: Record<string, BlockKind> = Object.fromEntries(HEADING_KINDS.map((kind, i) => [`H${i + 1}`, kind]));
const DIV_BLOCK_CHILDREN = new Set([
  "P",
  "DIV",
  "UL",
  "OL",
  "BLOCKQUOTE",
  "PRE",
  "HR",
  ...HEADING_TAGS,
  "TABLE",
  "FIGURE",
  "IMG",
]);

// ---- Attributes ----

function readId(el: Element | null): number {
  const raw = el?.getAttribute("data-pemro-block-id");
  if (!raw || !/^\d+$/.test(raw.trim())) return 0;
  const n = Number(raw.trim());
  // Ids the engine cannot hold are read as absent, so they get a fresh one.
  return Number.isSafeInteger(n) && n > 0 && n <= MAX_ID ? n : 0;
}

function readIndent(el: Element, name = "data-pemro-indent"): number {
  const raw = el.getAttribute(name);
  if (raw === null || !/^\s*-?\d+\s*$/.test(raw)) return 0;
  return Math.min(8, Math.max(0, Number(raw)));
}

// Only a style attribute gives a parsed element an inline style: asking one without it for its style
// would have the page make an empty declaration for every element read.
function styleOf(el: Element): CSSStyleDeclaration | null {
  return el.hasAttribute("style") ? ((el as HTMLElement).style ?? null) : null;
}

function readAlign(el: Element): number {
  const value = (styleOf(el)?.textAlign ?? "").trim().toLowerCase();
  return ({ left: 1, center: 2, right: 3, justify: 4 } as Record<string, number>)[value] ?? 0;
}

function readDir(el: Element): number {
  const value = (el.getAttribute("dir") ?? styleOf(el)?.direction ?? "").trim().toLowerCase();
  return value === "ltr" ? 1 : value === "rtl" ? 2 : 0;
}

function readTags(el: Element | null): string[] {
  const raw = el?.getAttribute("data-pemro-tags");
  return raw ? normaliseTags(raw.split(",")) : [];
}

function common(el: Element): Partial<BlockRecord> {
  return { id: readId(el), tags: readTags(el), indent: readIndent(el), align: readAlign(el), dir: readDir(el) };
}

function readMarkerStyle(el: Element): MarkerStyle {
  const raw = el.getAttribute("data-pemro-marker-style");
  const style: MarkerStyle = raw ? parseSettingsList(raw) : {};
  const colour = el.getAttribute("data-pemro-marker-color");
  if (colour && isMarkerColour(colour.trim())) style.c = colour.trim();
  return cleanMarkerStyle(style);
}

// ---- Inline content ----

interface Inline {
  text: string;
  marks: Mark[];
}

type Active = Map<MarkKind, string>;

function fontWeightValue(weight: string): string | null {
  const w = weight.trim().toLowerCase();
  if (w === "normal") return "400";
  if (w === "bold" || w === "bolder") return "700";
  return /^[1-9]00$/.test(w) ? w : null;
}

function isTransparent(colour: string): boolean {
  const c = colour.replace(/\s+/g, "").toLowerCase();
  return c === "" || c === "transparent" || /^rgba\(\d+,\d+,\d+,0(\.0*)?\)$/.test(c);
}

function fontSizePx(size: string): string | null {
  const m = /^(-?\d*\.?\d+)(px|pt)$/i.exec(size.trim());
  if (!m) return null;
  const n = Number(m[1]);
  if (!(n > 0)) return null;
  return m[2].toLowerCase() === "px" ? `${m[1]}px` : `${Math.round((n * 4) / 3)}px`;
}

function elementMarks(el: Element, active: Active): Active {
  const next = new Map(active);
  const tag = el.tagName;
  if (tag === "B" || tag === "STRONG") next.set(MarkKind.Bold, "");
  if (tag === "I" || tag === "EM") next.set(MarkKind.Italic, "");
  if (tag === "U") next.set(MarkKind.Underline, "");
  if (tag === "S" || tag === "STRIKE" || tag === "DEL") next.set(MarkKind.Strike, "");
  if (tag === "CODE" || tag === "TT" || tag === "KBD" || tag === "SAMP") next.set(MarkKind.Code, "");
  const style = styleOf(el);
  if (tag === "MARK") {
    const bg = style?.backgroundColor ?? "";
    next.set(MarkKind.Highlight, bg && !isTransparent(bg) ? bg : "#fff3a3");
  }
  if (tag === "A") {
    const href = el.getAttribute("href");
    if (href && allowedLink(href)) next.set(MarkKind.Link, href);
  }
  if (!style) return next;
  const weight = style.fontWeight ? fontWeightValue(style.fontWeight) : null;
  if (weight) next.set(MarkKind.Bold, weight);
  const fontStyle = (style.fontStyle ?? "").toLowerCase();
  if (fontStyle.startsWith("italic") || fontStyle.startsWith("oblique")) next.set(MarkKind.Italic, "");
  const decoration = `${style.textDecoration ?? ""} ${style.textDecorationLine ?? ""}`.toLowerCase();
  if (decoration.includes("underline")) next.set(MarkKind.Underline, "");
  if (decoration.includes("line-through")) next.set(MarkKind.Strike, "");
  if (style.color) next.set(MarkKind.Color, style.color);
  if (tag !== "MARK" && style.backgroundColor && !isTransparent(style.backgroundColor)) {
    next.set(MarkKind.Highlight, style.backgroundColor);
  }
  const size = style.fontSize ? fontSizePx(style.fontSize) : null;
  if (size) next.set(MarkKind.FontSize, size);
  if (style.fontFamily) {
    const key = fontKeyOfFamily(style.fontFamily);
    if (key) next.set(MarkKind.FontFamily, key);
  }
  return next;
}

const SKIPPED = new Set(["SCRIPT", "STYLE", "META", "LINK", "NOSCRIPT"]);

function mergeMarks(marks: Mark[]): Mark[] {
  marks.sort((a, b) => a.k - b.k || a.v.localeCompare(b.v) || a.s - b.s);
  const out: Mark[] = [];
  for (const m of marks) {
    const last = out[out.length - 1];
    if (last && last.k === m.k && last.v === m.v && m.s <= last.e) last.e = Math.max(last.e, m.e);
    else out.push({ ...m });
  }
  return out.sort((a, b) => a.s - b.s || a.k - b.k);
}

/** Text and marks of `nodes`; the element they belong to contributes no marks itself. */
function inlineOf(nodes: Iterable<Node>, skip?: (node: Node) => boolean): Inline {
  let text = "";
  const marks: Mark[] = [];
  const add = (piece: string, active: Active) => {
    if (piece === "") return;
    const s = text.length;
    text += piece;
    for (const [k, v] of active) marks.push({ k, s, e: text.length, v });
  };
  const walk = (node: Node, active: Active) => {
    if (skip?.(node)) return;
    if (node.nodeType === 3) {
      add((node.nodeValue ?? "").replace(/[\r\n]/g, ""), active);
    } else if (node.nodeType === 1) {
      const el = node as Element;
      if (SKIPPED.has(el.tagName)) return;
      if (el.tagName === "BR") {
        if (el.getAttribute("data-pemro-soft-break") === "true") add("\n", active);
        return;
      }
      const inner = elementMarks(el, active);
      for (const child of Array.from(el.childNodes)) walk(child, inner);
    }
  };
  for (const node of nodes) walk(node, new Map());
  return { text, marks: mergeMarks(marks.filter((m) => m.e > m.s)) };
}

function inlineOfElement(el: Element, skip?: (node: Node) => boolean): Inline {
  return inlineOf(Array.from(el.childNodes), skip);
}

// ---- Images and video ----

function positiveNumber(raw: string | null | undefined): number | undefined {
  if (raw === null || raw === undefined) return undefined;
  const n = parseFloat(raw);
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

function imageDataOf(img: Element): ImageData {
  const style = styleOf(img);
  const data: ImageData = { src: img.getAttribute("src") ?? "" };
  const width = positiveNumber(img.getAttribute("width")) ?? positiveNumber(style?.width);
  const height = positiveNumber(img.getAttribute("height")) ?? positiveNumber(style?.height);
  const iw = positiveNumber(img.getAttribute("data-iw") ?? img.getAttribute("data-intrinsic-width"));
  const ih = positiveNumber(img.getAttribute("data-ih") ?? img.getAttribute("data-intrinsic-height"));
  if (width !== undefined) data.displayWidth = width;
  if (height !== undefined) data.displayHeight = height;
  if (iw !== undefined && ih !== undefined) data.aspectRatio = iw / ih;
  if (iw !== undefined) data.intrinsicWidth = iw;
  if (ih !== undefined) data.intrinsicHeight = ih;
  const size = positiveNumber(img.getAttribute("data-file-size"));
  if (size !== undefined) data.fileSize = size;
  const alt = img.getAttribute("alt");
  if (alt !== null) data.alt = alt;
  const caption = img.getAttribute("data-caption");
  if (caption !== null) data.caption = caption;
  return data;
}

function imageBlock(img: Element, holder: Element | null): BlockRecord {
  const id = readId(holder) || readId(img);
  const tags = readTags(img).length ? readTags(img) : readTags(holder);
  const extra = holder ? { indent: readIndent(holder), align: readAlign(holder), dir: readDir(holder) } : {};
  return line(BlockKind.Image, img.getAttribute("alt") ?? "", {
    id,
    tags,
    ...extra,
    attr: imageAttr(imageDataOf(img)),
  });
}

function videoAttrOf(el: Element): string | null {
  const provider = el.getAttribute("data-pemro-video-provider");
  const videoId = el.getAttribute("data-pemro-video-id") ?? "";
  if ((provider !== "youtube" && provider !== "vimeo") || videoId === "") return null;
  const url = el.getAttribute("data-pemro-video-url");
  const caption = el.getAttribute("data-pemro-video-caption");
  return videoAttr({
    provider,
    videoId,
    url: url ?? undefined,
    displayWidth: positiveNumber(el.getAttribute("data-pemro-video-width")),
    displayHeight: positiveNumber(el.getAttribute("data-pemro-video-height")),
    aspectRatio: positiveNumber(el.getAttribute("data-pemro-video-ratio")) ?? 16 / 9,
    caption: caption ?? undefined,
  });
}

// ---- Lists ----

function isCheckbox(el: Element): boolean {
  return el.tagName === "INPUT" && (el.getAttribute("type") ?? "").toLowerCase() === "checkbox";
}

function childElements(el: Element): Element[] {
  return Array.from(el.children);
}

function isTaskList(ul: Element): boolean {
  if (ul.getAttribute("data-type") === "taskList") return true;
  return childElements(ul).some(
    (li) =>
      li.tagName === "LI" &&
      (li.getAttribute("data-type") === "taskItem" ||
        childElements(li).some(
          (c) => c.tagName === "LABEL" && Array.from(c.querySelectorAll("input")).some(isCheckbox),
        )),
  );
}

function readList(list: Element, depth: number, out: BlockRecord[]): void {
  const task = list.tagName === "UL" && isTaskList(list);
  for (const child of childElements(list)) {
    if (child.tagName === "UL" || child.tagName === "OL") {
      readList(child, depth + 1, out);
      continue;
    }
    if (child.tagName !== "LI") continue;
    const li = child;
    const nested = childElements(li).filter((c) => c.tagName === "UL" || c.tagName === "OL");
    const indentAttr = li.getAttribute("data-indent");
    const indent =
      indentAttr !== null && /^\s*\d+\s*$/.test(indentAttr) ? Math.min(8, Number(indentAttr)) : Math.min(8, depth);
    const base = { id: readId(li), tags: readTags(li), align: readAlign(li), dir: readDir(li), indent };
    const style = readMarkerStyle(li);
    if (task) {
      const checked =
        li.getAttribute("data-checked") === "true" ||
        childElements(li).some(
          (c) =>
            c.tagName === "LABEL" &&
            Array.from(c.querySelectorAll("input")).some((i) => isCheckbox(i) && (i as HTMLInputElement).checked),
        ) ||
        Array.from(li.querySelectorAll("input")).some((i) => isCheckbox(i) && i.hasAttribute("checked"));
      const inline = inlineOfElement(
        li,
        (n) =>
          nested.includes(n as Element) ||
          (n.nodeType === 1 && (isCheckbox(n as Element) || (n as Element).tagName === "LABEL")),
      );
      out.push(
        line(BlockKind.TaskItem, inline.text, {
          ...base,
          marks: inline.marks,
          attr: joinAttr(checked ? "1" : "", reducedStyle(style)),
        }),
      );
    } else if (list.tagName === "OL") {
      const listStyle = li.getAttribute("data-pemro-list-style") ?? "";
      const startRaw = li.getAttribute("data-pemro-list-start");
      const start = startRaw && /^\d+$/.test(startRaw.trim()) ? Number(startRaw) : 0;
      const inline = inlineOfElement(li, (n) => nested.includes(n as Element));
      out.push(
        line(BlockKind.OrderedItem, inline.text, {
          ...base,
          marks: inline.marks,
          listStart: start > 0 && start < 2 ** 31 ? start : 0,
          attr: joinAttr(listStyle.startsWith("ordered-style:") ? listStyle : "", style),
        }),
      );
    } else {
      const glyph = li.getAttribute("data-pemro-bullet") ?? li.getAttribute("data-bullet") ?? "";
      const inline = inlineOfElement(li, (n) => nested.includes(n as Element));
      out.push(line(BlockKind.BulletItem, inline.text, { ...base, marks: inline.marks, attr: joinAttr(glyph, style) }));
    }
    const itemDepth = indentAttr !== null ? indent : depth;
    for (const inner of nested) readList(inner, itemDepth + 1, out);
  }
}

// ---- Tables ----

function emptyLine(): LineRecord {
  return line(BlockKind.Paragraph);
}

function splitLines(inline: Inline, extra: Partial<LineRecord> = {}): LineRecord[] {
  const out: LineRecord[] = [];
  let start = 0;
  const text = inline.text;
  for (let i = 0; i <= text.length; i++) {
    if (i < text.length && text[i] !== "\n") continue;
    const marks = inline.marks
      .filter((m) => m.e > start && m.s < i)
      .map((m) => ({ ...m, s: Math.max(m.s, start) - start, e: Math.min(m.e, i) - start }))
      .filter((m) => m.e > m.s);
    out.push(line(BlockKind.Paragraph, text.slice(start, i), { ...extra, marks }));
    start = i + 1;
  }
  return out;
}

function isListedCellNode(node: Node | null): boolean {
  if (!node || node.nodeType !== 1) return false;
  const el = node as Element;
  const tag = el.tagName;
  if (tag === "UL" || tag === "OL" || HEADINGS[tag] !== undefined || tag === "PRE" || tag === "IMG") return true;
  if (tag === "DIV" && el.hasAttribute("data-pemro-video-id")) return true;
  return (
    tag === "SPAN" &&
    (el.hasAttribute("data-pemro-tags") ||
      el.hasAttribute("dir") ||
      el.hasAttribute("data-pemro-marker-color") ||
      el.hasAttribute("data-pemro-marker-style"))
  );
}

function cellLines(cell: Element): LineRecord[] {
  // White space between blocks is layout, but a space between two pieces of inline text is text,
  // and so is a space on one line with the cell's first or last inline element (" <s>a</s>").
  const all = Array.from(cell.childNodes);
  const inline = (n: Node | null) =>
    n !== null && !isListedCellNode(n) && !(n.nodeType === 1 && (n as Element).tagName === "BR");
  const nodes = all.filter((n, i) => {
    if (!(n.nodeType === 3 && (n.nodeValue ?? "").trim() === "")) return true;
    const before = all[i - 1] ?? null;
    const after = all[i + 1] ?? null;
    if (before !== null && after !== null) return !isListedCellNode(before) && !isListedCellNode(after);
    return !/[\r\n]/.test(n.nodeValue ?? "") && (inline(before) || inline(after));
  });
  if (nodes.length === 1 && nodes[0].nodeType === 1 && (nodes[0] as Element).tagName === "BR") return [emptyLine()];
  const out: LineRecord[] = [];
  let run: Node[] = [];
  let afterListed = false;
  const flush = (dropTrailing: boolean) => {
    if (run.length === 0) return;
    // Inside a cell a plain br is a line break.
    const inline = inlineOfCellRun(run);
    // The br the writer puts before a marked line belongs to that line, not to this run.
    if (dropTrailing && inline.text.endsWith("\n")) inline.text = inline.text.slice(0, -1);
    let lines = splitLines(inline);
    if ((afterListed || out.length > 0) && lines[0].text === "") lines = lines.slice(1);
    out.push(...lines);
    run = [];
  };
  for (const node of nodes) {
    const el = node.nodeType === 1 ? (node as Element) : null;
    const tag = el?.tagName ?? "";
    const listedSpan =
      tag === "SPAN" &&
      el &&
      (el.hasAttribute("data-pemro-tags") ||
        el.hasAttribute("dir") ||
        el.hasAttribute("data-pemro-marker-color") ||
        el.hasAttribute("data-pemro-marker-style"));
    const isVideo = tag === "DIV" && el!.hasAttribute("data-pemro-video-id");
    if (
      !el ||
      !(
        tag === "UL" ||
        tag === "OL" ||
        HEADINGS[tag] !== undefined ||
        tag === "PRE" ||
        tag === "IMG" ||
        isVideo ||
        listedSpan
      )
    ) {
      run.push(node);
      continue;
    }
    flush(Boolean(listedSpan));
    afterListed = true;
    if (tag === "UL" || tag === "OL") {
      const items: BlockRecord[] = [];
      readList(el, 0, items);
      out.push(...items.map(({ table: _t, ...rest }) => rest));
    } else if (HEADINGS[tag] !== undefined) {
      const inline = inlineOfElement(el);
      out.push(line(HEADINGS[tag], inline.text, { marks: inline.marks, tags: readTags(el), dir: readDir(el) }));
    } else if (tag === "PRE") {
      const lang = languageOf(el);
      const text = (el.textContent ?? "").replace(/\r\n?/g, "\n");
      text
        .split("\n")
        .forEach((t, i) =>
          out.push(
            line(
              BlockKind.CodeBlock,
              t,
              i === 0 ? { attr: lang, tags: readTags(el), dir: readDir(el) } : { attr: lang },
            ),
          ),
        );
    } else if (tag === "IMG") {
      out.push(line(BlockKind.Image, "", { tags: readTags(el), attr: imageAttr(imageDataOf(el)) }));
    } else if (isVideo) {
      const attr = videoAttrOf(el);
      if (attr) out.push(line(BlockKind.Video, "", { attr, tags: readTags(el) }));
    } else {
      const style = reducedStyle(readMarkerStyle(el));
      const extra = { tags: readTags(el), dir: readDir(el), attr: joinAttr("", style) };
      // A lone br only keeps an empty line open.
      const only =
        el.childNodes.length === 1 && el.firstChild!.nodeType === 1 && (el.firstChild as Element).tagName === "BR";
      out.push(
        ...(only
          ? [line(BlockKind.Paragraph, "", extra)]
          : splitLines(inlineOfCellRun(Array.from(el.childNodes)), extra)),
      );
    }
  }
  flush(false);
  return out.length ? out : [emptyLine()];
}

/** Inline content of a cell run, where every br is a line break. */
function inlineOfCellRun(nodes: Node[]): Inline {
  const marked = nodes.map((n) => n);
  const soft = (root: Node) => {
    if (root.nodeType !== 1) return;
    const el = root as Element;
    if (el.tagName === "BR") el.setAttribute("data-pemro-soft-break", "true");
    for (const br of Array.from(el.querySelectorAll("br"))) br.setAttribute("data-pemro-soft-break", "true");
  };
  marked.forEach(soft);
  return inlineOf(marked);
}

function readTable(table: Element): BlockRecord {
  const rows = Array.from(table.querySelectorAll("tr")).filter((tr) => tr.closest("table") === table);
  const grid = rows.map((tr) => childElements(tr).filter((c) => c.tagName === "TD" || c.tagName === "TH"));
  const rowCount = Math.max(1, grid.length);
  const cols = Math.max(1, ...grid.map((r) => r.length));
  const cells: CellRecord[] = [];
  for (let r = 0; r < rowCount; r++) {
    for (let c = 0; c < cols; c++) {
      const cell = grid[r]?.[c];
      cells.push(
        cell
          ? { attr: cell.getAttribute("data-cell-attr") ?? "", lines: cellLines(cell) }
          : { attr: "", lines: [emptyLine()] },
      );
    }
  }
  let settings = table.getAttribute("data-table-attr") ?? "";
  if (
    !settings.split(";").some((e) => e.startsWith("header=")) &&
    childElements(table).some((c) => c.tagName === "THEAD")
  ) {
    settings = settings ? `${settings};header=1` : "header=1";
  }
  return line(BlockKind.Table, "", { id: readId(table), attr: settings, table: { rows: rowCount, cols, cells } });
}

// ---- Blocks ----

function languageOf(pre: Element): string {
  const code = childElements(pre).find((c) => c.tagName === "CODE") ?? null;
  for (const el of [pre, code]) {
    if (!el) continue;
    const named = el.getAttribute("data-language") ?? el.getAttribute("data-lang");
    if (named) return normaliseLanguage(named);
    for (const cls of Array.from(el.classList)) {
      const m = /^(?:language|lang)-(.+)$/.exec(cls);
      if (m) return normaliseLanguage(m[1]);
    }
  }
  return "";
}

function paragraphOf(el: Element): BlockRecord {
  const inline = inlineOfElement(el);
  const style = reducedStyle(readMarkerStyle(el));
  return line(BlockKind.Paragraph, inline.text, { ...common(el), marks: inline.marks, attr: joinAttr("", style) });
}

function onlyImage(el: Element): Element | null {
  const img = childElements(el).find((c) => c.tagName === "IMG");
  if (!img) return null;
  return (el.textContent ?? "").trim() === "" ? img : null;
}

function textParagraph(node: Node, out: BlockRecord[]): void {
  const text = (node.nodeValue ?? "").replace(/[\r\n]/g, " ").trim();
  if (text) out.push(line(BlockKind.Paragraph, text));
}

function readElement(el: Element, out: BlockRecord[]): void {
  const tag = el.tagName;
  if (SKIPPED.has(tag)) return;
  if (HEADINGS[tag] !== undefined) {
    const inline = inlineOfElement(el);
    out.push(
      line(HEADINGS[tag], inline.text, {
        ...common(el),
        marks: inline.marks,
        attr: el.getAttribute("data-pemro-folded") === "true" ? "folded" : "",
      }),
    );
  } else if (tag === "UL" || tag === "OL") {
    readList(el, 0, out);
  } else if (tag === "BLOCKQUOTE") {
    const kind = el.getAttribute("data-callout") === "true" ? BlockKind.Callout : BlockKind.Quote;
    const parts = childElements(el).filter(
      (c) => c.tagName === "P" || c.tagName === "DIV" || HEADINGS[c.tagName] !== undefined,
    );
    for (const part of parts.length ? parts : [el]) {
      const inline = inlineOfElement(part);
      const attr = kind === BlockKind.Callout ? cleanCalloutEmoji(el.getAttribute("data-pemro-callout-emoji")) : "";
      out.push(line(kind, inline.text, { ...common(part), marks: inline.marks, attr }));
    }
  } else if (tag === "PRE") {
    const code = childElements(el).find((c) => c.tagName === "CODE") ?? el;
    out.push(
      line(BlockKind.CodeBlock, (code.textContent ?? "").replace(/\r\n?/g, "\n"), {
        ...common(el),
        attr: languageOf(el),
      }),
    );
  } else if (tag === "HR") {
    out.push(line(BlockKind.Divider, "", common(el)));
  } else if (tag === "IMG") {
    out.push(imageBlock(el, null));
  } else if (tag === "FIGURE") {
    const img = el.querySelector("img");
    if (img) out.push({ ...imageBlock(img, null), id: readId(el) || readId(img) });
  } else if (tag === "TABLE") {
    out.push(readTable(el));
  } else if (tag === "DIV" && el.hasAttribute("data-pemro-tasks")) {
    const raw = el.getAttribute("data-pemro-tasks") ?? "";
    const data = raw ? parseTasksData(raw) : emptyTasksData();
    out.push(line(BlockKind.Tasks, "", { ...common(el), attr: JSON.stringify(data) }));
  } else if (tag === "DIV" && el.hasAttribute("data-pemro-video-id")) {
    const attr = videoAttrOf(el);
    if (attr) out.push(line(BlockKind.Video, "", { ...common(el), attr }));
  } else if (tag === "DIV" && childElements(el).some((c) => DIV_BLOCK_CHILDREN.has(c.tagName))) {
    // Loose text and other elements beside the blocks are kept as paragraphs of their own.
    for (const child of Array.from(el.childNodes)) {
      if (child.nodeType === 3) textParagraph(child, out);
      else if (child.nodeType === 1) readElement(child as Element, out);
    }
  } else {
    const img = onlyImage(el);
    if (img) out.push(imageBlock(img, el));
    else out.push(paragraphOf(el));
  }
}

/** The page's HTML parser; tests may hand in another. */
export type HtmlParser = (html: string) => Document;

export const parseHtml: HtmlParser = (html) =>
  new DOMParser().parseFromString(`<!doctype html><body>${html}`, "text/html");

/** Gives every block without an id the smallest unused positive number. */
export function assignIds(records: BlockRecord[]): void {
  const used = new Set(records.map((r) => r.id).filter((id) => id > 0));
  let next = 1;
  for (const r of records) {
    if (r.id > 0) continue;
    while (used.has(next)) next++;
    if (next > MAX_ID) break;
    r.id = next;
    used.add(next);
  }
}

function readBody(body: HTMLElement): BlockRecord[] {
  const out: BlockRecord[] = [];
  for (const node of Array.from(body.childNodes)) {
    if (node.nodeType === 3) textParagraph(node, out);
    else if (node.nodeType === 1) readElement(node as Element, out);
  }
  return out;
}

/** The block records of a note's file text. */
export function readNoteHtml(html: string, parse: HtmlParser = parseHtml): BlockRecord[] {
  const out = readBody(parse(html).body);
  if (out.length === 0) out.push(line(BlockKind.Paragraph));
  assignIds(out);
  return out;
}

/** Characters of file text the page's parser reads at a time. */
export const PIECE_CHARS = 512 * 1024;

// The ids the note's file text names, wherever they stand: a superset of those its blocks take.
function namedIds(html: string): Set<number> {
  const ids = new Set<number>();
  for (const m of html.matchAll(/data-pemro-block-id\s*=\s*["']?\s*(\d{1,10})\b/gi)) ids.add(Number(m[1]));
  return ids;
}

/** The block records of a piece of a note's file text (see `notePieces`). */
export interface NotePiece {
  records: BlockRecord[];
  /** The records of every earlier piece are to be dropped: the note is read anew from here. */
  first: boolean;
  /** How far into the file text the pieces so far reach. */
  end: number;
}

/**
 * Reads a note's file text a piece at a time, so the page never holds the parsed whole: the records
 * of every piece, in order. The records and their ids are those of `readNoteHtml`; where ids would
 * come out otherwise, the whole is read at once instead, from the start.
 */
export function* notePieces(html: string, parse: HtmlParser = parseHtml, size = PIECE_CHARS): Generator<NotePiece> {
  // A block without an id takes the smallest number no block has. The file's named ids stand in
  // for the blocks not read yet, which is exact unless a name was on something not a block.
  let named: Set<number> | null = null;
  const read = new Set<number>();
  const used = new Set<number>();
  let next = 1;
  let first = true;
  let from = 0;
  const cuts = pieceCuts(html, size);
  while (from < html.length || first) {
    const cut = cuts.next();
    const end = cut.done ? html.length : cut.value;
    const records = readBody(parse(html.slice(from, end)).body);
    from = end;
    for (const r of records) {
      if (r.id > 0) read.add(r.id);
      if (r.id > 0) used.add(r.id);
    }
    for (const r of records) {
      if (r.id > 0) continue;
      named ??= namedIds(html);
      while (named.has(next) || used.has(next)) next++;
      if (next > MAX_ID) return yield whole(html, parse);
      r.id = next;
      used.add(next);
    }
    if (records.length === 0) {
      if (from < html.length) continue;
      if (first) yield { records: [line(BlockKind.Paragraph, "", { id: 1 })], first, end };
      break;
    }
    yield { records, first, end };
    first = false;
  }
  // Ids were given: exact unless a block's id was not among those named, or a named id on no block
  // held back a number that a block would have taken.
  if (named === null) return;
  for (const id of read) if (!named.has(id)) return yield whole(html, parse);
  for (const id of named) if (id < next && !read.has(id)) return yield whole(html, parse);
}

function whole(html: string, parse: HtmlParser): NotePiece {
  return { records: readNoteHtml(html, parse), first: true, end: html.length };
}
