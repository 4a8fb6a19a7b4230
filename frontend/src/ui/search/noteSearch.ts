// Searching every note by its title and text. Text is compared folded: lower-cased, with Arabic
// diacritics and the tatweel left out, so "كَتَبَ" finds "كتب" and "Plan" finds "plan". A note
// matches when every word of the search is in its title or text, in any order.
import type { Notebook, Section } from "../state/types";
import { fold, ignoredInFold } from "../../library/textFold";

export { fold };
const ignored = ignoredInFold;

const ENTITIES: Record<string, string> = { nbsp: " ", lt: "<", gt: ">", quot: "\"", apos: "'", amp: "&" };

/** A note's readable text: tags dropped, blocks kept apart by a space, entities decoded. */
export function noteText(html: string): string {
  return html
    .replace(/<(script|style)\b[\s\S]*?<\/\1>/gi, " ")
    .replace(/<\/?(p|h[1-6]|li|div|blockquote|pre|td|th|tr|br|hr|figure|figcaption)\b[^>]*>/gi, " ")
    .replace(/<[^>]*>/g, "")
    .replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name: string) => {
      if (name[0] === "#") {
        const code = name[1] === "x" || name[1] === "X" ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
        return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
      }
      return ENTITIES[name.toLowerCase()] ?? whole;
    })
    .replace(/\s+/g, " ")
    .trim();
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

interface Folded {
  html: string;
  text: string;
  foldedText: string;
  foldedTitle: string;
  title: string;
}

/**
 * Folded texts of the notes, kept between searches: a note is read again only when its HTML or
 * title changed, so typing a search costs one scan of the cached texts.
 */
export class SearchCache {
  private notes = new Map<string, Folded>();

  entry(noteId: string, title: string, html: string): Folded {
    const known = this.notes.get(noteId);
    if (known && known.html === html && known.title === title) return known;
    const text = noteText(html);
    const fresh = { html, text, foldedText: fold(text), foldedTitle: fold(title), title };
    this.notes.set(noteId, fresh);
    return fresh;
  }

  /** Reads the notes not yet cached a slice at a time, between other work; stops when told to. */
  warm(entries: SearchEntry[], stopped: () => boolean, done: () => void, slice = 250): void {
    let next = 0;
    const step = () => {
      if (stopped()) return;
      const end = Math.min(entries.length, next + slice);
      for (; next < end; next++) this.entry(entries[next].noteId, entries[next].title, entries[next].html);
      if (next < entries.length) setTimeout(step, 0);
      else done();
    };
    setTimeout(step, 0);
  }

  /** Forgets notes no longer in the library. */
  keepOnly(ids: Set<string>): void {
    for (const id of this.notes.keys()) if (!ids.has(id)) this.notes.delete(id);
  }
}

export type SearchScope = "all" | "section";

export interface Snippet {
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

export interface SearchOutcome {
  /** The first `limit` notes found, title matches first, then the newest. */
  results: SearchResult[];
  /** How many notes hold the words in all. */
  total: number;
}

/** The notes that hold all the words of the search. */
export function searchEntries(entries: SearchEntry[], query: string, cache: SearchCache, limit = 200): SearchOutcome {
  const words = searchWords(query);
  if (!words.length) return { results: [], total: 0 };
  const found: { entry: SearchEntry; inTitle: boolean; folded: Folded }[] = [];
  for (const entry of entries) {
    const folded = cache.entry(entry.noteId, entry.title, entry.html);
    let inTitle = true;
    let all = true;
    for (const word of words) {
      const title = folded.foldedTitle.includes(word);
      if (!title) inTitle = false;
      if (!title && !folded.foldedText.includes(word)) {
        all = false;
        break;
      }
    }
    if (all) found.push({ entry, inTitle, folded });
  }
  found.sort((a, b) => Number(b.inTitle) - Number(a.inTitle) || b.entry.updatedAt - a.entry.updatedAt);
  const results = found.slice(0, limit).map(({ entry, folded }) => {
    const inText = words.map((w) => locate(folded.text, folded.foldedText, w)).find((at) => at !== null) ?? null;
    const inTitle = inText ? null : locate(entry.title, folded.foldedTitle, words[0]);
    return {
      noteId: entry.noteId,
      notebookName: entry.notebookName,
      sectionName: entry.sectionName,
      title: entry.title,
      snippet: inText ? snippetAt(folded.text, inText.start, inText.end) : null,
      matched: inText ? folded.text.slice(inText.start, inText.end) : inTitle ? entry.title.slice(inTitle.start, inTitle.end) : "",
    };
  });
  return { results, total: found.length };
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
          noteId: note.id, notebookName: notebook.name, sectionName: section.name, sectionId: section.id,
          title: note.title, html: note.content, updatedAt: note.updatedAt,
        });
      }
    }
  }
  return entries;
}
