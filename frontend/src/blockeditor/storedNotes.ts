// Services over stored note HTML, without the editor: the numbered lines that reminders and line
// links point at, the names images are stored under, and recolouring across notes.
import { BlockKind } from "./engineLoader";
import { parseHtml, type HtmlParser } from "./reader";
import { cellLook, withCellLook } from "./tableEdit";
import type { DocumentReader } from "./writer";
import { cutText } from "./cutText";

const MAX_ID = 4294967294;
const LINE_SELECTOR = "h1, h2, h3, h4, h5, h6, p, li, blockquote, pre, hr, table, figure, div[data-pemro-tasks]";

export interface StoredLine {
  line: number;
  id: number;
  label: string;
}

type LinesResult = { ok: true; lines: StoredLine[]; changed: boolean; html: string } | { ok: false; error: string };

function isLine(el: Element): boolean {
  if (el.tagName !== "TABLE" && el.parentElement?.closest("td, th")) return false;
  if (el.parentElement?.closest("div[data-pemro-tasks]")) return false;
  if (el.tagName === "BLOCKQUOTE" && Array.from(el.children).some((c) => /^(P|DIV|H[1-6])$/.test(c.tagName)))
    return false;
  // A list item's paragraph belongs to the item, which is the line.
  if (el.tagName === "P" && el.parentElement?.tagName === "LI") return false;
  return true;
}

function lineId(el: Element): number {
  const raw = el.getAttribute("data-pemro-block-id");
  if (!raw || !/^\d+$/.test(raw)) return 0;
  const n = Number(raw);
  return n >= 1 && n <= MAX_ID ? n : 0;
}

function label(el: Element, line: number): string {
  const kind =
    el.tagName === "TABLE"
      ? "Table"
      : el.tagName === "HR"
        ? "Divider"
        : el.tagName === "FIGURE"
          ? "Image"
          : "Paragraph";
  return labelOf(el.textContent ?? "", kind, line);
}

function labelOf(text: string, kind: string, line: number): string {
  const shown = text.replace(/\s+/g, " ").trim();
  if (shown) return shown.length > 90 ? `${cutText(shown, 87)}...` : shown;
  return `${kind} ${line}`;
}

const KIND_LABELS: Partial<Record<BlockKind, string>> = {
  [BlockKind.Table]: "Table",
  [BlockKind.Divider]: "Divider",
  [BlockKind.Image]: "Image",
};

/**
 * The lines of a note held by the engine, counted as the stored note's lines are (every block but a
 * video), without writing and parsing the whole note; a block's label is its own text.
 */
export function documentLines(
  doc: Pick<DocumentReader, "block_count" | "block_kind" | "block_id" | "block_text">,
): StoredLine[] {
  const lines: StoredLine[] = [];
  for (let i = 0, count = doc.block_count(); i < count; i++) {
    const kind = doc.block_kind(i);
    if (kind === BlockKind.Video) continue;
    const line = lines.length + 1;
    const text = kind === BlockKind.Table || kind === BlockKind.Image ? "" : doc.block_text(i);
    lines.push({ line, id: doc.block_id(i), label: labelOf(text, KIND_LABELS[kind] ?? "Paragraph", line) });
  }
  return lines;
}

/** The lines of a stored note; lines without an id get one, and `changed` says the HTML must be saved. */
export function storedNoteLines(html: string, parse: HtmlParser = parseHtml): LinesResult {
  const body = parse(html).body;
  const elements = Array.from(body.querySelectorAll(LINE_SELECTOR)).filter(isLine);
  const used = new Set<number>();
  let max = 0;
  for (const el of Array.from(body.querySelectorAll("[data-pemro-block-id]"))) {
    const id = lineId(el);
    if (id) {
      used.add(id);
      max = Math.max(max, id);
    }
  }
  let changed = false;
  const lines: StoredLine[] = [];
  for (const [i, el] of elements.entries()) {
    let id = lineId(el);
    if (!id) {
      let next = max + 1;
      while (next <= MAX_ID && used.has(next)) next++;
      if (next > MAX_ID) {
        next = 1;
        while (next <= MAX_ID && used.has(next)) next++;
      }
      if (next > MAX_ID) return { ok: false, error: "No Pemro block IDs available" };
      id = next;
      used.add(id);
      max = Math.max(max, id);
      el.setAttribute("data-pemro-block-id", String(id));
      changed = true;
    }
    lines.push({ line: i + 1, id, label: label(el, i + 1) });
  }
  return { ok: true, lines, changed, html: changed ? body.innerHTML || "<p></p>" : html };
}

// ---- Image names ----

const TYPE_EXTENSIONS: Record<string, string> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
};

export function imageExtension(fileName: string, type: string): string {
  const at = fileName.lastIndexOf(".");
  const ext = (at >= 0 ? fileName.slice(at + 1) : fileName).toLowerCase();
  if (/^[a-z0-9]{2,5}$/.test(ext)) return ext === "jpeg" ? "jpg" : ext;
  return TYPE_EXTENSIONS[type.toLowerCase()] ?? "png";
}

/** The asset file name of an image: 32 hex digits of its SHA-256, ".", and its extension. */
export async function imageAssetName(bytes: Uint8Array, fileName: string, type: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  const hex = Array.from(digest.slice(0, 16), (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex}.${imageExtension(fileName, type)}`;
}

/** A new image block's display size: its intrinsic width capped at 720, the height following. */
export function imageDisplaySize(width: number, height: number): { displayWidth: number; displayHeight: number } {
  const displayWidth = Math.min(width, 720);
  return { displayWidth, displayHeight: width > 0 ? (displayWidth * height) / width : height };
}

// ---- Recolouring ----

const NAMED: Record<string, string> = {
  black: "#000000",
  silver: "#c0c0c0",
  gray: "#808080",
  grey: "#808080",
  white: "#ffffff",
  maroon: "#800000",
  red: "#ff0000",
  purple: "#800080",
  fuchsia: "#ff00ff",
  green: "#008000",
  lime: "#00ff00",
  olive: "#808000",
  yellow: "#ffff00",
  navy: "#000080",
  blue: "#0000ff",
  teal: "#008080",
  aqua: "#00ffff",
  orange: "#ffa500",
};

/** A colour as "#rrggbb", or null when it is not one this feature compares. */
export function normaliseColour(value: string): string | null {
  const v = value.trim().toLowerCase();
  if (NAMED[v]) return NAMED[v];
  let m = /^#?([0-9a-f]{3})$/.exec(v);
  if (m)
    return `#${m[1]
      .split("")
      .map((c) => c + c)
      .join("")}`;
  m = /^#?([0-9a-f]{6})$/.exec(v);
  if (m) return `#${m[1]}`;
  m = /^rgba?\(\s*([-\d.]+)\s*,\s*([-\d.]+)\s*,\s*([-\d.]+)/.exec(v);
  if (m) {
    return `#${[m[1], m[2], m[3]]
      .map((n) =>
        Math.min(255, Math.max(0, Math.round(Number(n))))
          .toString(16)
          .padStart(2, "0"),
      )
      .join("")}`;
  }
  return null;
}

export const REMOVE_COLOUR = "__remove__";

export interface RecolourOptions {
  /** Colours (any form) to a new colour or to REMOVE_COLOUR. */
  mapping: Record<string, string>;
  text: boolean;
  highlight: boolean;
  autoContrast: boolean;
}

export function contrastColour(colour: string): string {
  const hex = normaliseColour(colour) ?? "#000000";
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.5 ? "#1a1a1a" : "#f9f9f9";
}

const BACKGROUND_DECL = /(background(?:-color)?)\s*:\s*([^;"'>]+)(;?)/gi;
const COLOR_DECL = /(^|[^-\w])(color)\s*:\s*([^;"'>]+)(;?)/gi;
const MARK = /<mark\b([^>]*)>([\s\S]*?)<\/mark>/gi;
const CELL_ATTR = /\sdata-cell-attr="([^"]*)"/gi;

/** A table cell's attr with its shading changed by `target` (a highlight colour to its new one), or null when unchanged. */
export function recolouredCellAttr(attr: string, target: (colour: string) => string | undefined): string | null {
  const look = cellLook(attr);
  const to = look.shading ? target(look.shading) : undefined;
  if (!to) return null;
  return withCellLook(attr, { ...look, shading: to === REMOVE_COLOUR ? null : to });
}

/** Rewrites one note's stored HTML with pattern replacements. */
export function recolourHtml(html: string, options: RecolourOptions): string {
  const map = new Map<string, string>();
  for (const [from, to] of Object.entries(options.mapping)) {
    const key = normaliseColour(from);
    if (key) map.set(key, to);
  }
  const target = (colour: string) => {
    const key = normaliseColour(colour);
    return key ? map.get(key) : undefined;
  };
  const markColour = (attrs: string) => {
    const data = /data-color\s*=\s*"([^"]*)"/i.exec(attrs);
    if (data) return data[1];
    const decl = /background(?:-color)?\s*:\s*([^;"']+)/i.exec(attrs);
    return decl ? decl[1] : "";
  };
  let out = html;
  if (options.highlight) {
    out = out.replace(MARK, (whole, attrs: string, content: string) =>
      target(markColour(attrs)) === REMOVE_COLOUR ? content : whole,
    );
    if (options.autoContrast) {
      out = out.replace(MARK, (whole, attrs: string, content: string) => {
        const to = target(markColour(attrs));
        if (!to || to === REMOVE_COLOUR) return whole;
        const contrast = contrastColour(to);
        let done = false;
        const recoloured = content.replace(
          COLOR_DECL,
          (decl, before: string, name: string, _v: string, semi: string) => {
            if (done) return decl;
            done = true;
            return `${before}${name}: ${contrast}${semi}`;
          },
        );
        const inner = done ? recoloured : `<span style="color: ${contrast}">${content}</span>`;
        return `<mark${attrs}>${inner}</mark>`;
      });
    }
    out = out.replace(BACKGROUND_DECL, (decl, name: string, value: string) => {
      const to = target(value);
      if (!to) return decl;
      return to === REMOVE_COLOUR ? "" : `${name}: ${to};`;
    });
    out = out.replace(/data-color\s*=\s*"([^"]*)"/gi, (attr, value: string) => {
      const to = target(value);
      return to && to !== REMOVE_COLOUR ? `data-color="${to}"` : attr;
    });
    // Table cells keep their shading among their own settings.
    out = out.replace(CELL_ATTR, (whole, attr: string) => {
      const next = recolouredCellAttr(attr, target);
      return next === null ? whole : next ? ` data-cell-attr="${next}"` : "";
    });
  }
  if (options.text) {
    out = out.replace(COLOR_DECL, (decl, before: string, _n: string, value: string) => {
      const to = target(value);
      if (!to) return decl;
      return to === REMOVE_COLOUR ? before : `${before}color: ${to};`;
    });
  }
  return out.replace(/\sstyle\s*=\s*"[\s;]*"/gi, "");
}

/**
 * How one run of text is recoloured by what it is drawn on, as the theme switch does it: its
 * highlight or its cell's shading first, then its ink, which is judged against that ground.
 */
export interface RunRecolouring {
  /** The colour the theme draws text with where a run has none. */
  plainInk: string;
  /** A highlight's or a cell shading's new colour, or null when it stays. */
  ground(colour: string): string | null;
  /**
   * A run's new text colour from its colour (null: the theme's own) and what it is drawn on (its
   * highlight, else its cell's shading; null: the page), both as they are now; null for the
   * theme's own ink. A colour that stays is answered as it was given.
   */
  ink(colour: string | null, ground: string | null): string | null;
}

const TOKEN = /<!--[\s\S]*?-->|<(\/?)([a-zA-Z][\w:-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|[^<]+|</g;
const STYLE_ATTR = /(\sstyle\s*=\s*)(?:"([^"]*)"|'([^']*)')/i;
const VOID_TAGS = new Set([
  "area",
  "br",
  "col",
  "embed",
  "hr",
  "img",
  "input",
  "link",
  "meta",
  "source",
  "track",
  "wbr",
]);

interface RunFrame {
  tag: string;
  /** The ink in effect as it was, and as it is written now (null: the theme's own). */
  ink: string | null;
  written: string | null;
  /** What text here is drawn on as it was (null: the page). */
  ground: string | null;
}

/**
 * Rewrites one note's stored HTML run by run: highlights, cell shading and text colours, each
 * text judged against what it is drawn on. Where a ground inside a coloured element asks for
 * another ink, the text there is wrapped in a span of its own.
 */
export function recolourRunsHtml(html: string, runs: RunRecolouring): string {
  const same = (a: string | null, b: string | null) =>
    normaliseColour(a ?? runs.plainInk) === normaliseColour(b ?? runs.plainInk);
  const stack: RunFrame[] = [{ tag: "", ink: null, written: null, ground: null }];
  let changed = false;
  const out = html.replace(TOKEN, (token, closing: string | undefined, name: string | undefined, attrs: string) => {
    const top = stack[stack.length - 1];
    if (name === undefined) {
      if (token.startsWith("<") || !/\S/.test(token)) return token;
      const ink = runs.ink(top.ink, top.ground);
      if (same(ink, top.written)) return token;
      changed = true;
      return `<span style="color: ${ink ?? runs.plainInk}">${token}</span>`;
    }
    const tag = name.toLowerCase();
    if (closing) {
      const at = stack.map((f) => f.tag).lastIndexOf(tag);
      if (at > 0) stack.length = at;
      return token;
    }
    const styleMatch = STYLE_ATTR.exec(attrs);
    const style = styleMatch ? (styleMatch[2] ?? styleMatch[3]) : "";
    let ground: string | null = null;
    for (const m of style.matchAll(BACKGROUND_DECL)) if (normaliseColour(m[2])) ground = m[2];
    // A highlight written by the converter names its colour on the mark as well.
    const named = tag === "mark" ? /\sdata-color\s*=\s*"([^"]*)"/i.exec(attrs) : null;
    if (named && ground === null && normaliseColour(named[1])) ground = named[1];
    const cell = /\sdata-cell-attr="([^"]*)"/i.exec(attrs);
    if (cell && (tag === "td" || tag === "th")) ground = cellLook(cell[1]).shading ?? ground;
    const inkDecl = [...style.matchAll(COLOR_DECL)][0];
    const here = ground ?? top.ground;
    const frame: RunFrame = { tag, ink: top.ink, written: top.written, ground: here };
    let nextStyle = style.replace(BACKGROUND_DECL, (decl, prop: string, value: string) => {
      const to = runs.ground(value);
      return to ? `${prop}: ${to};` : decl;
    });
    if (inkDecl) {
      const was = inkDecl[3].trim();
      let ink = runs.ink(was, here);
      // Dropping the declaration would let an outer colour through.
      if (ink === null && top.written !== null) ink = runs.plainInk;
      frame.ink = was;
      frame.written = ink;
      if (ink !== was) {
        let done = false;
        nextStyle = nextStyle.replace(COLOR_DECL, (decl, before: string) => {
          if (done) return decl;
          done = true;
          return ink === null ? before : `${before}color: ${ink};`;
        });
      }
    }
    let nextAttrs = attrs.replace(/(data-color\s*=\s*")([^"]*)"/i, (whole, start: string, value: string) => {
      const to = runs.ground(value);
      return to ? `${start}${to}"` : whole;
    });
    if (cell) {
      const next = recolouredCellAttr(cell[1], (colour) => runs.ground(colour) ?? undefined);
      if (next) nextAttrs = nextAttrs.replace(cell[0], () => ` data-cell-attr="${next}"`);
    }
    if (styleMatch && nextStyle !== style) {
      const quote = styleMatch[2] === undefined ? "'" : '"';
      nextAttrs = nextAttrs.replace(STYLE_ATTR, (_whole, start: string) => `${start}${quote}${nextStyle}${quote}`);
    }
    if (!VOID_TAGS.has(tag) && !attrs.endsWith("/")) stack.push(frame);
    if (nextAttrs === attrs) return token;
    changed = true;
    return `<${name}${nextAttrs}>`;
  });
  return changed ? out.replace(/\sstyle\s*=\s*"[\s;]*"/gi, "") : html;
}

/** The text and highlight colours used in stored notes, normalised, each once in order of appearance. */
export function collectColours(htmls: string[]): { text: string[]; highlight: string[] } {
  const text: string[] = [];
  const highlight: string[] = [];
  for (const html of htmls) {
    // Declarations, and the shading of table cells, which counts as a highlight.
    for (const m of html.matchAll(
      /(background(?:-color)?|(?:^|[^-\w])color)\s*:\s*([^;"'>]+)|data-cell-attr="([^"]*)"/gi,
    )) {
      const value = m[1] ? m[2] : cellLook(m[3]).shading;
      const colour = value ? normaliseColour(value) : null;
      if (!colour) continue;
      const list = !m[1] || m[1].toLowerCase().startsWith("background") ? highlight : text;
      if (!list.includes(colour)) list.push(colour);
    }
  }
  return { text, highlight };
}
