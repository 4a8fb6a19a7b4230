// A table of distinct words, each with a number its owner gives it when the word is first met. A
// word is looked up by its UTF-16 code units as a reader gathers them from a text: only a word met
// for the first time becomes a string of its own. Reading 10,000 notes meets a few million words,
// almost all met before.

const EMPTY = -1;
const HASH_START = 0x811c9dc5 | 0;
const HASH_STEP = 0x01000193;

// The low bits of the hash pick the cell; the high bits are folded in first.
const cellOf = (hash: number, mask: number) => (hash ^ (hash >>> 16)) & mask;

const grown = (values: Int32Array) => {
  const next = new Int32Array(values.length * 2);
  next.set(values);
  return next;
};

/** Code units grown to hold at least `length`, the first `keep` kept. */
export function roomFor(codes: Uint16Array, length: number, keep: number): Uint16Array {
  if (length <= codes.length) return codes;
  const next = new Uint16Array(Math.max(length, codes.length * 2));
  next.set(codes.subarray(0, keep));
  return next;
}

const CHUNK = 4096;
const NEWLINE = 10;
function stringOf(codes: Uint16Array, length: number): string {
  let text = "";
  for (let at = 0; at < length; at += CHUNK)
    text += String.fromCharCode.apply(null, codes.subarray(at, Math.min(length, at + CHUNK)) as unknown as number[]);
  return text;
}

export class WordTable {
  private count = 0;
  // Each word's code units, one after another, and where each word's start: the table keeps no
  // string of its own.
  private pool = new Uint16Array(1 << 16);
  private pooled = 0;
  private offsets = new Int32Array(1024);
  private hashes = new Int32Array(1024);
  private values = new Int32Array(1024);
  // Open addressing: each cell holds a word's place in the order met, or EMPTY.
  private cells = new Int32Array(2048).fill(EMPTY);
  private spelling = new Uint16Array(64);

  /** How many words the table holds. */
  get size(): number {
    return this.count;
  }

  /** How long the `index`th word met is. */
  lengthOf(index: number): number {
    return this.offsets[index + 1] - this.offsets[index];
  }

  /** The words from the `from`th met on, in the order met, each followed by a newline. */
  joinedFrom(from: number): string {
    const start = this.offsets[from];
    const codes = new Uint16Array(this.pooled - start + this.count - from);
    let at = 0;
    for (let i = from; i < this.count; i++) {
      for (let unit = this.offsets[i]; unit < this.offsets[i + 1]; unit++) codes[at++] = this.pool[unit];
      codes[at++] = NEWLINE;
    }
    return stringOf(codes, codes.length);
  }

  /** The value of `word`, given by `first` when the word is new. */
  valueOf(word: string, first: (word: string) => number): number {
    const length = word.length;
    const codes = (this.spelling = roomFor(this.spelling, length, 0));
    for (let i = 0; i < length; i++) codes[i] = word.charCodeAt(i);
    return this.valueOfCodes(codes, length, word, 0, first);
  }

  /**
   * The value of the word spelt by the first `length` of `codes`; `first` gives it when the word is
   * new. `text` holds the same word from `start` on, or `start` is -1.
   */
  valueOfCodes(
    codes: Uint16Array,
    length: number,
    text: string,
    start: number,
    first: (word: string) => number,
  ): number {
    let hash = HASH_START;
    for (let i = 0; i < length; i++) hash = Math.imul(hash ^ codes[i], HASH_STEP);
    const mask = this.cells.length - 1;
    const pool = this.pool;
    for (let cell = cellOf(hash, mask); ; cell = (cell + 1) & mask) {
      const at = this.cells[cell];
      if (at === EMPTY) {
        const word = start >= 0 ? text.slice(start, start + length) : stringOf(codes, length);
        return this.insert(cell, codes, length, hash, word, first);
      }
      if (this.hashes[at] !== hash) continue;
      const from = this.offsets[at];
      if (this.offsets[at + 1] - from !== length) continue;
      let same = true;
      for (let i = 0; i < length; i++) {
        if (pool[from + i] !== codes[i]) {
          same = false;
          break;
        }
      }
      if (same) return this.values[at];
    }
  }

  private insert(
    cell: number,
    codes: Uint16Array,
    length: number,
    hash: number,
    word: string,
    first: (word: string) => number,
  ): number {
    const at = this.count;
    const value = first(word);
    if (at + 1 >= this.offsets.length) {
      this.offsets = grown(this.offsets);
      this.hashes = grown(this.hashes);
      this.values = grown(this.values);
    }
    const pool = (this.pool = roomFor(this.pool, this.pooled + length, this.pooled));
    for (let i = 0; i < length; i++) pool[this.pooled + i] = codes[i];
    this.pooled += length;
    this.count++;
    this.hashes[at] = hash;
    this.values[at] = value;
    this.offsets[at + 1] = this.pooled;
    this.cells[cell] = at;
    if (this.count * 2 > this.cells.length) this.rehash();
    return value;
  }

  private rehash(): void {
    const cells = new Int32Array(this.cells.length * 2).fill(EMPTY);
    const mask = cells.length - 1;
    for (let at = 0; at < this.count; at++) {
      let cell = cellOf(this.hashes[at], mask);
      while (cells[cell] !== EMPTY) cell = (cell + 1) & mask;
      cells[cell] = at;
    }
    this.cells = cells;
  }
}
