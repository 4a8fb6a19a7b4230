// A note's text as a reader sees it, out of its HTML: tags dropped (a block's tags leave a space),
// script and style left out, entities decoded; and the words of that text, split at white space
// exactly as `split(/\s+/)` splits it, read in one pass over the HTML without building the text.
import { roomFor, type WordTable } from "./wordTable";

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

const withoutScripts = (html: string) =>
  (html.includes("<s") || html.includes("<S")) && SCRIPT.test(html) ? html.replace(SCRIPT_ALL, " ") : html;

// The character a numbered entity stands for, or null when the number names none.
const numbered = (code: number) => (code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : null);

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
    if (name[0] !== "#") return ENTITIES.get(name.toLowerCase()) ?? whole;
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

/** Whether a UTF-16 code unit is white space as `\s` means it. */
function isSpace(code: number): boolean {
  if (code === 32 || (code >= 9 && code <= 13)) return true;
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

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

const LESS = 60;
const AMP = 38;
const HASH_SIGN = 35;
const SEMICOLON = 59;
const SLASH = 47;

// Whether the tag whose name starts at `from` (after its "<") and which ends at `close` is a block's.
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

function digitOf(code: number, hex: boolean): number {
  if (code >= 48 && code <= 57) return code - 48;
  const lower = code | 0x20;
  return hex && lower >= 97 && lower <= 102 ? lower - 87 : -1;
}
const isLetter = (code: number) => (code | 0x20) >= 97 && (code | 0x20) <= 122;

// What an "&" stands for, read from `at` just after it: the text and where reading goes on; null
// when the characters are no entity or name none (they stay as written); RUNS_INTO_TAG when they
// stop at a "<".
const RUNS_INTO_TAG = 0;
function readEntity(html: string, at: number): { text: string; after: number } | null | typeof RUNS_INTO_TAG {
  let text: string | null = null;
  if (html.charCodeAt(at) === HASH_SIGN) {
    const hex = (html.charCodeAt(++at) | 0x20) === 120;
    if (hex) at++;
    const from = at;
    let value = 0;
    for (let digit: number; (digit = digitOf(html.charCodeAt(at), hex)) >= 0; at++)
      value = value * (hex ? 16 : 10) + digit;
    if (at > from && html.charCodeAt(at) === SEMICOLON) text = numbered(value);
  } else {
    const from = at;
    while (isLetter(html.charCodeAt(at))) at++;
    if (at > from && html.charCodeAt(at) === SEMICOLON) text = ENTITIES.get(html.slice(from, at).toLowerCase()) ?? null;
  }
  if (html.charCodeAt(at) === LESS) return RUNS_INTO_TAG;
  return text === null ? null : { text, after: at + 1 };
}

/** Reads notes' words into a table, its buffers kept from one note to the next. */
export class NoteWords {
  private codes = new Uint16Array(256);
  private found = new Int32Array(1024);
  private count = 0;

  /** The table's values of the words of a note's text, in order, repeats included. */
  readHtml(html: string, table: WordTable, first: (word: string) => number): Int32Array {
    // An entity broken by a tag is read whole once the tag is gone: the rare note that has one is
    // read through its text instead.
    if (this.scan(withoutScripts(html), table, first)) return this.found.subarray(0, this.count);
    return this.readText(withoutTags(html), table, first);
  }

  /** The table's values of the words of a plain text, in order, repeats included. */
  readText(text: string, table: WordTable, first: (word: string) => number): Int32Array {
    this.count = 0;
    let codes = this.codes;
    let room = codes.length;
    const end = text.length;
    let i = 0;
    while (i < end) {
      let code = text.charCodeAt(i);
      if (isSpace(code)) {
        i++;
        continue;
      }
      const start = i;
      do {
        if (i - start === room) room = (codes = this.codes = roomFor(codes, room + 1, room)).length;
        codes[i - start] = code;
        code = ++i < end ? text.charCodeAt(i) : 32;
      } while (!isSpace(code));
      this.keep(table.valueOfCodes(codes, i - start, text, start, first));
    }
    return this.found.subarray(0, this.count);
  }

  private keep(value: number): void {
    if (this.count === this.found.length) {
      const found = new Int32Array(this.count * 2);
      found.set(this.found);
      this.found = found;
    }
    this.found[this.count++] = value;
  }

  // Reads the words of `html` with its tags and entities as the text would have them. False when
  // an entity runs into a tag.
  private scan(html: string, table: WordTable, first: (word: string) => number): boolean {
    this.count = 0;
    let codes = this.codes;
    let room = codes.length;
    const end = html.length;
    // The word read so far: its code units, and where it starts in `html` while it is one run of
    // the HTML's own characters (-1 once it is not).
    let length = 0;
    let start = -1;
    // Once no ">" is left, every "<" is text.
    let tags = true;
    let i = 0;
    while (i < end) {
      const code = html.charCodeAt(i);
      let decoded: string | null = null;
      if (code === LESS && tags) {
        const close = html.indexOf(">", i + 1);
        if (close >= 0) {
          if (length > 0 && isBlockTag(html, i + 1, close)) {
            this.keep(table.valueOfCodes(codes, length, html, start, first));
            length = 0;
          }
          i = close + 1;
          continue;
        }
        tags = false;
      } else if (code === AMP) {
        const entity = readEntity(html, i + 1);
        if (entity === RUNS_INTO_TAG && tags && html.indexOf(">", i) >= 0) return false;
        if (entity !== null && entity !== RUNS_INTO_TAG) {
          decoded = entity.text;
          i = entity.after;
        }
      }
      if (decoded === null) {
        if (isSpace(code)) {
          if (length > 0) {
            this.keep(table.valueOfCodes(codes, length, html, start, first));
            length = 0;
          }
        } else {
          if (length === 0) start = i;
          else if (start + length !== i) start = -1;
          if (length === room) room = (codes = this.codes = roomFor(codes, room + 1, room)).length;
          codes[length++] = code;
        }
        i++;
        continue;
      }
      for (let k = 0; k < decoded.length; k++) {
        const unit = decoded.charCodeAt(k);
        if (isSpace(unit)) {
          if (length > 0) {
            this.keep(table.valueOfCodes(codes, length, html, start, first));
            length = 0;
          }
          continue;
        }
        start = -1;
        if (length === room) room = (codes = this.codes = roomFor(codes, room + 1, room)).length;
        codes[length++] = unit;
      }
    }
    if (length > 0) this.keep(table.valueOfCodes(codes, length, html, start, first));
    return true;
  }
}
