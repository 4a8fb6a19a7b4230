// Find in all notes. The core reads and searches the notes' files, a batch at a time, so the page
// holds no copy of every note's text: the page names the notes (their files, titles and times)
// and keeps only the results it shows. The core compares text folded, as `fold` does here: a note
// matches when every word of the search is in its title or text, in any order; notes whose title
// holds the words come first, then the newest.
import type { NoteSearchAnswer, NoteSearchHit, NoteToSearch } from "../../host/commandTypes";
import type { NoteStorage } from "../../host/noteStorage";
import { fold } from "../../library/textFold";
import { noteRelativePath, type FolderMaps } from "../../library/notePaths";
import type { Notebook, Section } from "../../store/types";

export { fold };

/** The words of a search, folded; blanks and repeats left out. */
export function searchWords(query: string): string[] {
  const words = fold(query).split(/\s+/).filter(Boolean);
  return words.filter((w, i) => words.indexOf(w) === i);
}

/**
 * The snippet with its mark over the whole search when the words stand there in the order typed,
 * one space or more apart ("quick brown" marks both words, not only "quick"); null otherwise.
 */
export function wholePhrase(snippet: Snippet, words: string[]): Snippet | null {
  if (words.length < 2 || fold(snippet.match) !== words[0]) return null;
  let at = 0;
  const after = snippet.after;
  for (const word of words.slice(1)) {
    const gap = /^\s+/.exec(after.slice(at));
    if (!gap) return null;
    at += gap[0].length;
    // The word as written: folding leaves out marks, so it may be longer than the folded word.
    let end = at;
    while (end < after.length && fold(after.slice(at, end)).length < word.length) end++;
    if (fold(after.slice(at, end)) !== word) return null;
    while (end < after.length && fold(after[end]) === "") end++;
    at = end;
  }
  return { before: snippet.before, match: snippet.match + after.slice(0, at), after: after.slice(at) };
}

export type SearchScope = "all" | "section";

export interface SearchEntry {
  noteId: string;
  notebookName: string;
  sectionName: string;
  title: string;
  updatedAt: number;
  /** The note's file, relative to the notes folder. */
  path: string;
  /** Text the page holds for an open note, which may not be saved yet. */
  html?: string;
}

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

export interface SearchOutcome {
  /** The first `limit` notes found, title matches first, then the newest. */
  results: SearchResult[];
  /** How many notes hold the words in all. */
  total: number;
}

interface Library extends FolderMaps {
  notebooks: Notebook[];
  activeNoteId: string | null;
  editorTabs: { noteId?: string | null }[];
}

/**
 * The notes a search covers: the whole library, or the chosen section with its sub-sections.
 * Archived notes are not searched. An open note whose text is not yet in its file (`unsaved`)
 * carries the text the page holds for it; any other note's file holds its text, and the core reads
 * it there: sending a large open note's text with each search would hold the page and the shell.
 */
export function searchableNotes(
  library: Library,
  scope: SearchScope,
  sectionId: string | null,
  unsaved: (noteId: string) => boolean,
): SearchEntry[] {
  const open = new Set([library.activeNoteId, ...library.editorTabs.map((t) => t.noteId)]);
  const entries: SearchEntry[] = [];
  for (const notebook of library.notebooks) {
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
          title: note.title,
          updatedAt: note.updatedAt,
          path: noteRelativePath(library, notebook.id, section.id, note),
          ...(open.has(note.id) && note.content && unsaved(note.id) ? { html: note.content } : {}),
        });
      }
    }
  }
  return entries;
}

// The core's limit for one search, and how many such searches run at once.
export const SEARCH_BATCH = 500;
const SEARCHES_AT_ONCE = 3;

const isSnippet = (value: unknown): value is Snippet =>
  typeof value === "object" &&
  value !== null &&
  ["before", "match", "after"].every((key) => typeof (value as Record<string, unknown>)[key] === "string");

// The core's answer for a batch of `count` notes, or null when it is not one.
function checkedAnswer(answer: unknown, count: number): NoteSearchAnswer | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { total, results } = answer as Record<string, unknown>;
  if (typeof total !== "number" || !Array.isArray(results)) return null;
  const valid = results.every(
    (hit: NoteSearchHit) =>
      typeof hit === "object" &&
      hit !== null &&
      Number.isInteger(hit.note) &&
      hit.note >= 0 &&
      hit.note < count &&
      typeof hit.inTitle === "boolean" &&
      (hit.snippet === null || isSnippet(hit.snippet)) &&
      typeof hit.matched === "string",
  );
  return valid ? { total, results } : null;
}

type Hit = NoteSearchHit & { at: number };

/**
 * The notes among `entries` that hold all the words of the search. The order of the results is
 * known before any text is read (title matches first, then the newest, ties in the order given),
 * so the notes are asked of the core in that order, a batch at a time and several batches at once,
 * each batch for only as many results as are still wanted: the page takes in at most a few pages of
 * results however many notes hold the words. Answers null when `stopped` turns true first (a newer
 * search took its place). A batch that fails fails the search.
 */
export async function searchNotes(
  storage: Pick<NoteStorage, "searchNotes">,
  entries: SearchEntry[],
  query: string,
  limit = 200,
  stopped: () => boolean = () => false,
): Promise<SearchOutcome | null> {
  const words = searchWords(query);
  if (!words.length) return { results: [], total: 0 };
  const titled = entries.map((e) => {
    const title = fold(e.title);
    return words.every((w) => title.includes(w));
  });
  const order = entries
    .map((_, i) => i)
    .sort((a, b) => Number(titled[b]) - Number(titled[a]) || entries[b].updatedAt - entries[a].updatedAt || a - b);
  const hits: Hit[] = [];
  let total = 0;
  let next = 0;
  const worker = async () => {
    while (next < order.length && !stopped()) {
      const from = next;
      const batch = order.slice(from, from + SEARCH_BATCH);
      next += batch.length;
      const notes: NoteToSearch[] = batch.map((i) => {
        const { path, title, updatedAt, html } = entries[i];
        return html === undefined ? { path, title, updatedAt } : { path, title, updatedAt, html };
      });
      const wanted = Math.max(0, limit - hits.length);
      const answer = checkedAnswer(await storage.searchNotes(query, notes, wanted), batch.length);
      if (!answer) throw new Error("The core's search answer has an unexpected shape.");
      total += answer.total;
      for (const hit of answer.results) hits.push({ ...hit, at: from + hit.note });
    }
  };
  await Promise.all(Array.from({ length: SEARCHES_AT_ONCE }, worker));
  if (stopped()) return null;
  hits.sort((a, b) => a.at - b.at);
  const results = hits.slice(0, limit).map(({ at, snippet, matched }) => {
    const { noteId, notebookName, sectionName, title } = entries[order[at]];
    const phrase = snippet ? wholePhrase(snippet, words) : null;
    return {
      noteId,
      notebookName,
      sectionName,
      title,
      snippet: phrase ?? snippet,
      matched: phrase?.match ?? matched,
    };
  });
  return { results, total };
}
