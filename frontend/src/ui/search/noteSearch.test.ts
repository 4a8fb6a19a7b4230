import { describe, expect, it } from "vitest";
import type { NoteToSearch } from "../../host/commandTypes";
import type { Notebook } from "../../store/types";
import { SEARCH_BATCH, searchableNotes, searchNotes, searchWords, wholePhrase, type SearchEntry } from "./noteSearch";

const library = (notebooks: Notebook[], open: string[] = []) => ({
  notebooks,
  notebookDirs: {},
  folderDirs: {},
  activeNoteId: open[0] ?? null,
  editorTabs: open.map((noteId) => ({ noteId })),
});

const CREATED = Date.UTC(2026, 0, 31, 9);
const note = (id: string, title: string, content = "") => ({
  id,
  title,
  content,
  updatedAt: 0,
  createdAt: CREATED,
  fileName: title,
});

describe("search words", () => {
  it("folds the search words and drops repeats", () => {
    expect(searchWords("  Plan  PLAN كَتَبَ كتب ")).toEqual(["plan", "كتب"]);
  });
});

describe("the mark of a found phrase", () => {
  const snippet = (match: string, after: string) => ({ before: "The ", match, after });
  it.each([
    ["quick brown", snippet("quick", " brown fox"), "quick brown", " fox"],
    ["Quick  Brown", snippet("Quick", "  Brown fox"), "Quick  Brown", " fox"],
    ["كتب الدرس", snippet("كتب", " الدَّرسَ اليوم"), "كتب الدَّرسَ", " اليوم"],
    // Words apart, out of order or inside a longer word keep the mark on the first word alone.
    ["quick brown", snippet("quick", " red brown fox"), null, null],
    ["quick brown", snippet("quick", " browner"), "quick brown", "er"],
    ["quick brown", snippet("quick", "ly brown"), null, null],
    ["quick", snippet("quick", " brown"), null, null],
  ])("%j over %j", (query, found, match, after) => {
    const phrase = wholePhrase(found, searchWords(query));
    expect(phrase && [phrase.match, phrase.after]).toEqual(match === null ? null : [match, after]);
    if (phrase) expect(phrase.before + phrase.match + phrase.after).toBe(found.before + found.match + found.after);
  });
});

describe("the notes a search covers", () => {
  const notebooks = [
    {
      id: "nb1",
      name: "Work",
      createdAt: 0,
      updatedAt: 0,
      folders: [
        { id: "s1", name: "Plans", notes: [note("a", "A", "<p>open text</p>")] },
        { id: "s2", name: "Child", parentFolderId: "s1", notes: [note("b", "B", "<p>held text</p>")] },
        { id: "s3", name: "Other", notes: [note("c", "C")] },
      ],
    },
    {
      id: "nb2",
      name: "Home",
      createdAt: 0,
      updatedAt: 0,
      folders: [{ id: "s4", name: "Misc", notes: [note("d", "D")] }],
    },
  ] as unknown as Notebook[];

  it.each([
    ["all", null, ["a", "b", "c", "d"]],
    ["section", "s1", ["a", "b"]],
    ["section", "s4", ["d"]],
    ["section", null, []],
  ] as const)("%s of %s covers %j", (scope, section, ids) => {
    expect(searchableNotes(library(notebooks), scope, section, () => true).map((e) => e.noteId)).toEqual(ids);
  });

  it("names each note's place and file, and sends text only for the open notes not yet saved", () => {
    const [a, b] = searchableNotes(library(notebooks, ["a"]), "section", "s1", () => true);
    expect(a).toMatchObject({ notebookName: "Work", sectionName: "Plans", html: "<p>open text</p>" });
    expect(a.path).toMatch(/\/2026-01-31\/A\.md$/);
    expect(b).toMatchObject({ notebookName: "Work", sectionName: "Child" });
    expect(b.html).toBeUndefined();
  });

  it.each([
    [
      "an open note not yet saved carries its text, a saved one none",
      ["a", "b"],
      ["b"],
      { a: undefined, b: "<p>held text</p>" },
    ],
    ["open notes whose files hold their text carry none", ["a", "b"], [], { a: undefined, b: undefined }],
    ["a note not open carries none, saved or not", [], ["a"], { a: undefined, b: undefined }],
  ] as [string, string[], string[], Record<string, string | undefined>][])("%s", (_, open, unsaved, html) => {
    const entries = searchableNotes(library(notebooks, open), "section", "s1", (id) => unsaved.includes(id));
    expect(Object.fromEntries(entries.map((e) => [e.noteId, e.html]))).toEqual(html);
  });
});

// A stand-in for the core: a note holds the search when its path or title does (any case); it is a
// title match when its title does. Each batch answers its own first `limit`, ranked as the core ranks.
type Call = { notes: NoteToSearch[]; limit: number; answered: number };
function fakeCore(calls: Call[] = [], shape?: unknown) {
  return {
    searchNotes: async (query: string, notes: NoteToSearch[], limit: number) => {
      const call: Call = { notes, limit, answered: 0 };
      calls.push(call);
      if (shape !== undefined) return shape;
      const holds = (text: string) => text.toLowerCase().includes(query);
      const hits = notes
        .map((n, i) => ({ n, i }))
        .filter(({ n }) => holds(n.path) || holds(n.title))
        .map(({ n, i }) => ({ note: i, inTitle: holds(n.title), snippet: null, matched: query, at: n.updatedAt }));
      hits.sort((x, y) => Number(y.inTitle) - Number(x.inTitle) || y.at - x.at || x.note - y.note);
      call.answered = Math.min(limit, hits.length);
      return { total: hits.length, results: hits.slice(0, limit).map(({ at: _, ...hit }) => hit) };
    },
  };
}

const entry = (i: number, title: string, updatedAt: number, folder = "lake"): SearchEntry => ({
  noteId: `n${i}`,
  notebookName: "W",
  sectionName: "S",
  title,
  updatedAt,
  path: `W/${folder}/2026-01-31/n${i}.md`,
});

describe("searching through the core", () => {
  // Every ninth note's title holds the word, every fifth note none at all; times repeat, so ties
  // fall across batches.
  const entries = Array.from({ length: SEARCH_BATCH * 4 + 37 }, (_, i) =>
    entry(i, i % 9 ? `x ${i}` : `Lake ${i}`, (i * 7919) % 50, i % 5 ? "lake" : "pond"),
  );
  const found = entries.filter((_, i) => i % 9 === 0 || i % 5 !== 0);
  const ranked = found
    .map((e) => ({ e, inTitle: e.title.startsWith("Lake") }))
    .sort((x, y) => Number(y.inTitle) - Number(x.inTitle) || y.e.updatedAt - x.e.updatedAt)
    .map(({ e }) => e.noteId);

  it.each([1, 37, 200])("gives the first %i of every note found, asking for few more", async (limit) => {
    const calls: Call[] = [];
    const outcome = await searchNotes(fakeCore(calls), entries, "lake", limit);
    expect(outcome?.total).toBe(found.length);
    expect(outcome?.results.map((r) => r.noteId)).toEqual(ranked.slice(0, limit));
    expect(calls.map((c) => c.notes.length)).toEqual([SEARCH_BATCH, SEARCH_BATCH, SEARCH_BATCH, SEARCH_BATCH, 37]);
    // The first note asked for is the first result; only the batches asked at once answer in full.
    expect(calls[0].notes[0]).toMatchObject({ title: `Lake ${ranked[0].slice(1)}` });
    expect(calls.reduce((sum, c) => sum + c.answered, 0)).toBeLessThanOrEqual(limit * 3);
  });

  it("asks nothing for a search of no words", async () => {
    const calls: Call[] = [];
    expect(await searchNotes(fakeCore(calls), entries, "  ")).toEqual({ results: [], total: 0 });
    expect(calls).toEqual([]);
  });

  it("answers nothing once a newer search took its place", async () => {
    let stop = false;
    const calls: Call[] = [];
    const core = fakeCore(calls);
    const slow = {
      searchNotes: (...args: Parameters<typeof core.searchNotes>) => ((stop = true), core.searchNotes(...args)),
    };
    expect(await searchNotes(slow, entries, "lake", 200, () => stop)).toBeNull();
    expect(calls.length).toBeLessThan(3);
  });

  it.each([
    ["no object", null],
    ["no total", { results: [] }],
    [
      "a note outside the batch",
      { total: 1, results: [{ note: SEARCH_BATCH, inTitle: false, snippet: null, matched: "" }] },
    ],
    ["a broken snippet", { total: 1, results: [{ note: 0, inTitle: false, snippet: { before: "" }, matched: "" }] }],
  ])("fails on an answer with %s", async (_, shape) => {
    await expect(searchNotes(fakeCore([], shape), entries, "lake")).rejects.toThrow();
  });
});
