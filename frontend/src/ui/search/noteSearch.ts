// Searching every note by its title and text. Text is compared folded: lower-cased, with Arabic
// diacritics and the tatweel left out, so "كَتَبَ" finds "كتب" and "Plan" finds "plan". A note
// matches when every word of the search is in its title or text, in any order.
import type { Notebook, Section } from "../../store/types";
import { fold, ignoredInFold } from "../../library/textFold";
import { Postings } from "./postings";
import { NoteWords } from "./noteWords";
import { noteText } from "../../library/noteText";
import { WordTable } from "./wordTable";

export { fold };
const ignored = ignoredInFold;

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
  // The last taking-in that held the note.
  round: number;
  // Read when the note is among the results, for its snippet: the text, and the text folded as far
  // as a search has needed, up to `foldedTo` in the text. Kept while the note stays among them.
  text?: string;
  folded: string;
  foldedTo: number;
  // The last search that showed the note.
  shown: number;
}

// Whether folding leaves a word as it is: no capitals, nothing outside ASCII.
function foldsToItself(word: string): boolean {
  for (let i = 0; i < word.length; i++) {
    const code = word.charCodeAt(i);
    if (code >= 0x80 || (code >= 65 && code <= 90)) return false;
  }
  return true;
}

type Found = { indexed: Indexed; inTitle: boolean };
const before = (a: Found, b: Found) =>
  Number(b.inTitle) - Number(a.inTitle) || b.indexed.entry.updatedAt - a.indexed.entry.updatedAt;

/**
 * The value sorting `values` upwards would put at `k`, found without sorting them all; `values` is
 * left reordered. NaN counts above every number, as sorting puts it.
 */
function valueAt(values: Float64Array, k: number): number {
  if (values.some(Number.isNaN)) return values.sort()[k];
  let low = 0;
  let high = values.length - 1;
  while (low < high) {
    const pivot = values[(low + high) >>> 1];
    let i = low;
    let j = high;
    while (i <= j) {
      while (values[i] < pivot) i++;
      while (values[j] > pivot) j--;
      if (i <= j) {
        const value = values[i];
        values[i++] = values[j];
        values[j--] = value;
      }
    }
    // Now everything up to j is at most the pivot, everything from i at least, and between them equal.
    if (k <= j) high = j;
    else if (k >= i) low = i;
    else return values[k];
  }
  return values[k];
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
  // Each taking-in of the library is a round; notes it did not hold are forgotten at its end.
  private round = 0;
  private taken = 0;
  // The folded words, each numbered in the order first met.
  private words = new WordTable();
  // Each word as written (case, marks) to its folded word's number, or -1 when it folds to nothing:
  // a word is folded once, however many notes hold it.
  private written = new WordTable();
  private postings = new Postings();
  private reader = new NoteWords();
  private readonly foldedNumber = (written: string) => {
    const folded = foldsToItself(written) ? written : fold(written);
    return folded === "" ? -1 : this.words.valueOf(folded, this.nextNumber);
  };
  private readonly nextNumber = () => this.words.size;
  // Every word between newlines, and where each starts, new words added at the end.
  private joined = "\n";
  private starts = new Int32Array(1024);
  private joinedCount = 0;
  private counts = new Uint16Array(0);
  // A keystroke's slots found, whether each holds the words in its title, and their ranks: kept
  // from one keystroke to the next.
  private found = new Int32Array(0);
  private inTitle = new Uint8Array(0);
  private ranks = new Float64Array(0);
  private ordered = new Float64Array(0);
  // The notes the last search showed, and how many searches there have been.
  private shown: Indexed[] = [];
  private searches = 0;

  get size(): number {
    return this.notes.size;
  }

  /** Takes in the notes, reading only those new or changed, and forgets the notes not given. */
  update(entries: SearchEntry[]): void {
    this.beginTaking();
    for (const entry of entries) this.add(entry);
    this.forgetNotTaken();
  }

  /**
   * Takes in the notes as `update` does, a few milliseconds at a time between other work, and
   * calls `done` when all are in; stops when told to. Notes already read cost next to nothing, so
   * taking in a library where one note changed is one step.
   */
  warm(entries: SearchEntry[], stopped: () => boolean, done: () => void, budgetMs = 8): void {
    this.beginTaking();
    let next = 0;
    const step = () => {
      if (stopped()) return;
      const until = performance.now() + budgetMs;
      while (next < entries.length) {
        this.add(entries[next++]);
        if (next % 64 === 0 && performance.now() > until) break;
      }
      if (next < entries.length) {
        setTimeout(step, 0);
        return;
      }
      this.forgetNotTaken();
      done();
    };
    setTimeout(step, 0);
  }

  private beginTaking(): void {
    this.round++;
    this.taken = 0;
  }

  private forgetNotTaken(): void {
    if (this.taken === this.notes.size) return;
    for (const [id, known] of this.notes) {
      if (known.round === this.round) continue;
      this.slots[known.slot] = null;
      this.notes.delete(id);
    }
  }

  private add(entry: SearchEntry): void {
    const known = this.notes.get(entry.noteId);
    if (known?.round !== this.round) this.taken++;
    if (known && known.entry.html === entry.html && known.entry.title === entry.title) {
      known.entry = entry;
      known.round = this.round;
      return;
    }
    if (known) this.slots[known.slot] = null;
    const foldedTitle = fold(entry.title);
    const slot = this.slots.length;
    const indexed: Indexed = { entry, slot, foldedTitle, round: this.round, folded: "", foldedTo: 0, shown: 0 };
    this.slots.push(indexed);
    this.notes.set(entry.noteId, indexed);
    // A note's words are posted one note at a time, so its repeats come in a row.
    this.postings.post(this.reader.readHtml(entry.html, this.written, this.foldedNumber), slot);
    this.postings.post(this.reader.readText(entry.title, this.written, this.foldedNumber), slot);
  }

  private joinWords(): void {
    const count = this.words.size;
    if (this.joinedCount === count) return;
    if (this.starts.length < count) {
      const starts = new Int32Array(Math.max(count, this.starts.length * 2));
      starts.set(this.starts);
      this.starts = starts;
    }
    let at = this.joined.length;
    for (let i = this.joinedCount; i < count; i++) {
      this.starts[i] = at;
      at += this.words.lengthOf(i) + 1;
    }
    this.joined += this.words.joinedFrom(this.joinedCount);
    this.joinedCount = count;
  }

  /** The live slots holding every word, each word inside a title or text word. */
  private matching(words: string[]): Int32Array {
    this.joinWords();
    if (this.counts.length < this.slots.length)
      this.counts = new Uint16Array(Math.max(this.slots.length, this.counts.length * 2));
    const counts = this.counts;
    counts.fill(0, 0, this.slots.length);
    const last = this.joinedCount - 1;
    // The slots that hold every word so far: once a word has counted them all, no more can.
    let open = this.slots.length;
    words.forEach((word, k) => {
      if (open === 0) return;
      let raised = 0;
      // The words found come in order: the cursor walks forward to the word holding each.
      let id = 0;
      let from = 0;
      for (;;) {
        const at = this.joined.indexOf(word, from);
        if (at < 0) break;
        while (id < last && this.starts[id + 1] <= at) id++;
        raised += this.postings.countInto(id, counts, k);
        if (raised === open || id === last) break;
        from = this.starts[++id];
      }
      open = raised;
    });
    if (this.found.length < open) this.found = new Int32Array(Math.max(open, this.found.length * 2));
    let count = 0;
    for (let slot = 0; slot < this.slots.length; slot++)
      if (counts[slot] === words.length && this.slots[slot]) this.found[count++] = slot;
    return this.found.subarray(0, count);
  }

  /**
   * The first `limit` of the slots found, title matches first, then the newest, without sorting
   * them all: only the notes ranked high enough to be among them become results.
   */
  private firstFound(found: Int32Array, titled: (indexed: Indexed) => boolean, limit: number): Found[] {
    const slots = this.slots as Indexed[];
    if (this.inTitle.length < found.length) {
      const room = Math.max(found.length, this.inTitle.length * 2);
      this.inTitle = new Uint8Array(room);
      this.ranks = new Float64Array(room);
      this.ordered = new Float64Array(room);
    }
    const inTitle = this.inTitle;
    for (let i = 0; i < found.length; i++) inTitle[i] = titled(slots[found[i]]) ? 1 : 0;
    const chosen: Found[] = [];
    if (found.length > limit * 4) {
      // A note's rank as one number: title matches above every other, then by time.
      const ranks = this.ranks;
      for (let i = 0; i < found.length; i++) ranks[i] = (inTitle[i] ? 2 ** 52 : 0) + slots[found[i]].entry.updatedAt;
      const ordered = this.ordered.subarray(0, found.length);
      ordered.set(ranks.subarray(0, found.length));
      const least = valueAt(ordered, found.length - limit);
      for (let i = 0; i < found.length; i++)
        if (ranks[i] >= least) chosen.push({ indexed: slots[found[i]], inTitle: inTitle[i] === 1 });
    } else {
      for (let i = 0; i < found.length; i++) chosen.push({ indexed: slots[found[i]], inTitle: inTitle[i] === 1 });
    }
    return chosen.sort(before).slice(0, limit);
  }

  /** The notes that hold all the words of the search, among `within` when it is given. */
  search(query: string, limit = 200, within: Set<string> | null = null): SearchOutcome {
    const words = searchWords(query);
    if (!words.length) return { results: [], total: 0 };
    let found = this.matching(words);
    if (within) {
      let kept = 0;
      for (const slot of found) if (within.has(this.slots[slot]!.entry.noteId)) found[kept++] = slot;
      found = found.subarray(0, kept);
    }
    const titled = (indexed: Indexed) => words.every((w) => indexed.foldedTitle.includes(w));
    const chosen = this.firstFound(found, titled, limit).map(({ indexed }) => indexed);
    this.keepTextsOf(chosen);
    const results = chosen.map((indexed) => {
      const { entry, foldedTitle } = indexed;
      const text = (indexed.text ??= noteText(entry.html));
      let inText: Place | null = null;
      for (let i = 0; i < words.length && !inText; i++)
        inText = locate(text, foldedAt(indexed, text, words[i]), words[i]);
      const inTitle = inText ? null : locate(entry.title, foldedTitle.indexOf(words[0]), words[0]);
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

  // Only the texts of the notes shown are kept: however many searches are made, the index holds
  // the texts of one page of results.
  private keepTextsOf(chosen: Indexed[]): void {
    const search = ++this.searches;
    for (const indexed of chosen) indexed.shown = search;
    for (const indexed of this.shown) {
      if (indexed.shown === search) continue;
      indexed.text = undefined;
      indexed.folded = "";
      indexed.foldedTo = 0;
    }
    this.shown = chosen;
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

// How much more of a note's text is folded when a search needs more of it. Each stretch ends before
// a space, and folding leaves spaces as they are and folds each word alone: the stretches folded
// apart join into the text folded whole.
const FOLD_STRETCH = 512;

// Where a word first lies in a note's folded text, or -1: the text is folded only as far as that.
function foldedAt(indexed: Indexed, text: string, word: string): number {
  let at = indexed.folded.indexOf(word);
  while (at < 0 && indexed.foldedTo < text.length) {
    const from = indexed.foldedTo;
    const space = text.indexOf(" ", from + FOLD_STRETCH);
    const to = space < 0 ? text.length : space;
    // A word holds no space: it cannot lie across the end of what was folded before.
    const before = indexed.folded.length;
    indexed.folded += fold(text.slice(from, to));
    indexed.foldedTo = to;
    at = indexed.folded.indexOf(word, before);
  }
  return at;
}

type Place = { start: number; end: number };

// Where the folded word found at `at` in the folded text lies in the original text: the folded text
// is walked back to the original, counting how many folded units each character gives, only as far
// as the match.
function locate(text: string, at: number, word: string): Place | null {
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
