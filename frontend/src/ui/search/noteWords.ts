// The words of a note's text, split at white space exactly as `split(/\s+/)` splits it, read in one
// pass over the HTML without building the text.
import { isBlockTag, namedEntity, numbered, withoutScripts, withoutTags } from "../../library/noteText";
import { roomFor, type WordTable } from "./wordTable";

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

const LESS = 60;
const AMP = 38;
const HASH_SIGN = 35;
const SEMICOLON = 59;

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
    if (at > from && html.charCodeAt(at) === SEMICOLON) text = namedEntity(html.slice(from, at)) ?? null;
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
