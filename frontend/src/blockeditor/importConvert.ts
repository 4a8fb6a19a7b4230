// Content the editor did not write, turned into note HTML: plain text and Markdown line by line,
// foreign HTML (HTML files, OneNote pages, pasted pages) by a clean-up walk, then checkbox
// paragraphs into task lists.
import { picturesOnOwnLines } from "./importPictures";
import { convertTable } from "./importTables";
import {
  capNesting,
  frameOf,
  measure,
  parseInPieces,
  runAtOnce,
  runFrames,
  runInSlices,
  siblingsFrame,
  afterWork,
  type Frame,
  type Slicing,
  type Walk,
  type Work,
} from "./importWalk";
import { inkImageHtml, inkPicture } from "./inkSvg";
import { iconMeaning, isTagIcon, type IconMeaning, type TagLookup } from "./noteTagIcons";

import { allowedLink } from "./linkSchemes";
import { leadingMarks, withoutOverrides } from "./bidiControls";
import { textDirection } from "./textDirection";
import { HEADING_TAGS } from "./model";

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

const MARKDOWN_LINK = /\[([^\]\n]+)\]\(([^()\s]+)\)/g;
// Stands for a link taken out of the text while the other rules run: a private-use character, which
// is taken out of the text first.
const HOLD = "\uE000";
const HELD = /\uE000(\d+)\uE000/g;

/**
 * Inline Markdown: code spans, strong and emphasis; later rules apply inside earlier ones. With
 * `links`, `[text](address)` becomes a link when the address is one a note accepts.
 */
export function convertInline(text: string, links = false): string {
  const held: string[] = [];
  // Links are taken out first, so that the emphasis rules never reach into an address.
  const source = links
    ? text
        .replaceAll(HOLD, "")
        .replace(MARKDOWN_LINK, (whole, label: string, href: string) =>
          acceptedLink(href)
            ? `${HOLD}${held.push(`<a href="${quoteAttr(href)}">${convertInline(label)}</a>`) - 1}${HOLD}`
            : whole,
        )
    : text;
  let out = escapeHtml(source);
  out = out.replace(/`([^`]+)`/g, "<code>$1</code>");
  out = out.replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>");
  out = out.replace(/__(.+?)__/g, "<strong>$1</strong>");
  out = out.replace(/\*(.+?)\*/g, "<em>$1</em>");
  out = out.replace(/(^|[^A-Za-z0-9_])_(.+?)_(?![A-Za-z0-9_])/g, "$1<em>$2</em>");
  return held.length ? out.replace(HELD, (_whole, n: string) => held[Number(n)]) : out;
}

/** The addresses of the links `[text](address)` of a Markdown text that a note accepts, in order. */
export function markdownLinks(text: string): string[] {
  return Array.from(text.matchAll(MARKDOWN_LINK), (found) => found[2]).filter(acceptedLink);
}

type ListKind = "task" | "ordered" | "bullet";

interface OpenList {
  kind: ListKind;
  indent: number;
  content: number; // content column of its last item
  number: number;
}

function columns(prefix: string): number {
  let n = 0;
  for (const c of prefix) n += c === "\t" ? 4 : 1;
  return n;
}

const ITEM = /^([ \t]*)(?:([-*+•])|(\d+)([.)])|([☐☑]))([ \t]+)(.*)$/;

/**
 * Plain text or Markdown to note HTML. A `markdown` text (as the AI writes) is read as Markdown
 * reads it: blank lines only part blocks, and links are links; in plain text each blank line is an
 * empty line of the note. `links` reads links alone (lines the AI wrote in place of a note's lines).
 */
export function convertText(
  input: string,
  { markdown = false, links = markdown }: { markdown?: boolean; links?: boolean } = {},
): string {
  const inlineOf = (text: string) => convertInline(text, links);
  const normal = input.replace(/\r\n?/g, "\n");
  // What the AI writes goes into a note without controls that reorder how its text shows.
  const lines = (markdown ? withoutOverrides(normal) : normal).split("\n");
  // Marks that set a line's direction come before its Markdown: set aside, they become its direction.
  const read = lines.map(leadingMarks);
  let out = "";
  const lists: OpenList[] = [];
  const closeList = () => {
    const l = lists.pop()!;
    out += `</li></${l.kind === "ordered" ? "ol" : "ul"}>`;
  };
  const closeAll = () => {
    while (lists.length) closeList();
  };
  let fence: { char: string; size: number; lines: string[] } | null = null;
  for (let i = 0; i < lines.length; i++) {
    if (fence) {
      const raw = lines[i];
      const close = new RegExp(`^\\s*${fence.char === "`" ? "`" : "~"}{${fence.size},}\\s*$`);
      if (close.test(raw)) {
        out += `<pre><code>${escapeHtml(fence.lines.join("\n"))}</code></pre>`;
        fence = null;
      } else {
        fence.lines.push(raw);
      }
      continue;
    }
    const { line: raw, dir } = read[i];
    const dirAttr = dir ? ` dir="${dir}"` : "";
    const open = /^\s*(`{3,}|~{3,})/.exec(raw);
    if (open) {
      closeAll();
      fence = { char: open[1][0], size: open[1].length, lines: [] };
      continue;
    }
    if (raw.trim() === "") {
      if (lists.length) {
        let j = i + 1;
        while (j < lines.length && read[j].line.trim() === "") j++;
        const next = read[j]?.line;
        const top = lists[lists.length - 1];
        if (next !== undefined && (ITEM.test(next) || columns(/^[ \t]*/.exec(next)![0]) >= top.content)) continue;
      }
      closeAll();
      if (!markdown) out += "<p></p>";
      continue;
    }
    const item = ITEM.exec(raw);
    if (item) {
      const indent = columns(item[1]);
      let text = item[7];
      let kind: ListKind = item[2] ? "bullet" : item[3] ? "ordered" : "task";
      let checked = item[5] === "☑";
      const box = /^\[( |x|X)\][ \t]*/.exec(text);
      if (box) {
        kind = "task";
        checked = box[1] !== " ";
        text = text.slice(box[0].length);
      }
      while (lists.length && lists[lists.length - 1].indent > indent) closeList();
      if (lists.length && lists[lists.length - 1].indent === indent && lists[lists.length - 1].kind !== kind)
        closeList();
      const top = lists[lists.length - 1];
      let opened = false;
      if (!top || top.indent < indent) {
        out += kind === "task" ? '<ul data-type="taskList">' : kind === "ordered" ? "<ol>" : "<ul>";
        lists.push({ kind, indent, content: 0, number: 0 });
        opened = true;
      } else {
        out += "</li>";
      }
      const list = lists[lists.length - 1];
      const marker = item[3] ? item[3].length + 1 : 1;
      list.content = indent + marker + columns(item[6]);
      let attrs = "";
      if (kind === "ordered") {
        const n = Number(item[3]);
        if (n > 0 && (opened || (n !== 1 && n !== list.number + 1))) attrs += ` data-pemro-list-start="${n}"`;
        list.number = !opened && n === 1 ? list.number + 1 : n;
      }
      if (kind === "task") attrs += ` data-type="taskItem" data-checked="${checked}"`;
      // An item reads in its own direction, so that the bullets of right-to-left items stand on the right.
      const itemDir = dir ?? (textDirection([text]) === "rtl" ? "rtl" : null);
      if (itemDir) attrs += ` dir="${itemDir}"`;
      out += `<li${attrs}><p>${inlineOf(text)}</p>`;
      continue;
    }
    if (lists.length) {
      const top = lists[lists.length - 1];
      if (columns(/^[ \t]*/.exec(raw)![0]) >= top.content) {
        // Continues the open item after a soft break, inside its paragraph.
        out = out.replace(/<\/p>$/, "") + `<br data-pemro-soft-break="true">${inlineOf(raw.trim())}</p>`;
        continue;
      }
    }
    closeAll();
    const heading = /^(#{1,6})\s+(.*)$/.exec(raw);
    if (heading) {
      out += `<h${heading[1].length}${dirAttr}>${inlineOf(heading[2])}</h${heading[1].length}>`;
    } else if (/^\s*(-{3,}|\*{3,}|_{3,})\s*$/.test(raw)) {
      out += "<hr>";
    } else if (raw.startsWith(">")) {
      out += `<blockquote><p${dirAttr}>${inlineOf(raw.slice(1).replace(/^ /, ""))}</p></blockquote>`;
    } else {
      out += `<p${dirAttr}>${inlineOf(raw.trim())}</p>`;
    }
  }
  closeAll();
  if (fence && fence.lines.length) out += `<pre><code>${escapeHtml(fence.lines.join("\n"))}</code></pre>`;
  return out || "<p></p>";
}

// ---- Foreign HTML ----

const TLDS = new Set(
  (
    "com org net edu gov mil int io ai app dev co me tv fm gg info biz name pro mobi jobs site online store " +
    "shop blog news live cloud tech xyz us uk ca au nz de fr es it nl se no dk fi ch at be ie pt pl cz gr tr jp kr cn in sg hk " +
    "tw id my ph th vn br mx ar cl za eg ae sa il"
  ).split(" "),
);

function knownTld(host: string): boolean {
  const at = host.lastIndexOf(".");
  return at > 0 && TLDS.has(host.slice(at + 1).toLowerCase());
}

export function acceptedLink(href: string): boolean {
  const h = href.trim();
  if (!allowedLink(h)) return false;
  if (/^(?:pemro:|tel:|[#/])/i.test(h)) return true;
  if (h.toLowerCase().startsWith("mailto:")) {
    const domain = h.slice(7).split("?")[0].split("@")[1] ?? "";
    return knownTld(domain);
  }
  const m = /^https?:\/\/([^/?#:]+)/i.exec(h);
  if (!m) return false;
  const host = m[1].replace(/^[^@]*@/, "");
  return host.toLowerCase() === "localhost" || /^\d{1,3}(\.\d{1,3}){3}$/.test(host) || knownTld(host);
}

function acceptedImage(src: string): boolean {
  return /^(data:image\/|https?:)/i.test(src.trim());
}

const BLOCK_CHILDREN = new Set([
  "P",
  "DIV",
  "UL",
  "OL",
  "TABLE",
  "BLOCKQUOTE",
  "PRE",
  "HR",
  "SECTION",
  "ARTICLE",
  ...HEADING_TAGS,
]);
const GONE = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "HEAD", "TEMPLATE"]);
const quoteAttr = (s: string) => escapeHtml(s).replace(/"/g, "&quot;");

/** Nesting deeper than this is read as plain text, as the note reader reads it. */
export const MAX_IMPORT_DEPTH = 128;

/** A file the page carried that does not become part of the note. */
export interface Attachment {
  name: string;
  size?: number;
}

/** How tags are matched with line tags: see noteTagIcons. */
export interface ForeignOptions extends TagLookup {
  /** The line that stands in the note for an attachment that was not imported. */
  attachmentLine?: (name: string, size: number | undefined) => string;
  /** The name given to an attachment whose page kept only its contents. */
  unnamedAttachment?: string;
  /**
   * The page's title where its source names it apart from its HTML (a OneNote page's HTML holds
   * no title element, and its first text may be its printout's file).
   */
  pageTitle?: string;
}

interface ConvertedPage {
  html: string;
  attachments: Attachment[];
  /** The page's own title: its title element, else its first h1 to h3, else its first line of text, cut to 80 characters. */
  title: string;
}

interface Context {
  options: ForeignOptions;
  attachments: Attachment[];
}

/** A file size as the desktop's file manager shows it (decimal units); the converter says sizes the same way. */
export function fileSizeText(bytes: number): string {
  if (bytes < 1000) return `${bytes} B`;
  if (bytes < 1000 * 1000) return `${Math.round(bytes / 1000)} KB`;
  const giga = bytes >= 1000 * 1000 * 1000;
  return `${(bytes / (giga ? 1e9 : 1e6)).toFixed(1).replace(/\.0$/, "")} ${giga ? "GB" : "MB"}`;
}

const englishAttachmentLine = (name: string, size: number | undefined) =>
  `📎 ${name}${size !== undefined ? `, ${fileSizeText(size)}` : ""} — not imported`;

const MIME_EXTENSIONS: Record<string, string> = {
  "application/pdf": "pdf",
  "application/msword": "doc",
  "application/vnd.ms-excel": "xls",
  "application/vnd.ms-powerpoint": "ppt",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document": "docx",
  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet": "xlsx",
  "application/vnd.openxmlformats-officedocument.presentationml.presentation": "pptx",
  "application/zip": "zip",
  "text/plain": "txt",
  "text/csv": "csv",
  "audio/mpeg": "mp3",
  "audio/wav": "wav",
  "video/mp4": "mp4",
};

function hasBlockChild(el: Element): boolean {
  for (let c = el.firstElementChild; c; c = c.nextElementSibling) if (BLOCK_CHILDREN.has(c.tagName)) return true;
  return false;
}

// The element's children that are note-tag icons, read without a copy of its children (most have none).
function iconChildren(el: Element): Element[] {
  const icons: Element[] = [];
  for (let c = el.firstElementChild; c; c = c.nextElementSibling) if (isTagIcon(c)) icons.push(c);
  return icons;
}

function styleValue(style: string, name: string): string | null {
  for (const part of style.split(";")) {
    const at = part.indexOf(":");
    if (at > 0 && part.slice(0, at).trim() === name) return part.slice(at + 1).trim();
  }
  return null;
}

const flatText = (el: Node) => (el.textContent ?? "").replace(/\s+/g, " ").trim();

const SEPARATING = new Set([...BLOCK_CHILDREN, "LI", "BR", "TR", "TD", "TH", "DT", "DD"]);

// Nodes a frame over a large subtree reads between two steps of the walk.
const NODES_PER_STEP = 1024;

/**
 * The text of a subtree with blocks kept apart by a space, walked without recursion a stretch of
 * nodes per step, then given to `finish`.
 */
function textOfBlocks(root: Element, finish: (text: string) => string): Frame {
  // What never shows (a script's or a style's text) is passed over with its whole subtree.
  const walker = root.ownerDocument.createTreeWalker(root, 1 | 4, {
    acceptNode: (n) => (n.nodeType === 1 && GONE.has((n as Element).tagName) ? 2 : 1),
  });
  const parts: string[] = [];
  let node = walker.nextNode();
  return frameOf(
    () => {
      if (!node) return null;
      for (let seen = 0; node && seen < NODES_PER_STEP; seen++, node = walker.nextNode()) {
        if (node.nodeType === 1) {
          if (SEPARATING.has((node as Element).tagName)) parts.push(" ");
          continue;
        }
        const before = node.previousSibling;
        if (before?.nodeType === 1 && SEPARATING.has((before as Element).tagName)) parts.push(" ");
        parts.push(node.nodeValue ?? "");
      }
      return "";
    },
    () => finish(parts.join("").replace(/\s+/g, " ").trim()),
  );
}

// ---- Attachments ----

function lastPart(address: string): string {
  const path = address.split(/[?#]/)[0];
  const name = path.slice(path.lastIndexOf("/") + 1);
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

function dataSize(address: string): number | undefined {
  const m = /^data:[^,]*;base64,(.*)$/is.exec(address);
  if (!m) return undefined;
  const body = m[1].replace(/\s+/g, "");
  return Math.floor((body.length * 3) / 4) - (body.endsWith("==") ? 2 : body.endsWith("=") ? 1 : 0);
}

const UNITS: Record<string, number> = { b: 1, byte: 1, bytes: 1, kb: 1000, mb: 1000 * 1000, gb: 1000 * 1000 * 1000 };

// The kind of a file kept only as its bytes, told by how they start (an Office file is a zip
// archive whose first entries are named after the application's folder).
function sniffedExtension(base64: string): string | undefined {
  let head: string;
  try {
    head = atob(base64.replace(/\s+/g, "").slice(0, 1 << 16));
  } catch {
    return undefined;
  }
  if (head.startsWith("PK\x03\x04"))
    return head.includes("word/") ? "docx" : head.includes("xl/") ? "xlsx" : head.includes("ppt/") ? "pptx" : "zip";
  if (head.startsWith("%PDF")) return "pdf";
  if (head.startsWith("\x89PNG")) return "png";
  if (head.startsWith("\xff\xd8\xff")) return "jpg";
  if (head.startsWith("GIF8")) return "gif";
  return undefined;
}

function sizeInText(text: string): number | undefined {
  const m = /(\d+(?:[.,]\d+)?)\s*(bytes?|kb|mb|gb|b)\b/i.exec(text);
  return m ? Math.round(Number(m[1].replace(",", ".")) * UNITS[m[2].toLowerCase()]) : undefined;
}

const ATTACHMENT_TAGS = new Set(["A", "EMBED", "OBJECT", "AUDIO", "VIDEO"]);

/** The attachment an element stands for: a download link, or an embedded file or player. */
function attachmentOf(el: Element, ctx: Context): Attachment | null {
  const tag = el.tagName;
  // Asked of every element the walk meets: most are of no kind that can be one.
  if (!ATTACHMENT_TAGS.has(tag)) return null;
  const unnamed = ctx.options.unnamedAttachment ?? "attachment";
  const declared = Number(el.getAttribute("data-size") ?? el.getAttribute("data-bytes"));
  const given = Number.isFinite(declared) && declared >= 0 && el.hasAttribute("data-size") ? declared : undefined;
  if (tag === "A" && el.hasAttribute("download")) {
    const href = el.getAttribute("href") ?? "";
    const name =
      (el.getAttribute("download") ?? "").trim() ||
      (href && !href.startsWith("data:") ? lastPart(href) : "") ||
      flatText(el) ||
      unnamed;
    return { name, size: given ?? (href.startsWith("data:") ? dataSize(href) : sizeInText(flatText(el))) };
  }
  if (tag !== "EMBED" && tag !== "OBJECT" && tag !== "AUDIO" && tag !== "VIDEO") return null;
  const src =
    el.getAttribute("src") ?? el.getAttribute("data") ?? el.querySelector("source")?.getAttribute("src") ?? "";
  if (src.startsWith("data:")) {
    const type = /^data:([^;,]*)/.exec(src)?.[1].toLowerCase() ?? "";
    const known =
      type === "application/octet-stream"
        ? undefined
        : (MIME_EXTENSIONS[type] ?? /\/(?:x-)?([a-z0-9]{1,5})$/.exec(type)?.[1]);
    const ext = known ?? sniffedExtension(src.slice(src.indexOf(",") + 1));
    return { name: ext ? `${unnamed}.${ext}` : unnamed, size: given ?? dataSize(src) };
  }
  return { name: (src && lastPart(src)) || el.getAttribute("title") || unnamed, size: given };
}

// The picture an attachment holds, as a data address the note can show; null for any other file.
// Only kinds every view draws: a vector picture could carry scripts.
function attachedPicture(el: Element): string | null {
  const address = (
    el.tagName === "A" ? el.getAttribute("href") : (el.getAttribute("src") ?? el.getAttribute("data"))
  )?.trim();
  return address && /^data:image\/(?:png|jpeg|gif|webp|bmp);base64,/i.test(address) ? address : null;
}

function attachmentText(attachment: Attachment, ctx: Context): string {
  ctx.attachments.push(attachment);
  return escapeHtml((ctx.options.attachmentLine ?? englishAttachmentLine)(attachment.name, attachment.size));
}

// ---- Inline content ----

const WRAP: Record<string, string> = {
  STRONG: "strong",
  B: "strong",
  EM: "em",
  I: "em",
  U: "u",
  INS: "u",
  S: "s",
  STRIKE: "s",
  DEL: "s",
  CODE: "code",
  MARK: "mark",
};

function inline(node: Node, depth: number, ctx: Context): Work {
  // A line end in HTML text is a space between words.
  if (node.nodeType === 3) return escapeHtml((node.nodeValue ?? "").replace(/[ \t]*[\r\n]+[ \t]*/g, " "));
  if (node.nodeType !== 1) return "";
  const el = node as Element;
  const tag = el.tagName;
  if (GONE.has(tag) || isTagIcon(el)) return "";
  if (tag === "BR") return "<br>";
  if (el.localName === "svg") {
    const picture = inkPicture(el);
    return picture ? inkImageHtml(picture) : "";
  }
  if (tag === "IMG") {
    const src = el.getAttribute("src") ?? "";
    return acceptedImage(src) ? `<img src="${quoteAttr(src)}" alt="${quoteAttr(el.getAttribute("alt") ?? "")}">` : "";
  }
  const attachment = attachmentOf(el, ctx);
  if (attachment) {
    // A picture attached as a file is kept as a picture, named by its file.
    const picture = attachedPicture(el);
    return picture
      ? `<img src="${quoteAttr(picture)}" alt="${quoteAttr(attachment.name)}">`
      : attachmentText(attachment, ctx);
  }
  if (depth >= MAX_IMPORT_DEPTH) return escapeHtml(el.textContent ?? "");
  return siblingsFrame(
    el.firstChild,
    (child) => inline(child, depth + 1, ctx),
    (html) => inlineMarks(el, html),
  );
}

// An element's own marks (its tag, link and style) around the inline content of its children.
function inlineMarks(el: Element, html: string): string {
  const tag = el.tagName;
  if (html === "") return "";
  if (WRAP[tag]) html = `<${WRAP[tag]}>${html}</${WRAP[tag]}>`;
  if (tag === "A") {
    const href = el.getAttribute("href") ?? "";
    if (href && acceptedLink(href)) html = `<a href="${quoteAttr(href)}">${html}</a>`;
  }
  const style = (el.getAttribute("style") ?? "").toLowerCase();
  if (style) {
    const weight = styleValue(style, "font-weight");
    if (weight && (weight === "bold" || weight === "bolder" || Number(weight) >= 600))
      html = `<strong>${html}</strong>`;
    if (styleValue(style, "font-style") === "italic") html = `<em>${html}</em>`;
    const decoration = `${styleValue(style, "text-decoration") ?? ""} ${styleValue(style, "text-decoration-line") ?? ""}`;
    if (decoration.includes("underline")) html = `<u>${html}</u>`;
    if (decoration.includes("line-through")) html = `<s>${html}</s>`;
    const color = styleValue(style, "color");
    if (color) html = `<span style="color: ${quoteAttr(color)}">${html}</span>`;
    const bg = styleValue(style, "background-color") ?? styleValue(style, "background");
    if (bg && bg !== "transparent" && bg !== "none") {
      html = `<mark data-color="${quoteAttr(bg)}" style="background-color: ${quoteAttr(bg)}">${html}</mark>`;
    }
  }
  return html;
}

function inlineOfChildren(
  el: Element,
  depth: number,
  ctx: Context,
  finish: (html: string) => string,
  skip?: (n: Node) => boolean,
): Frame {
  return siblingsFrame(el.firstChild, (child) => (skip?.(child) ? "" : inline(child, depth + 1, ctx)), finish);
}

// Space at the end of a block's content is layout, not text (space at its start can mark a continued task).
const trimmed = (html: string) => html.replace(/[ \t]+((?:<\/[a-z]+>)*)$/, "$1");

function isBlankHtml(html: string): boolean {
  return (
    html
      .replace(/<br>/g, "")
      .replace(/&nbsp;|\u00a0/g, " ")
      .trim() === "" && !html.includes("<img")
  );
}

function isCheckbox(el: Element): boolean {
  return (
    (el.tagName === "INPUT" && (el.getAttribute("type") ?? "").toLowerCase() === "checkbox") ||
    el.getAttribute("role") === "checkbox"
  );
}

// ---- Blocks ----

// A list item's own note-tag icons (not those of its nested lists), taken out of it.
function takeIcons(li: Element, ctx: Context): IconMeaning[] {
  const icons = Array.from(li.querySelectorAll(".note-tag-icon")).filter((icon) => icon.closest("li") === li);
  const meanings = icons.map((icon) => iconMeaning(icon, ctx.options));
  icons.forEach((icon) => icon.remove());
  return meanings;
}

const tagsAttrOf = (meanings: IconMeaning[]) => {
  const tags = meanings.flatMap((m) => (m.tag ? [m.tag] : []));
  return tags.length ? ` data-pemro-tags="${tags.join(",")}"` : "";
};

function convertList(list: Element, depth: number, ctx: Context): Frame {
  let out = "";
  let open: string | null = null;
  const start = Number(list.getAttribute("start"));
  let number = Number.isInteger(start) && start > 0 ? start : 1;
  let first = true;
  // OneNote puts tagged paragraphs in a list of their own; they are paragraphs, not list items.
  const taggedParagraphs = list.classList.contains("tagged-list");
  const close = () => {
    if (open) out += open === "ordered" ? "</ol>" : "</ul>";
    open = null;
  };
  const items = Array.from(list.children).filter((li) => li.tagName === "LI");
  let at = 0;
  const item = (li: Element): Frame => {
    const meanings = takeIcons(li, ctx);
    const tagBox = meanings.find((m) => m.checkbox)?.checkbox;
    const box = Array.from(li.querySelectorAll("input, [role=checkbox]")).find(
      (b) => isCheckbox(b) && b.closest("li") === li,
    );
    const task = tagBox !== undefined || li.getAttribute("data-type") === "taskItem" || box !== undefined;
    const checked =
      tagBox?.checked ||
      li.getAttribute("data-checked") === "true" ||
      (box !== undefined &&
        (box.getAttribute("aria-checked") === "true" ||
          box.getAttribute("data-checked") === "true" ||
          (box as HTMLInputElement).checked ||
          box.hasAttribute("checked")));
    if (task && box) {
      const label = li.querySelector("label") ?? box;
      label?.remove();
    }
    const kind = task ? "task" : taggedParagraphs ? "paragraph" : list.tagName === "OL" ? "ordered" : "bullet";
    if (kind !== open) {
      close();
      if (kind !== "paragraph")
        out += kind === "task" ? '<ul data-type="taskList">' : kind === "ordered" ? "<ol>" : "<ul>";
      open = kind === "paragraph" ? null : kind;
      first = true;
    }
    const nested = Array.from(li.children).filter((c) => c.tagName === "UL" || c.tagName === "OL");
    // The item's own line first, then its nested lists one by one.
    const steps: (() => Work)[] = [
      () =>
        inlineOfChildren(
          li,
          depth + 1,
          ctx,
          (html) => html,
          (n) => nested.includes(n as Element),
        ),
      ...nested.map(
        (n) => () =>
          depth + 2 >= MAX_IMPORT_DEPTH
            ? `<ul><li><p>${escapeHtml(flatText(n))}</p></li></ul>`
            : convertList(n, depth + 2, ctx),
      ),
    ];
    let step = 0;
    return frameOf(
      () => (step < steps.length ? steps[step++]() : null),
      ([line, ...lists]) => {
        let content = trimmed(line);
        if (task) content = content.replace(/\s+/g, " ").trim();
        const value = Number(li.getAttribute("value"));
        const hasValue = Number.isInteger(value) && value > 0;
        if (hasValue) number = value;
        let attrs = tagsAttrOf(meanings);
        if (task) attrs = ` data-type="taskItem" data-checked="${checked}"${attrs}`;
        else if (kind === "ordered" && (first || hasValue)) attrs += ` data-pemro-list-start="${number}"`;
        if (kind === "ordered") number++;
        const inner = lists.join("");
        first = false;
        return kind === "paragraph"
          ? (isBlankHtml(content) ? "" : `<p${attrs}>${content}</p>`) + inner
          : `<li${attrs}><p>${isBlankHtml(content) ? "<br>" : content}</p>${inner}</li>`;
      },
    );
  };
  return {
    next: () => (at < items.length ? item(items[at++]) : null),
    take: (html) => {
      out += html;
    },
    end: () => {
      close();
      return out;
    },
  };
}

// A paragraph marked by note-tag icons: a check box makes it a task, a known icon tags it.
function withMeanings(html: string, meanings: IconMeaning[]): string {
  const tagsAttr = tagsAttrOf(meanings);
  const box = meanings.find((m) => m.checkbox)?.checkbox;
  const first = /^<(p|h[1-6])>([\s\S]*?)<\/\1>/.exec(html);
  if (box && first) {
    return (
      `<ul data-type="taskList"><li data-type="taskItem" data-checked="${box.checked}"${tagsAttr}><p>${first[2]}</p></li></ul>` +
      html.slice(first[0].length)
    );
  }
  return tagsAttr
    ? html.replace(/^<(p|h[1-6]|li)(?=[\s>])|^(<(?:ul|ol)[^>]*>)<li(?=[\s>])/, (_all, block, list) =>
        block ? `<${block}${tagsAttr}` : `${list}<li${tagsAttr}`,
      )
    : html;
}

function convertChildren(el: Element, depth: number, ctx: Context, finish?: (html: string) => string): Frame {
  return siblingsFrame(el.firstChild, (child) => convertNode(child, depth + 1, ctx), finish);
}

function convertNode(node: Node, depth: number, ctx: Context): Work {
  if (node.nodeType === 3) {
    const text = (node.nodeValue ?? "").replace(/\s*[\r\n]+\s*/g, " ").trim();
    return text ? `<p>${escapeHtml(text)}</p>` : "";
  }
  if (node.nodeType !== 1) return "";
  const el = node as Element;
  const tag = el.tagName;
  if (GONE.has(tag) || isTagIcon(el)) return "";
  if (depth >= MAX_IMPORT_DEPTH) return textOfBlocks(el, (text) => (text ? `<p>${escapeHtml(text)}</p>` : ""));
  const icons = iconChildren(el);
  if (icons.length) {
    const meanings = icons.map((icon) => iconMeaning(icon, ctx.options));
    icons.forEach((icon) => icon.remove());
    return afterWork(convertNode(el, depth, ctx), (html) => withMeanings(html, meanings));
  }
  if (/^H[1-6]$/.test(tag)) {
    const name = tag.toLowerCase();
    return inlineOfChildren(el, depth, ctx, (html) => (isBlankHtml(html) ? "" : `<${name}>${html}</${name}>`));
  }
  switch (tag) {
    case "BLOCKQUOTE":
      return convertChildren(el, depth, ctx, (inner) => (inner ? `<blockquote>${inner}</blockquote>` : ""));
    case "PRE": {
      const text = el.textContent ?? "";
      return text.trim() ? `<pre><code>${escapeHtml(text)}</code></pre>` : "";
    }
    case "HR":
      return "<hr>";
    case "UL":
    case "OL":
      return convertList(el, depth, ctx);
    case "TABLE":
      return convertTable(el, depth, (cell, d) => convertChildren(cell, d, ctx));
  }
  if (tag === "IMG" || el.localName === "svg" || attachmentOf(el, ctx))
    return afterWork(inline(el, depth, ctx), (html) => (html ? `<p>${html}</p>` : ""));
  if (hasBlockChild(el)) return convertChildren(el, depth, ctx);
  return inlineOfChildren(el, depth, ctx, (inner) => {
    const html = trimmed(inner);
    return isBlankHtml(html) ? "" : `<p>${html}</p>`;
  });
}

const BOX = /^[ \t\u00a0]*([☐☑]) /;

/** Paragraphs and headings starting with a checkbox become task items, at every level. */
function* checkboxParagraphs(root: Element): Walk<void> {
  const isBlock = (el: Element) => el.tagName === "P" || /^H[1-6]$/.test(el.tagName);
  const stripLeading = (el: Element, pattern: RegExp) => {
    const walker = el.ownerDocument.createTreeWalker(el, 4);
    const first = walker.nextNode();
    if (first) first.nodeValue = (first.nodeValue ?? "").replace(pattern, "");
  };
  // One level per element being read: its children as they were when it was reached, and the
  // task list its boxed paragraphs are gathering into.
  interface Level {
    children: Node[];
    at: number;
    list: Element | null;
    lastItem: Element | null;
  }
  const levelOf = (parent: Element): Level | null =>
    parent.tagName === "PRE" || parent.tagName === "CODE"
      ? null
      : { children: Array.from(parent.childNodes), at: 0, list: null, lastItem: null };
  const stack = [levelOf(root)].filter((level) => level !== null);
  for (let steps = 1; stack.length; steps++) {
    if (steps % 64 === 0) yield;
    const level = stack[stack.length - 1];
    if (level.at >= level.children.length) {
      stack.pop();
      continue;
    }
    const child = level.children[level.at++];
    if (child.nodeType !== 1) {
      if (child.nodeType === 3 && (child.nodeValue ?? "").trim() === "") continue;
      level.list = null;
      continue;
    }
    const el = child as Element;
    const text = isBlock(el) ? (el.textContent ?? "") : "";
    const box = isBlock(el) ? BOX.exec(text) : null;
    if (box) {
      const doc = el.ownerDocument;
      if (!level.list) {
        level.list = doc.createElement("ul");
        level.list.setAttribute("data-type", "taskList");
        el.before(level.list);
      }
      const li = doc.createElement("li");
      li.setAttribute("data-type", "taskItem");
      li.setAttribute("data-checked", String(box[1] === "☑"));
      const p = doc.createElement("p");
      stripLeading(el, BOX);
      p.append(...Array.from(el.childNodes));
      li.append(p);
      level.list.append(li);
      el.remove();
      level.lastItem = li;
      continue;
    }
    if (
      level.list &&
      level.lastItem &&
      isBlock(el) &&
      /^[ \t\u00a0]{2,}/.test(text) &&
      !/^[ \t\u00a0]+([☐☑] |• |\d+\. )/.test(text)
    ) {
      const p = el.ownerDocument.createElement("p");
      stripLeading(el, /^[ \t\u00a0]+/);
      p.append(...Array.from(el.childNodes));
      level.lastItem.append(p);
      el.remove();
      continue;
    }
    level.list = null;
    level.lastItem = null;
    const inner = el.children.length ? levelOf(el) : null;
    if (inner) stack.push(inner);
  }
}

// Where a picture is placed on its page by position alone, in pixels; null when it is not.
function placeOf(node: Node | undefined): { top: number; left: number } | null {
  if (!node || node.nodeType !== 1 || (node as Element).tagName !== "IMG") return null;
  const style = ((node as Element).getAttribute("style") ?? "").toLowerCase();
  if (styleValue(style, "position") !== "absolute") return null;
  const top = parseFloat(styleValue(style, "top") ?? "");
  const left = parseFloat(styleValue(style, "left") ?? "");
  return Number.isFinite(top) ? { top, left: Number.isFinite(left) ? left : 0 } : null;
}

/**
 * Pictures that follow one another and are placed by position alone (a printout's pages, written
 * last page first) are put in the order they are seen, top to bottom and then left to right: the
 * note has no positions, only order.
 */
function picturesInPlaceOrder(parent: Element): void {
  let run: { node: Element; top: number; left: number }[] = [];
  const settle = () => {
    if (run.length > 1) {
      const after = run[run.length - 1].node.nextSibling;
      const sorted = [...run].sort((a, b) => a.top - b.top || a.left - b.left);
      for (const picture of sorted) parent.insertBefore(picture.node, after);
    }
    run = [];
  };
  for (const node of Array.from(parent.childNodes)) {
    if (node.nodeType === 3 && (node.nodeValue ?? "").trim() === "") continue;
    const place = placeOf(node);
    if (place) run.push({ node: node as Element, ...place });
    else settle();
  }
  settle();
}

// A printout keeps the file it was printed from: named by a number of OneNote's own when it was
// printed from another program ("{8B115CF1-…}.xps").
const OWN_NAME = /^\{[0-9a-f]{8}(?:-[0-9a-f]{4}){3}-[0-9a-f]{12}\}(\.[a-z0-9]{1,8})$/i;

/**
 * A printout's file stands before its pages; its line goes after them, so the note (and its
 * preview) starts with what the pages show. A file OneNote named by a number of its own takes the
 * page's title.
 */
function printoutFilesAfterPages(parent: Element, title: string): void {
  const children = Array.from(parent.childNodes).filter(
    (node) => node.nodeType !== 3 || (node.nodeValue ?? "").trim() !== "",
  );
  children.forEach((node, at) => {
    const el = node as Element;
    if (node.nodeType !== 1 || !ATTACHMENT_TAGS.has(el.tagName) || !placeOf(children[at + 1])) return;
    let last = at + 1;
    while (placeOf(children[last + 1])) last++;
    children[last].after(el);
    const own = OWN_NAME.exec((el.getAttribute("download") ?? "").trim());
    if (el.tagName === "A" && own && title) {
      el.setAttribute("download", `${title}${own[1]}`);
      el.textContent = `${title}${own[1]}`;
    }
  });
}

const parseWhole = (h: string) => new DOMParser().parseFromString(h, "text/html");

const cleanText = (text: string | null | undefined) => (text ?? "").replace(/\s+/g, " ").trim();

/** The title of an HTML page: its title element, else its first h1 to h3, else its first line of text (80 characters). */
function* documentTitle(doc: Document): Walk<string> {
  const walker = doc.createTreeWalker(doc.documentElement ?? doc, 1);
  let heading = "";
  let seen = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (++seen % 2048 === 0) yield;
    const tag = (node as Element).tagName;
    if (tag === "TITLE" && cleanText(node.textContent)) return cleanText(node.textContent);
    if (!heading && (tag === "H1" || tag === "H2" || tag === "H3")) heading = cleanText(node.textContent);
  }
  if (heading) return heading;
  const line = /[^\S\n]*(\S[^\n]*)/.exec(doc.body?.textContent ?? "");
  return line ? [...line[1].trim().slice(0, 160)].slice(0, 80).join("") : "";
}

// What the walk wrote is nested no deeper than it allows, so reading it back (`parseOwn`) needs
// no cap on its nesting.
function* foreignHtml(
  html: string,
  options: ForeignOptions,
  parse: (html: string) => Walk<Document>,
  parseOwn: (html: string) => Walk<Document>,
): Walk<ConvertedPage> {
  const ctx: Context = { options, attachments: [] };
  let start = performance.now();
  const doc = yield* parse(html);
  measure("parse", start);
  start = performance.now();
  const title = yield* documentTitle(doc);
  measure("title", start);
  start = performance.now();
  picturesInPlaceOrder(doc.body);
  printoutFilesAfterPages(doc.body, options.pageTitle ?? title);
  const written = yield* runFrames(siblingsFrame(doc.body.firstChild, (child) => convertNode(child, 0, ctx)));
  measure("walk", start);
  start = performance.now();
  const again = (yield* parseOwn(`<!doctype html><body>${written}`)).body;
  measure("parse written", start);
  // Each pass visits every block: one that would find nothing (no box character, no picture in
  // what the walk wrote) is left out, which on a large page is most of the clean-up's time.
  start = performance.now();
  if (/[☐☑]/.test(written)) yield* checkboxParagraphs(again);
  measure("check boxes", start);
  start = performance.now();
  if (written.includes("<img")) yield* picturesOnOwnLines(again);
  measure("pictures", start);
  start = performance.now();
  const cleaned = again.innerHTML.trim();
  measure("serialize", start);
  return { html: cleaned, attachments: ctx.attachments, title };
}

/** Foreign HTML to note HTML at once (a paste, a small page); `parse` is the page's HTML parser. */
export function convertForeignPage(
  html: string,
  options: ForeignOptions = {},
  parse: (html: string) => Document = parseWhole,
): ConvertedPage {
  // eslint-disable-next-line require-yield
  const whole = function* (h: string): Walk<Document> {
    return parse(h);
  };
  return runAtOnce(foreignHtml(html, options, whole, whole));
}

export function convertForeignHtml(html: string, parse: (html: string) => Document = parseWhole): string {
  return convertForeignPage(html, {}, parse).html;
}

/** Foreign HTML to note HTML in slices that leave the page its frames; rejects when cancelled. */
export function convertForeignPageInSlices(
  html: string,
  options: ForeignOptions = {},
  slicing: Slicing = {},
): Promise<ConvertedPage> {
  const parse = function* (h: string): Walk<Document> {
    const start = performance.now();
    const capped = yield* capNesting(h, MAX_IMPORT_DEPTH + 8);
    measure("cap nesting", start);
    return yield* parseInPieces(capped, parseWhole);
  };
  const parseOwn = (h: string) => parseInPieces(h, parseWhole);
  return runInSlices(foreignHtml(html, options, parse, parseOwn), slicing);
}
