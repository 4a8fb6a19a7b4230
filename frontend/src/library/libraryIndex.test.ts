// @vitest-environment happy-dom
import { readFileSync, writeFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import type { MainStore } from "../store/mainStore";
import { useTagsStore } from "../store/smallStores";
import type { Notebook } from "../store/types";
import {
  buildLibraryIndex,
  indexFileText,
  libraryIndexBody,
  libraryIndexBytes,
  libraryIndexPieces,
  libraryIndexText,
  utf8OfPieces,
  restoreLibraryFromDisk,
  startLibraryIndex,
} from "./libraryIndex";
import { parseLibraryIndex } from "./libraryIndexRead";
import { testLibrary } from "../../test/testLibrary";

const golden = `${__dirname}/fixtures/library.golden.json`;
const T = Date.UTC(2026, 0, 31, 8, 15);

function sampleLibrary(): Partial<MainStore> {
  const notebook: Notebook = {
    id: "nb-1111-aaaa",
    name: "Work",
    createdAt: T,
    updatedAt: T,
    folders: [
      {
        id: "s-parent-1",
        name: "Projects",
        notes: [
          {
            id: "n1",
            title: "Plan",
            titleSource: "manual",
            content: "<p>secret text</p>",
            includeInAiContext: true,
            titleDirection: "ltr",
            createdAt: T,
            updatedAt: T,
            fileName: "Plan",
            tagIds: ["t1"],
          },
          {
            id: "n2",
            title: "Old",
            titleSource: "auto",
            content: "",
            includeInAiContext: false,
            titleDirection: "rtl",
            createdAt: T,
            updatedAt: T,
          },
        ],
      },
      { id: "s-child-22", name: "Child", notes: [], parentFolderId: "s-parent-1", color: "#aabbcc" },
    ],
    color: "#112233",
  };
  return {
    notebooks: [notebook],
    trashItems: [
      {
        id: "a1",
        type: "note",
        deletedAt: T,
        originalIndex: 2,
        originalNotebookId: "nb-1111-aaaa",
        originalNotebookName: "Work",
        originalFolderId: "s-parent-1",
        originalFolderName: "Projects",
        note: {
          id: "n3",
          title: "Gone",
          titleSource: "manual",
          content: "<p>x</p>",
          includeInAiContext: true,
          titleDirection: "ltr",
          createdAt: T,
          updatedAt: T,
        },
      },
      {
        id: "a2",
        type: "folder",
        deletedAt: T,
        originalIndex: 0,
        originalNotebookId: "nb-1111-aaaa",
        originalNotebookName: "Work",
        folder: { id: "s-old", name: "Old", notes: [] },
      },
    ],
    notebookDirs: { "nb-1111-aaaa": "Work" },
    folderDirs: { "s-parent-1": "Projects" },
    tagDefinitions: [{ id: "idea", name: "Idea", icon: "idea", color: "#eab308", builtin: true }],
    notebookTypes: [],
    savedPrompts: [],
    gettingStartedNoteId: null,
    noteAiConfigs: { n1: { role: "rules", scope: "both", aiInstructions: "", selfInstructions: "" } },
  };
}

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
  useTagsStore.setState({ tags: [] });
  noticeStore.setState({ notices: [] });
});
afterEach(() => vi.useRealTimers());

describe("library.json form", () => {
  it("matches the golden file byte for byte and holds no note text", () => {
    lib.store.getState().update(sampleLibrary());
    const tags = [{ id: "t1", name: "Urgent", description: "", createdAt: T, updatedAt: T }];
    const quick = {
      items: [
        {
          id: "q1",
          title: "Q",
          titleSource: "manual" as const,
          content: "<p>q</p>",
          tagIds: [],
          createdAt: T,
          updatedAt: T,
          finalized: false,
        },
      ],
      archivedItems: [],
    };
    const text = indexFileText(buildLibraryIndex(lib.store.getState(), tags, quick), new Date(T));
    if (process.env.UPDATE_GOLDEN) writeFileSync(golden, text);
    expect(text).toBe(readFileSync(golden, "utf8"));
    expect(text).not.toContain("secret text");
    // the writer's own serialiser gives the same bytes
    expect(libraryIndexText(libraryIndexBody(lib.store.getState(), tags, quick), new Date(T))).toBe(text);
    const pieces = libraryIndexPieces(lib.store.getState(), tags, quick);
    expect(libraryIndexBytes(pieces, new Date(T))).toEqual(new TextEncoder().encode(text));
  });

  it.each([
    ["ASCII", ["{", '"a": 1', "}"]],
    ["empty pieces", ["", "x", "", ""]],
    ["Arabic after ASCII", ["abc", "كتب مذكرة", "def"]],
    ["only wide pieces", ["é", "日本", "ش"]],
    ["emoji pairs", ["a😀b", "😀😀😀"]],
    ["a long wide piece", ["x".repeat(10), "ك".repeat(5000), "y"]],
  ])("pieces encode to the UTF-8 of their joined text: %s", (_, pieces) => {
    expect(utf8OfPieces(pieces)).toEqual(new TextEncoder().encode(pieces.join("")));
  });

  it.each([0, 1, 3])("the writer's serialiser gives JSON.stringify's bytes for %i notebooks", (count) => {
    const [sample] = sampleLibrary().notebooks!;
    const notebooks = Array.from({ length: count }, (_, i) => ({ ...sample, id: `nb-${i}`, name: `Book ${i}` }));
    lib.store.getState().update({ ...sampleLibrary(), notebooks });
    const quick = { items: [], archivedItems: [] };
    const text = indexFileText(buildLibraryIndex(lib.store.getState(), [], quick), new Date(T));
    expect(libraryIndexText(libraryIndexBody(lib.store.getState(), [], quick), new Date(T))).toBe(text);
    expect(JSON.parse(text).notebooks.map((nb: Notebook) => nb.name)).toEqual(notebooks.map((nb) => nb.name));
  });

  it.each([
    ["version 0", { version: 0 }, true],
    ["an edited about text", { about: "hand edited" }, true],
    ["another format", { format: "other" }, false],
    ["a version that is no number", { version: "2" }, false],
  ])("parses an index with %s: %s", (_name, change, accepted) => {
    const base = JSON.parse(readFileSync(golden, "utf8"));
    const parsed = parseLibraryIndex(JSON.stringify({ ...base, ...change }));
    expect(parsed !== null).toBe(accepted);
    if (parsed) expect(parsed.about).toBe(base.about);
  });

  it("reads a missing savedAt as empty text", () => {
    const { savedAt: _s, ...rest } = JSON.parse(readFileSync(golden, "utf8"));
    expect(parseLibraryIndex(JSON.stringify(rest))?.savedAt).toBe("");
  });
});

describe("restoring from library.json", () => {
  it("rebuilds the library, selects the first notebook and section and keeps existing tags", async () => {
    lib.host.answerNext("read_library_index", () => readFileSync(golden, "utf8"));
    useTagsStore.setState({ tags: [{ id: "mine", name: "Mine", description: "", createdAt: 1, updatedAt: 1 }] });
    expect(await restoreLibraryFromDisk(lib.ctx)).toBe(true);
    const s = lib.store.getState();
    expect(s.notebooks[0].folders.map((f) => [f.id, f.parentFolderId])).toEqual([
      ["s-parent-1", undefined],
      ["s-child-22", "s-parent-1"],
    ]);
    expect(s.notebooks[0].folders[0].notes[0]).not.toHaveProperty("file");
    expect(s.trashItems.map((e) => e.type)).toEqual(["note", "folder"]);
    expect(s.folderDirs).toEqual({ "s-parent-1": "Projects" });
    expect([s.activeNotebookId, s.activeFolderId, s.activeNoteId, s.activeTabId, s.editorTabs]).toEqual([
      "nb-1111-aaaa",
      "s-parent-1",
      null,
      null,
      [],
    ]);
    expect(useTagsStore.getState().tags.map((t) => t.id)).toEqual(["mine"]);
    expect(lib.quickNotes.getState().items.map((q) => q.id)).toEqual(["q1"]);
    expect(currentNotices()[0]).toMatchObject({
      params: { count: 1 },
      more: { text: "noticeLibraryRestoredNotes", params: { count: 2 } },
    });
  });

  // Every notebook archived, or only tags, quick notes or saved prompts left: what the file holds
  // comes back, and no notebook is selected.
  it.each([
    ["every notebook archived", { archive: "whole" }, ["notebook", "note", "folder"], ["t1"], ["q1"], []],
    ["only tags", { archive: [], quickNotes: {} }, [], ["t1"], [], []],
    ["only quick notes", { archive: [], tags: [] }, [], [], ["q1"], []],
    [
      "only saved prompts",
      { archive: [], tags: [], quickNotes: {}, library: { savedPrompts: [{ id: "p", title: "P", text: "Sum up" }] } },
      [],
      [],
      [],
      ["p"],
    ],
  ])("restores a library without live notebooks: %s", async (_name, change, archive, tags, quick, prompts) => {
    const base = JSON.parse(readFileSync(golden, "utf8"));
    const whole = [{ id: "a0", type: "notebook", deletedAt: T, originalIndex: 0, notebook: base.notebooks[0] }];
    const file = { ...base, ...change, notebooks: [] };
    if (change.archive === "whole") file.archive = [...whole, ...base.archive];
    lib.host.answerNext("read_library_index", () => JSON.stringify(file));
    lib.store.getState().update({ savedPrompts: [] });
    expect(await restoreLibraryFromDisk(lib.ctx)).toBe(true);
    const s = lib.store.getState();
    expect([s.notebooks, s.activeNotebookId, s.activeFolderId]).toEqual([[], null, null]);
    expect(s.trashItems.map((e) => e.type)).toEqual(archive);
    expect(useTagsStore.getState().tags.map((t) => t.id)).toEqual(tags);
    expect(lib.quickNotes.getState().items.map((q) => q.id)).toEqual(quick);
    expect(s.savedPrompts.map((p) => p.id)).toEqual(prompts);
    if (archive.length) {
      const [entry] = s.trashItems;
      expect(entry.type === "notebook" && entry.notebook.folders.map((f) => f.id)).toEqual([
        "s-parent-1",
        "s-child-22",
      ]);
    }
  });

  it.each([
    ["no file", null],
    [
      "nothing of the user's",
      JSON.stringify({ format: "pemro-library", version: 1, notebooks: [], library: { savedPrompts: [] } }),
    ],
  ])("leaves the library alone with %s", async (_name, text) => {
    lib.host.answerNext("read_library_index", () => text);
    const before = lib.store.getState().notebooks;
    expect(await restoreLibraryFromDisk(lib.ctx)).toBe(false);
    expect(lib.store.getState().notebooks).toBe(before);
  });

  it("rebuilds a section without notes alone and keeps the rest", async () => {
    const bad = {
      format: "pemro-library",
      version: 1,
      notebooks: [{ id: "x", name: "X", sections: [{ id: "s", name: "S" }] }],
      tags: [{ id: "t1", name: "Urgent" }],
    };
    lib.host.answerNext("read_library_index", () => JSON.stringify(bad));
    expect(await restoreLibraryFromDisk(lib.ctx)).toBe(true);
    expect(lib.store.getState().notebooks.map((nb) => [nb.id, nb.folders.map((f) => [f.id, f.notes])])).toEqual([
      ["x", [["s", []]]],
    ]);
    expect(useTagsStore.getState().tags.map((t) => t.id)).toEqual(["t1"]);
  });
});

describe("library.json writer", () => {
  const writes = () => lib.host.callsOf("save_library_index_bytes").length;

  it("waits for the note texts, writes once per pause and skips unchanged libraries", async () => {
    vi.useFakeTimers();
    const stop = startLibraryIndex(lib.ctx);
    const s = () => lib.store.getState();
    s().update({ notebooks: [...s().notebooks] });
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes()).toBe(0);
    s().update({ noteContentsHydrated: true });
    await vi.advanceTimersByTimeAsync(2999);
    expect(writes()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes()).toBe(1);
    // a change and its undo within the pause write nothing
    const before = s().notebooks;
    s().update({ notebooks: [...before, { id: "x", name: "X", createdAt: 1, updatedAt: 1, folders: [] }] });
    s().update({ notebooks: before });
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toBe(1);
    // a value that schedules nothing by itself
    s().update({ defaultContextItems: [{ noteId: "n", role: "rules" }] });
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toBe(1);
    stop();
  });

  it("writes a change inside one notebook of several, and the file holds it", async () => {
    vi.useFakeTimers();
    const [sample] = sampleLibrary().notebooks!;
    const notebooks = ["a", "b", "c"].map((id) => ({ ...sample, id, name: id }));
    lib.store.getState().update({ ...sampleLibrary(), notebooks, noteContentsHydrated: true });
    const stop = startLibraryIndex(lib.ctx);
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toBe(1);
    const renamed = { ...notebooks[1], folders: notebooks[1].folders.map((f) => ({ ...f, name: "Renamed" })) };
    lib.store.getState().update({ notebooks: [notebooks[0], renamed, notebooks[2]] });
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toBe(2);
    const saved = parseLibraryIndex((await lib.ctx.storage.readLibraryIndex())!);
    expect(saved?.notebooks.map((nb) => (nb.sections as { name: string }[])[0].name)).toEqual([
      "Projects",
      "Renamed",
      "Projects",
    ]);
    stop();
  });

  it("writes at once when the page is hidden, and again after a failed write", async () => {
    vi.useFakeTimers();
    const stop = startLibraryIndex(lib.ctx);
    lib.store.getState().update({ noteContentsHydrated: true });
    lib.host.failNext("save_library_index_bytes", "library.json is too large.");
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await vi.advanceTimersByTimeAsync(3000);
    expect(error).toHaveBeenCalledWith("Failed to save library.json:", "library.json is too large.");
    lib.store.getState().update({ notebooks: [...lib.store.getState().notebooks] });
    window.dispatchEvent(new Event("pagehide"));
    await vi.advanceTimersByTimeAsync(0);
    expect(writes()).toBe(2);
    expect(parseLibraryIndex((await lib.ctx.storage.readLibraryIndex())!)).not.toBeNull();
    window.dispatchEvent(new Event("pagehide"));
    await vi.advanceTimersByTimeAsync(0);
    expect(writes()).toBe(2);
    stop();
    error.mockRestore();
  });

  it("never writes the stand-in library of a failed load", async () => {
    vi.useFakeTimers();
    lib.store.setState({ storageLoadFailed: true, noteContentsHydrated: true });
    const stop = startLibraryIndex(lib.ctx);
    await vi.advanceTimersByTimeAsync(4000);
    expect(writes()).toBe(0);
    stop();
  });
});

// library.json as a later version, a damaged record or another program left it: what can be read
// is kept (ids, tags, quick notes, colours, members this version does not know), one bad record is
// rebuilt alone, and the reader says whether the file could be used as it stood.
describe("library.json of another shape", () => {
  type Golden = Record<string, any>;
  const base = (): Golden => JSON.parse(readFileSync(golden, "utf8"));
  const noteIds = (nbs: Golden[]) =>
    nbs.flatMap((nb) => nb.sections.flatMap((s: Golden) => s.notes.map((n: Golden) => n.id)));

  it.each([
    ["as written", (f: Golden) => f, [], ["nb-1111-aaaa"], ["n1", "n2"]],
    [
      "of version 2 with members this version does not know",
      (f: Golden) => ({
        ...f,
        version: 2,
        sync: { peer: "laptop" },
        library: { ...f.library, themes: ["dusk"] },
        quickNotes: { ...f.quickNotes, pinned: ["q1"] },
      }),
      ["newer"],
      ["nb-1111-aaaa"],
      ["n1", "n2"],
    ],
    [
      "with a notebook record without an id",
      (f: Golden) => ({
        ...f,
        notebooks: [
          { ...f.notebooks[0], id: undefined },
          { ...f.notebooks[0], id: "nb-2" },
        ],
      }),
      ["records"],
      ["(new)", "nb-2"],
      ["n1", "n2", "n1", "n2"],
    ],
    [
      "with a notebook record that is no record",
      (f: Golden) => ({ ...f, notebooks: [42, f.notebooks[0]] }),
      ["records"],
      ["nb-1111-aaaa"],
      ["n1", "n2"],
    ],
    [
      "with a notebook without its sections",
      (f: Golden) => ({ ...f, notebooks: [{ ...f.notebooks[0], sections: undefined }] }),
      ["records"],
      ["nb-1111-aaaa"],
      [],
    ],
    [
      "with a note without an id or a creation time",
      (f: Golden) => {
        const [nb] = f.notebooks;
        const [section, child] = nb.sections;
        const [plan, old] = section.notes;
        const broken = { ...plan, id: 7, createdAt: "soon", updatedAt: undefined };
        return { ...f, notebooks: [{ ...nb, sections: [{ ...section, notes: [broken, old] }, child] }] };
      },
      ["records"],
      ["nb-1111-aaaa"],
      ["(new)", "n2"],
    ],
    [
      "with a tag without an id and an archive entry that lost its notebook",
      (f: Golden) => ({
        ...f,
        tags: [...f.tags, { name: "Later" }],
        archive: [...f.archive, { id: "a9", type: "notebook", deletedAt: T }],
      }),
      ["records"],
      ["nb-1111-aaaa"],
      ["n1", "n2"],
    ],
    [
      "of version 2 whose notebooks are no list",
      (f: Golden) => ({ ...f, version: 2, notebooks: { nb: f.notebooks[0] } }),
      ["newer", "records"],
      [],
      [],
    ],
  ] as const)("reads one %s", (_name, change, problems, notebooks, notes) => {
    const file = change(base());
    const parsed = parseLibraryIndex(JSON.stringify(file))!;
    expect(parsed.problems).toEqual(problems);
    const fresh = (id: unknown) => (typeof id === "string" && /^[0-9a-f-]{36}$/.test(id) ? "(new)" : id);
    expect(parsed.notebooks.map((nb) => fresh(nb.id))).toEqual(notebooks);
    expect(noteIds(parsed.notebooks).map(fresh)).toEqual(notes);
    // what every shape keeps: the tag, the quick note, colours and the notes' other fields
    expect(parsed.tags[0]).toMatchObject({ id: "t1", name: "Urgent" });
    expect(parsed.quickNotes.items.map((q) => q.id)).toEqual(["q1"]);
    for (const nb of parsed.notebooks) expect(nb).toMatchObject({ name: "Work", color: "#112233" });
    for (const note of parsed.notebooks.flatMap((nb) => (nb.sections as Golden[]).flatMap((s) => s.notes))) {
      expect(typeof note.title).toBe("string");
      // a lost creation time is the day its file's folder is named after
      expect([T, Date.UTC(2026, 0, 31, 12)]).toContain(note.createdAt);
    }
  });

  it.each([
    ["text that is not JSON", '{"format":"pemro-library","notebooks":['],
    ["another program's JSON", '{"format":"other","version":1}'],
    ["JSON that is no object", "[1,2]"],
  ])("reads nothing of %s", (_name, text) => {
    expect(parseLibraryIndex(text)).toBeNull();
  });

  it("gives a rebuilt notebook and section the folders their notes' files are in, and a note its file's day", () => {
    const f = base();
    const [nb] = f.notebooks;
    const [section, child] = nb.sections;
    const note = { ...section.notes[0], createdAt: null };
    const file = { ...f, notebooks: [{ ...nb, id: "", sections: [{ ...section, id: null, notes: [note] }, child] }] };
    const parsed = parseLibraryIndex(JSON.stringify(file))!;
    const [rebuilt] = parsed.notebooks;
    const rebuiltSection = (rebuilt.sections as Golden[])[0];
    expect(parsed.notebookFolders).toEqual({ [rebuilt.id as string]: "Work" });
    expect(parsed.sectionFolders).toEqual({ [rebuiltSection.id]: "Projects" });
    expect(rebuiltSection.notes[0]).toMatchObject({ id: "n1", createdAt: Date.UTC(2026, 0, 31, 12) });
  });

  it("restores a version-2 file whole and writes it back with its members after keeping it aside", async () => {
    vi.useFakeTimers();
    const f = base();
    const text = JSON.stringify({
      ...f,
      version: 2,
      sync: { peer: "laptop" },
      library: { ...f.library, themes: ["dusk"] },
      quickNotes: { ...f.quickNotes, pinned: ["q1"] },
    });
    lib.host.standLibraryIndex(text);
    expect(await restoreLibraryFromDisk(lib.ctx)).toBe(true);
    const s = lib.store.getState();
    expect(noteIds(s.notebooks.map((nb) => ({ ...nb, sections: nb.folders })))).toEqual(["n1", "n2"]);
    expect(s.notebooks[0].folders[0].notes[0].tagIds).toEqual(["t1"]);
    expect(useTagsStore.getState().tags.map((t) => t.id)).toEqual(["t1"]);
    expect(lib.quickNotes.getState().items.map((q) => q.id)).toEqual(["q1"]);

    s.update({ noteContentsHydrated: true });
    const stop = startLibraryIndex(lib.ctx);
    await vi.advanceTimersByTimeAsync(3000);
    expect([...lib.host.keptLibraryCopies.values()]).toEqual([text]);
    const [copy] = lib.host.keptLibraryCopies.keys();
    expect(currentNotices().find((n) => n.title === "noticeLibraryIndexKeptTitle")?.params).toEqual({ copy });
    const written = JSON.parse((await lib.ctx.storage.readLibraryIndex())!);
    expect(written).toMatchObject({
      sync: { peer: "laptop" },
      library: { themes: ["dusk"] },
      quickNotes: { pinned: ["q1"], items: [{ id: "q1" }] },
      tags: [{ id: "t1" }],
    });
    expect(noteIds(written.notebooks)).toEqual(["n1", "n2"]);
    stop();

    // The next run finds its own file: used as it stands, nothing kept aside, the members still carried.
    noticeStore.setState({ notices: [] });
    lib.store.getState().update({ notebooks: [...lib.store.getState().notebooks] });
    const again = startLibraryIndex(lib.ctx);
    lib.host.standLibraryIndex(await lib.ctx.storage.readLibraryIndex());
    lib.store.getState().update({ notebooks: [...lib.store.getState().notebooks] });
    await vi.advanceTimersByTimeAsync(3000);
    expect(lib.host.keptLibraryCopies.size).toBe(1);
    expect(currentNotices()).toEqual([]);
    expect(JSON.parse((await lib.ctx.storage.readLibraryIndex())!).sync).toEqual({ peer: "laptop" });
    again();
  });

  it.each([
    ["a file of a later version", (f: Golden) => ({ ...f, version: 3 }), true, true],
    ["a file with a bad record", (f: Golden) => ({ ...f, notebooks: [{ name: "X", sections: [] }] }), true, true],
    ["another program's JSON", () => ({ format: "other" }), true, true],
    ["text that is not JSON", () => "{", true, false],
    ["a sound file with a member it does not know", (f: Golden) => ({ ...f, extra: 1 }), false, false],
  ] as const)(
    "before its first write keeps %s aside (and says where when it was JSON)",
    async (_name, change, kept, told) => {
      vi.useFakeTimers();
      const standing = change(base());
      const text = typeof standing === "string" ? standing : JSON.stringify(standing);
      lib.host.standLibraryIndex(text);
      lib.store.getState().update({ ...sampleLibrary(), noteContentsHydrated: true });
      const stop = startLibraryIndex(lib.ctx);
      await vi.advanceTimersByTimeAsync(3000);
      expect(writes()).toBe(1);
      expect([...lib.host.keptLibraryCopies.values()]).toEqual(kept ? [text] : []);
      expect(currentNotices().some((n) => n.title === "noticeLibraryIndexKeptTitle")).toBe(told);
      stop();
    },
  );

  const writes = () => lib.host.callsOf("save_library_index_bytes").length;
});
