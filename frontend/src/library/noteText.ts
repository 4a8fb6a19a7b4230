// A note's text as a reader sees it, out of its HTML: tags dropped (a block's tags leave a space),
// script and style left out, entities decoded, runs of white space one space. The note list, Home
// and the quick notes show its start as a note's preview; the core reads notes the same way for
// Find in all notes (src/note_search/note_text.cpp), both held to fixtures/noteText.cases.json.
import { cutText } from "../blockeditor/cutText";
import { translate } from "../strings";

const ENTITIES = new Map([
  ["nbsp", " "],
  ["lt", "<"],
  ["gt", ">"],
  ["quot", '"'],
  ["apos", "'"],
  ["amp", "&"],
]);
const BLOCK_TAGS = [
  "p",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "li",
  "div",
  "blockquote",
  "pre",
  "td",
  "th",
  "tr",
  "br",
  "hr",
  "figure",
  "figcaption",
];
const SCRIPT = /<(script|style)\b/i;
const SCRIPT_ALL = /<(script|style)\b[\s\S]*?<\/\1>/gi;
const ENTITY = /&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi;
const SLASH = 47;

/** The HTML with every script and style element, with what it holds, left out. */
const withoutScripts = (html: string) =>
  (html.includes("<s") || html.includes("<S")) && SCRIPT.test(html) ? html.replace(SCRIPT_ALL, " ") : html;

/** The character a numbered entity stands for, or null when the number names none. */
const numbered = (code: number) => (code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : null);

/** The text of a named entity (its name without "&" and ";", in either case), if it is one read. */
const namedEntity = (name: string) => ENTITIES.get(name.toLowerCase());

// A tag's name as one number, letters of either case alike: names of up to ten letters and digits
// fit exactly in a double.
const MAX_KEYED_NAME = 10;
function nameDigit(code: number): number {
  if (code >= 48 && code <= 57) return code - 47;
  if (code >= 97 && code <= 122) return code - 86;
  if (code >= 65 && code <= 90) return code - 54;
  return code === 95 ? 37 : 0;
}
const BLOCK_KEYS = new Set(
  BLOCK_TAGS.map((name) => [...name].reduce((key, c) => key * 38 + nameDigit(c.charCodeAt(0)), 0)),
);

/** Whether the tag whose name starts at `from` (after its "<") and which ends at `close` is a block's. */
function isBlockTag(html: string, from: number, close: number): boolean {
  if (html.charCodeAt(from) === SLASH) from++;
  let key = 0;
  for (let at = from; at < close; at++) {
    const digit = nameDigit(html.charCodeAt(at));
    if (digit === 0) break;
    if (at - from === MAX_KEYED_NAME) return false;
    key = key * 38 + digit;
  }
  return BLOCK_KEYS.has(key);
}

// Every "<" up to the first ">" after it dropped, whatever it holds, a space left for a block's tag;
// a "<" with no ">" after it is text.
function dropTags(html: string): string {
  let open = html.indexOf("<");
  if (open < 0) return html;
  const kept: string[] = [];
  let from = 0;
  while (open >= 0) {
    const close = html.indexOf(">", open + 1);
    if (close < 0) break;
    kept.push(html.slice(from, open));
    if (isBlockTag(html, open + 1, close)) kept.push(" ");
    from = close + 1;
    open = html.indexOf("<", from);
  }
  kept.push(html.slice(from));
  return kept.join("");
}

/** Tags dropped (blocks kept apart by a space) and entities decoded, white space as it was. */
function withoutTags(html: string): string {
  const text = dropTags(withoutScripts(html));
  if (!text.includes("&")) return text;
  return text.replace(ENTITY, (whole, name: string) => {
    if (name[0] !== "#") return namedEntity(name) ?? whole;
    const hex = name[1] === "x" || name[1] === "X";
    return numbered(Number.parseInt(name.slice(hex ? 2 : 1), hex ? 16 : 10)) ?? whole;
  });
}

/** A note's readable text: tags dropped, blocks kept apart by a space, entities decoded. */
export function noteText(html: string): string {
  // Runs of white space become one space; a lone space, by far the most common, is left alone.
  return withoutTags(html)
    .replace(/\s{2,}|[^\S ]/g, " ")
    .trim();
}

// The line an import leaves for a file it did not bring in ("📎 plan.xps, 1.2 MB — not imported"),
// in either language: its start and its end, as the strings write it.
const ATTACHMENT_LINES = (["en", "ar"] as const).map((language) => {
  const [start, end] = translate(language, "importsAttachmentLineNoSize", { name: "\u0000" }).split("\u0000");
  return { start, end };
});
const PARAGRAPH = /<p\b[^>]*>[\s\S]*?<\/p>/gi;

/** Whether a paragraph's text is only such a line. */
function isAttachmentLine(text: string): boolean {
  return ATTACHMENT_LINES.some(({ start, end }) => text.startsWith(start) && text.endsWith(end));
}

/** The HTML without its attachment lines: a printout's note would otherwise be previewed by its file. */
const withoutAttachmentLines = (html: string) =>
  html.includes(ATTACHMENT_LINES[0].start.trim())
    ? html.replace(PARAGRAPH, (p) => (isAttachmentLine(noteText(p)) ? " " : p))
    : html;

/**
 * The start of a note's readable text, at most `max` characters, cut with an ellipsis; lines for
 * attachments an import left out are passed over while any other text follows.
 */
export function previewText(html: string, max = 140): string {
  // Read from the note's start, up to a tag's end, until it gives more than the preview shows: the
  // preview follows each save, and reading a long note whole took the page at each pause in typing.
  for (let reach = 8 * max + 256; ; reach *= 4) {
    const start = reach >= html.length ? html : html.slice(0, html.lastIndexOf(">", reach) + 1);
    // A script or style cut at the start's end would read as text.
    const read = start !== html && SCRIPT.test(start) ? html : start;
    const text = noteText(withoutAttachmentLines(read)) || (read === html ? noteText(html) : "");
    if (read === html || text.length > max + 1) return text.length > max ? `${cutText(text, max - 1)}…` : text;
  }
}
