// Searching every note by its title and text. Text is compared folded: lower-cased, with Arabic
// diacritics and the tatweel left out, so "كَتَبَ" finds "كتب" and "Plan" finds "plan". A note
// matches when every word of the search is in its title or text, in any order.
import type { Notebook, Section } from "../../store/types";
import { fold, ignoredInFold } from "../../library/textFold";

export { fold };
const ignored = ignoredInFold;

const ENTITIES: Record<string, string> = { nbsp: " ", lt: "<", gt: ">", quot: '"', apos: "'", amp: "&" };
const BLOCK_TAGS = new Set([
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
]);
const SCRIPT = /<(script|style)\b/i;
const SCRIPT_ALL = /<(script|style)\b[\s\S]*?<\/\1>/gi;
const TAG = /<\/?([a-z0-9_]*)[^>]*>/gi;
const tagGap = (_tag: string, name: string) => (BLOCK_TAGS.has(name.toLowerCase()) ? " " : "");

// Tags dropped (blocks kept apart by a space) and entities decoded, white space as it was: one
// pass over the tags, the costliest part of reading 10,000 notes.
function withoutTags(html: string): string {
  let text = SCRIPT.test(html) ? html.replace(SCRIPT_ALL, " ") : html;
  text = text.replace(TAG, tagGap);
  if (!text.includes("&")) return text;
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name: string) => {
    if (name[0] === "#") {
      const code =
        name[1] === "x" || name[1] === "X" ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name.toLowerCase()] ?? whole;
  });
}

/** A note's readable text: tags dropped, blocks kept apart by a space, entities decoded. */
export function noteText(html: string): string {
  return withoutTags(html).replace(/\s+/g, " ").trim();
}

/** The words of a search, folded; blanks and repeats left out. */
export function searchWords(query: string): string[] {
  const words = fold(query).split(/\s+/).filter(Boolean);
  return words.filter((w, i) => words.indexOf(w) === i);
}

export interface SearchEntry {
  noteId: string;
  notebookName: string;
  sectionName: string;
  sectionId: string;
  title: string;
  html: string;
  updatedAt: number;
}

interface Indexed {
  entry: SearchEntry;
  slot: number;
  foldedTitle: string;
  // Read when the note is first among the results, for its snippet.
  text?: string;
  foldedText?: string;
}

type Found = { indexed: Indexed; inTitle: boolean };
const before = (a: Found, b: Found) =>
  Number(b.inTitle) - Number(a.inTitle) || b.indexed.entry.updatedAt - a.indexed.entry.updatedAt;

/** The first `limit` notes found, title matches first, then the newest, without sorting them all. */
function firstFound(found: Found[], limit: number): Found[] {
  if (found.length > limit * 4) {
    // A note's rank as one number: title matches above every other, then by time.
    const rank = (f: Found) => (f.inTitle ? 2 ** 52 : 0) + f.indexed.entry.updatedAt;
    const ranks = new Float64Array(found.length);
    found.forEach((f, i) => {
      ranks[i] = rank(f);
    });
    ranks.sort();
    const least = ranks[found.length - limit];
    found = found.filter((f) => rank(f) >= least);
  }
  return found.sort(before).slice(0, limit);
}

/**
 * An index of the notes' folded words: every distinct word (split at white space) points at the
 * notes that hold it. A search word never holds white space, so it is found in a note exactly when
 * it is inside one of the note's words: a keystroke looks through the list of distinct words
 * instead of every text. A note is read again only when its text or title changed; a changed note
 * takes a new slot and its old one is left dead.
 */
export class SearchIndex {
  private notes = new Map<string, Indexed>();
  private slots: (Indexed | null)[] = [];
  private words = new Map<string, number>();
  // Each word as written (case, marks) to its folded word's number, or -1 when it folds to nothing:
  // a word is folded once, however many notes hold it.
  private written = new Map<string, number>();
  private wordList: string[] = [];
  private postings: number[][] = [];
  // Every word between newlines, and where each starts, rebuilt after new words came in.
  private joined = "";
  private starts = new Int32Array(0);
  private joinedCount = 0;
  private counts = new Uint16Array(0);

  get size(): number {
    return this.notes.size;
  }

  /** Takes in the notes, reading only those new or changed, and forgets the notes not given. */
  update(entries: SearchEntry[]): void {
    const seen = new Set<string>();
    for (const entry of entries) {
      seen.add(entry.noteId);
      this.add(entry);
    }
    if (seen.size !== this.notes.size) {
      for (const [id, known] of this.notes) {
        if (seen.has(id)) continue;
        this.slots[known.slot] = null;
        this.notes.delete(id);
      }
    }
  }

  /** Reads the notes not yet indexed a slice at a time, between other work; stops when told to. */
  warm(entries: SearchEntry[], stopped: () => boolean, done: () => void, slice = 250): void {
    let next = 0;
    const step = () => {
      if (stopped()) return;
      const end = Math.min(entries.length, next + slice);
      for (; next < end; next++) this.add(entries[next]);
      if (next < entries.length) setTimeout(step, 0);
      else {
        this.update(entries);
        done();
      }
    };
    setTimeout(step, 0);
  }

  private add(entry: SearchEntry): void {
    const known = this.notes.get(entry.noteId);
    if (known && known.entry.html === entry.html && known.entry.title === entry.title) {
      known.entry = entry;
      return;
    }
    if (known) this.slots[known.slot] = null;
    const foldedTitle = fold(entry.title);
    const slot = this.slots.length;
    const indexed: Indexed = { entry, slot, foldedTitle };
    this.slots.push(indexed);
    this.notes.set(entry.noteId, indexed);
    for (const word of withoutTags(entry.html).split(/\s+/)) this.post(word, slot);
    for (const word of entry.title.split(/\s+/)) this.post(word, slot);
  }

  private post(written: string, slot: number): void {
    if (written === "") return;
    let id = this.written.get(written);
    if (id === undefined) {
      id = this.wordNumber(fold(written));
      this.written.set(written, id);
    }
    if (id < 0) return;
    // A note's words are posted one note at a time, so a repeat is always the list's last slot.
    const list = this.postings[id];
    if (list[list.length - 1] !== slot) list.push(slot);
  }

  private wordNumber(word: string): number {
    if (word === "") return -1;
    let id = this.words.get(word);
    if (id === undefined) {
      id = this.wordList.length;
      this.words.set(word, id);
      this.wordList.push(word);
      this.postings.push([]);
    }
    return id;
  }

  private joinWords(): void {
    if (this.joinedCount === this.wordList.length) return;
    const starts = new Int32Array(this.wordList.length);
    let at = 1;
    for (let i = 0; i < this.wordList.length; i++) {
      starts[i] = at;
      at += this.wordList[i].length + 1;
    }
    this.joined = `\n${this.wordList.join("\n")}\n`;
    this.starts = starts;
    this.joinedCount = this.wordList.length;
  }

  /** The live slots holding every word, each word inside a title or text word. */
  private matching(words: string[]): Indexed[] {
    this.joinWords();
    if (this.counts.length < this.slots.length)
      this.counts = new Uint16Array(Math.max(this.slots.length, this.counts.length * 2));
    const counts = this.counts;
    counts.fill(0, 0, this.slots.length);
    words.forEach((word, k) => {
      // The words found come in order: the cursor walks forward to the word holding each.
      let id = 0;
      let from = 0;
      for (;;) {
        const at = this.joined.indexOf(word, from);
        if (at < 0) break;
        while (id + 1 < this.joinedCount && this.starts[id + 1] <= at) id++;
        for (const slot of this.postings[id]) if (counts[slot] === k) counts[slot] = k + 1;
        if (++id >= this.joinedCount) break;
        from = this.starts[id];
      }
    });
    const found: Indexed[] = [];
    for (let slot = 0; slot < this.slots.length; slot++) {
      if (counts[slot] !== words.length) continue;
      const indexed = this.slots[slot];
      if (indexed) found.push(indexed);
    }
    return found;
  }

  /** The notes that hold all the words of the search, among `within` when it is given. */
  search(query: string, limit = 200, within: Set<string> | null = null): SearchOutcome {
    const words = searchWords(query);
    if (!words.length) return { results: [], total: 0 };
    const found: Found[] = [];
    for (const indexed of this.matching(words)) {
      if (within && !within.has(indexed.entry.noteId)) continue;
      found.push({ indexed, inTitle: words.every((w) => indexed.foldedTitle.includes(w)) });
    }
    const results = firstFound(found, limit).map(({ indexed }) => {
      const { entry, foldedTitle } = indexed;
      const text = (indexed.text ??= noteText(entry.html));
      const foldedText = (indexed.foldedText ??= fold(text));
      const inText = words.map((w) => locate(text, foldedText, w)).find((at) => at !== null) ?? null;
      const inTitle = inText ? null : locate(entry.title, foldedTitle, words[0]);
      return {
        noteId: entry.noteId,
        notebookName: entry.notebookName,
        sectionName: entry.sectionName,
        title: entry.title,
        snippet: inText ? snippetAt(text, inText.start, inText.end) : null,
        matched: inText
          ? text.slice(inText.start, inText.end)
          : inTitle
            ? entry.title.slice(inTitle.start, inTitle.end)
            : "",
      };
    });
    return { results, total: found.length };
  }
}

export type SearchScope = "all" | "section";

interface Snippet {
  before: string;
  match: string;
  after: string;
}

export interface SearchResult {
  noteId: string;
  notebookName: string;
  sectionName: string;
  title: string;
  /** Where the first word was found in the text; null when only the title holds the words. */
  snippet: Snippet | null;
  /** The first word of the search as written in the note, for the find bar of the opened note. */
  matched: string;
}

const SNIPPET_BEFORE = 40;
const SNIPPET_AFTER = 100;

/** The text around a match, cut at spaces where it can be, the match itself kept apart. */
export function snippetAt(text: string, start: number, end: number): Snippet {
  let from = Math.max(0, start - SNIPPET_BEFORE);
  let to = Math.min(text.length, end + SNIPPET_AFTER);
  if (from > 0) {
    const space = text.indexOf(" ", from);
    if (space >= 0 && space < start) from = space + 1;
  }
  if (to < text.length) {
    const space = text.lastIndexOf(" ", to);
    if (space > end) to = space;
  }
  return {
    before: (from > 0 ? "…" : "") + text.slice(from, start),
    match: text.slice(start, end),
    after: text.slice(end, to) + (to < text.length ? "…" : ""),
  };
}

// Where a folded word lies in the original text: the folded text is walked back to the original,
// counting how many folded units each character gives, only as far as the match.
function locate(text: string, folded: string, word: string): { start: number; end: number } | null {
  const at = folded.indexOf(word);
  if (at < 0) return null;
  let units = 0;
  let start = -1;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (ignored(code)) continue;
    if (units === at) start = i;
    units += code < 0x80 ? 1 : text[i].toLowerCase().length;
    if (start >= 0 && units >= at + word.length) {
      let end = i + 1;
      // Marks that follow the last letter belong to it.
      while (end < text.length && ignored(text.charCodeAt(end))) end++;
      return { start, end };
    }
  }
  return null;
}

interface SearchOutcome {
  /** The first `limit` notes found, title matches first, then the newest. */
  results: SearchResult[];
  /** How many notes hold the words in all. */
  total: number;
}

/** The notes among `entries` that hold all the words of the search, through `index`. */
export function searchEntries(
  entries: SearchEntry[],
  query: string,
  index = new SearchIndex(),
  limit = 200,
): SearchOutcome {
  index.update(entries);
  return index.search(query, limit);
}

/** The notes a search covers: the whole library, or the chosen section with its sub-sections. Archived notes are not searched. */
export function searchableNotes(notebooks: Notebook[], scope: SearchScope, sectionId: string | null): SearchEntry[] {
  const entries: SearchEntry[] = [];
  for (const notebook of notebooks) {
    let sections: Section[] = notebook.folders;
    if (scope === "section") {
      if (!sectionId || !notebook.folders.some((f) => f.id === sectionId)) continue;
      const ids = new Set([sectionId]);
      sections = notebook.folders.filter((f) => {
        if (ids.has(f.id) || (f.parentFolderId && ids.has(f.parentFolderId))) {
          ids.add(f.id);
          return true;
        }
        return false;
      });
    }
    for (const section of sections) {
      for (const note of section.notes) {
        entries.push({
          noteId: note.id,
          notebookName: notebook.name,
          sectionName: section.name,
          sectionId: section.id,
          title: note.title,
          html: note.content,
          updatedAt: note.updatedAt,
        });
      }
    }
  }
  return entries;
}
