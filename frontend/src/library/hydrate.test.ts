// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import type { Note } from "../store/types";
import { hydrateNoteContentsFromFiles } from "./hydrate";
import { noteRelativePath } from "./notePaths";
import { noteTextOf, textHeld } from "./noteTexts";
import { settle, testLibrary } from "../../test/testLibrary";

const T = Date.UTC(2025, 2, 2, 9);
const DAY = "2025-03-02";
const note = (id: string, title: string, extra: Partial<Note> = {}): Note => ({
  id,
  title,
  titleSource: "manual",
  content: "",
  includeInAiContext: true,
  titleDirection: "ltr",
  createdAt: T,
  updatedAt: T,
  fileName: title,
  ...extra,
});

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
  noticeStore.setState({ notices: [] });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  lib.store.getState().update({
    notebooks: [
      {
        id: "nb",
        name: "Work",
        createdAt: T,
        updatedAt: T,
        folders: [{ id: "s", name: "Inbox", notes: [note("a", "Alpha"), note("b", "Beta"), note("c", "Gamma")] }],
      },
    ],
    notebookDirs: { nb: "Work" },
    folderDirs: { s: "Inbox" },
    editorTabs: [],
    activeNoteId: "b",
  });
});

// The main store writes behind a timer; none is left to fire after the file.
afterEach(() => lib.entryStorage.flush());

const contents = () =>
  Object.fromEntries(lib.store.getState().notebooks[0].folders[0].notes.map((n) => [n.id, n.content]));
const held = () =>
  Object.fromEntries(lib.store.getState().notebooks[0].folders[0].notes.map((n) => [n.id, textHeld(n, lib.ctx)]));

describe("reading note texts at start", () => {
  it("reads the open note first, leaves a note not shown in its file, and records missing notes", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    lib.host.write(`Work/Inbox/${DAY}/Beta.md`, "<p>b</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    const batches = lib.host.callsOf("read_notes_relative") as { paths: string[] }[];
    expect(batches.map((b) => b.paths)).toEqual([[`Work/Inbox/${DAY}/Beta.md`], [`Work/Inbox/${DAY}/Gamma.md`]]);
    expect(contents()).toEqual({ a: "", b: "<p>b</p>", c: "" });
    expect(held()).toEqual({ a: false, b: true, c: true });
    expect(lib.store.getState().missingNoteIds).toEqual(["c"]);
    expect(lib.store.getState().noteContentsHydrated).toBe(true);
    // Asked for, the text comes from the file.
    expect(await noteTextOf("a", lib.ctx)).toBe("<p>a</p>");
  });

  it("reads the open and shown notes before the repairs and says so, then the rest in batches of up to 500", async () => {
    const many = Array.from({ length: 1203 }, (_, i) => note(`o${i}`, `Other ${i}`));
    const s = lib.store.getState();
    s.update({
      notebooks: [{ ...s.notebooks[0], folders: [...s.notebooks[0].folders, { id: "t", name: "Other", notes: many }] }],
      folderDirs: { s: "Inbox", t: "Other" },
      activeFolderId: "s",
    });
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    lib.host.write(`Work/Other/${DAY}/Other 1202.md`, "<p>last</p>");
    const seen: boolean[] = [];
    lib.store.subscribe((state) =>
      seen.push(state.shownNotesRead && !state.noteContentsHydrated && contents().a === "<p>a</p>"),
    );
    let readsBeforeRepairs = -1;
    await hydrateNoteContentsFromFiles(lib.ctx, {
      prepare: async () => {
        readsBeforeRepairs = lib.host.callsOf("read_notes_relative").length;
      },
    });
    const sizes = (lib.host.callsOf("read_notes_relative") as { paths: string[] }[]).map((b) => b.paths.length);
    // Beta (open), then Alpha and Gamma (shown section), then the other section's notes whose
    // files are not listed with the shown notes found missing (Beta and Gamma), which the repairs
    // may have found again. The one file that is there is left unread.
    expect(sizes.slice(0, 2)).toEqual([1, 2]);
    expect(readsBeforeRepairs).toBe(2);
    expect(sizes.slice(2).sort((x, y) => y - x)).toEqual([500, 500, 204]);
    expect(seen).toContain(true);
    const other = lib.store.getState().notebooks[0].folders[1].notes;
    expect(other[1202].content).toBe("");
    expect(textHeld(other[1202], lib.ctx)).toBe(false);
    expect(lib.store.getState().missingNoteIds).toHaveLength(2 + 1202);
  });

  it("asks for the shown section's texts while the open note's are still on their way, and shows both", async () => {
    lib.store.getState().update({ activeFolderId: "s" });
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    let answerOpen!: (answer: unknown) => void;
    lib.host.answerNext("read_notes_relative", () => new Promise((resolve) => (answerOpen = resolve)));
    const done = hydrateNoteContentsFromFiles(lib.ctx);
    await vi.waitFor(() => expect(lib.host.callsOf("read_notes_relative")).toHaveLength(2));
    const [open, section] = lib.host.callsOf("read_notes_relative") as { paths: string[] }[];
    expect(open.paths).toEqual([`Work/Inbox/${DAY}/Beta.md`]);
    expect(section.paths).toHaveLength(2);
    expect(lib.store.getState().shownNotesRead).toBe(false);
    answerOpen([{ status: "ok", content: "<p>b</p>" }]);
    await done;
    expect(contents()).toEqual({ a: "<p>a</p>", b: "<p>b</p>", c: "" });
  });

  it("asks for the shown notes before the notes folder's answer, and goes on once it comes", async () => {
    lib.store.getState().update({ activeFolderId: "s" });
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    lib.host.write(`Work/Inbox/${DAY}/Beta.md`, "<p>b</p>");
    let answerFolder!: (answer: unknown) => void;
    lib.host.answerNext("data_folder", () => new Promise((resolve) => (answerFolder = resolve)));
    const done = hydrateNoteContentsFromFiles(lib.ctx);
    await vi.waitFor(() => expect(lib.store.getState().shownNotesRead).toBe(true));
    expect(contents()).toEqual({ a: "<p>a</p>", b: "<p>b</p>", c: "" });
    // Nothing past the shown notes is read or repaired before the folder is known.
    expect(lib.host.calls.map((c) => c.command)).toEqual(["read_notes_relative", "read_notes_relative", "data_folder"]);
    expect(lib.store.getState().noteContentsHydrated).toBe(false);
    answerFolder({ path: lib.host.root, outcome: "ready" });
    await done;
    expect(lib.store.getState()).toMatchObject({ noteContentsHydrated: true, missingNoteIds: ["c"] });
  });

  it.each([
    ["an answer one entry short", () => [{ status: "ok", content: "wrong" }]],
    ["a failed call", () => Promise.reject("Too many notes in one read.")],
  ])("falls back to single reads after %s, taking os error 3 as missing", async (_name, answer) => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    lib.store.getState().update({ activeNoteId: null, activeFolderId: "s" });
    lib.host.answerNext("read_notes_relative", answer as never);
    lib.host.failNext("read_note", "Failed to read file: Not a directory (os error 3)", 3);
    const reads: string[] = [];
    lib.host.answerNext("read_note", (args) => (reads.push(String(args.path)), "<p>a</p>"));
    await hydrateNoteContentsFromFiles(lib.ctx);
    expect(contents().a).toBe("<p>a</p>");
    expect(lib.store.getState().missingNoteIds).toEqual(["b", "c"]);
  });

  it("reconnects a note found in exactly one other folder, and leaves one found twice missing", async () => {
    lib.host.write(`Elsewhere/Old/${DAY}/Beta.md`, "<p>moved b</p>");
    lib.host.write(`X/One/${DAY}/Gamma.md`, "<p>c1</p>");
    lib.host.write(`X/Two/${DAY}/Gamma.md`, "<p>c2</p>");
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    await settle(lib.ctx);
    expect(contents()).toMatchObject({ b: "<p>moved b</p>", c: "" });
    expect(lib.host.read(`Work/Inbox/${DAY}/Beta.md`)).toBe("<p>moved b</p>");
    expect(lib.host.read(`Elsewhere/Old/${DAY}/Beta.md`)).toBeUndefined();
    expect(lib.store.getState().missingNoteIds).toEqual(["c"]);
    // The two candidates stay on disk and are shown as notes of their own.
    expect(currentNotices().map((n) => n.text)).toEqual(["noticeReconnected", "noticeFoundNotes"]);
  });

  it("finds a note moved into another day folder of its section, never taking it for a new note", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    lib.host.write(`Work/Inbox/2025-03-05/Beta.md`, "<p>b moved a few days on</p>");
    // The same name in another section is another note.
    lib.host.write(`Home/Misc/2025-03-05/Gamma.md`, "<p>another gamma</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    await settle(lib.ctx);
    expect(contents()).toMatchObject({ b: "<p>b moved a few days on</p>", c: "" });
    expect(lib.host.read(`Work/Inbox/${DAY}/Beta.md`)).toBe("<p>b moved a few days on</p>");
    expect(lib.host.read(`Work/Inbox/2025-03-05/Beta.md`)).toBeUndefined();
    const titles = lib.store
      .getState()
      .notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes.map((n) => n.title)));
    expect(titles.filter((t) => t === "Beta")).toHaveLength(1);
    expect(lib.store.getState().missingNoteIds).toEqual(["c"]);
    expect(currentNotices().map((n) => [n.text, n.params?.count])).toEqual([
      ["noticeReconnected", 1],
      ["noticeFoundNotes", 1],
    ]);
  });

  // Alpha's, Gamma's and Delta's files are where the library puts them unless a case says null;
  // Beta's is not. Each case adds files and answers which notes take which (by id), and which stay missing.
  it.each([
    [
      "Beta's file renamed in its folder",
      { [`Work/Inbox/${DAY}/Beta renamed.md`]: "<p>b</p>" },
      { b: "Beta renamed" },
      [],
    ],
    [
      "two files renamed where two notes are missing",
      {
        [`Work/Inbox/${DAY}/B 2.md`]: "<p>b</p>",
        [`Work/Inbox/${DAY}/C 2.md`]: "<p>c</p>",
        [`Work/Inbox/${DAY}/Gamma.md`]: null,
      },
      {},
      ["b", "c"],
    ],
    [
      "one note missing and two new files",
      { [`Work/Inbox/${DAY}/B 2.md`]: "<p>b</p>", [`Work/Inbox/${DAY}/Other.md`]: "<p>x</p>" },
      {},
      ["b"],
    ],
    ["a file renamed in another day folder", { [`Work/Inbox/2025-03-04/Beta renamed.md`]: "<p>b</p>" }, {}, ["b"]],
    [
      "a file that may be another note's, moved",
      {
        [`Work/Inbox/${DAY}/Delta.md`]: "<p>d1</p>",
        [`X/Y/${DAY}/Delta.md`]: "<p>d2</p>",
        [`Work/Other/${DAY}/Delta.md`]: null,
      },
      {},
      ["b", "d"],
    ],
  ] as [string, Record<string, string | null>, Record<string, string>, string[]][])(
    "a note whose file was renamed in its own day folder takes it, on clear evidence only: %s",
    async (_name, files, taken, missing) => {
      const s = lib.store.getState();
      const [work] = s.notebooks;
      s.update({
        notebooks: [{ ...work, folders: [...work.folders, { id: "s2", name: "Other", notes: [note("d", "Delta")] }] }],
        folderDirs: { ...s.folderDirs, s2: "Other" },
      });
      const all: Record<string, string | null> = {
        [`Work/Inbox/${DAY}/Alpha.md`]: "<p>a</p>",
        [`Work/Inbox/${DAY}/Gamma.md`]: "<p>c</p>",
        [`Work/Other/${DAY}/Delta.md`]: "<p>d</p>",
        ...files,
      };
      for (const [rel, text] of Object.entries(all)) if (text !== null) lib.host.write(rel, text);
      await hydrateNoteContentsFromFiles(lib.ctx);
      await settle(lib.ctx);

      const state = lib.store.getState();
      const notes = state.notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes));
      const named = notes.filter((n) => "abcd".includes(n.id) && n.fileName !== n.title);
      expect(Object.fromEntries(named.map((n) => [n.id, n.fileName]))).toEqual(taken);
      for (const n of named) expect(n.content).toBe(files[`Work/Inbox/${DAY}/${n.fileName}.md`]);
      expect(state.missingNoteIds.sort()).toEqual(missing);
      // Nothing was written, moved or deleted; every file no note took is a note of its own.
      expect([...lib.host.callsOf("save_note"), ...lib.host.callsOf("delete_note")]).toEqual([]);
      const added = Object.keys(files).filter((rel) => files[rel] !== null);
      const left = added
        .map((rel) => rel.slice(rel.lastIndexOf("/") + 1, -3))
        .filter((n) => !Object.values(taken).includes(n));
      expect(
        notes
          .filter((n) => !"abcd".includes(n.id))
          .map((n) => n.fileName)
          .sort(),
      ).toEqual(left.sort());
    },
  );

  it("adopts every note file the library does not list into the section of its folder or one named after it", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    lib.host.write(`Work/Inbox/${DAY}/Gamma.md`, "<p>c</p>");
    lib.host.write(`Work/Inbox/${DAY}/Stray.md`, "<p>stray</p>");
    lib.host.write(`work/OTHER/${DAY}/Lone.md`, "<p>lone</p>");
    lib.host.write(`Second/Ideas/${DAY}/One.md`, "<p>one</p>");
    lib.host.write(`Second/Ideas/2025-03-01/Two.md`, "<p>two</p>");
    lib.host.write(`Work/Inbox/2025-13-45/Odd day.md`, "x");
    lib.host.write(`.backups/Alpha.md`, "x");
    lib.host.write(`notebook-nb/section-s/${DAY}/Beta.md`, "<p>b at its older place</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);

    const s = lib.store.getState();
    const placed = s.notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes.map((n) => ({ nb, f, n }))));
    const adopted = placed.filter(({ n }) => !["a", "b", "c"].includes(n.id));
    expect(adopted.map(({ nb, f, n }) => [nb.name, f.name, n.title, n.content])).toEqual([
      ["Work", "Inbox", "Stray", "<p>stray</p>"],
      ["Work", "OTHER", "Lone", "<p>lone</p>"],
      ["Second", "Ideas", "Two", "<p>two</p>"],
      ["Second", "Ideas", "One", "<p>one</p>"],
    ]);
    // Each adopted note is filed where its file already is: nothing was moved or written.
    expect(adopted.map(({ nb, f, n }) => noteRelativePath(s, nb.id, f.id, n).toLowerCase())).toEqual([
      `work/inbox/${DAY}/stray.md`,
      `work/other/${DAY}/lone.md`,
      `second/ideas/2025-03-01/two.md`,
      `second/ideas/${DAY}/one.md`,
    ]);
    expect((lib.host.callsOf("save_note") as { path: string }[]).map((c) => c.path)).toEqual([
      `${lib.host.root}/Work/Inbox/${DAY}/Beta.md`,
    ]);
    expect(currentNotices().map((n) => [n.title, n.text, n.params?.count])).toEqual([
      ["noticeFoundNotesTitle", "noticeFoundNotes", 4],
    ]);
  });

  it("adopts nothing when every file is listed, and goes on when the files cannot be listed", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>a</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    lib.host.failNext("list_note_files", "Could not find your Documents folder");
    await hydrateNoteContentsFromFiles(lib.ctx);
    expect(lib.store.getState().notebooks[0].folders.map((f) => f.notes.length)).toEqual([3]);
    expect(currentNotices()).toEqual([]);
  });

  it("uses a file at the legacy path and copies it to the current one", async () => {
    lib.host.write(`notebook-nb/section-s/${DAY}/Alpha.md`, "<p>legacy</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    expect(contents().a).toBe("<p>legacy</p>");
    expect(lib.host.read(`Work/Inbox/${DAY}/Alpha.md`)).toBe("<p>legacy</p>");
    expect(lib.host.read(`notebook-nb/section-s/${DAY}/Alpha.md`)).toBe("<p>legacy</p>");
  });

  it("writes out a text held only in memory", async () => {
    const s = lib.store.getState();
    s.update({
      notebooks: [
        {
          ...s.notebooks[0],
          folders: [{ ...s.notebooks[0].folders[0], notes: [note("a", "Alpha", { content: "<p>guide</p>" })] }],
        },
      ],
    });
    await hydrateNoteContentsFromFiles(lib.ctx);
    expect(lib.host.read(`Work/Inbox/${DAY}/Alpha.md`)).toBe("<p>guide</p>");
    expect(lib.store.getState().missingNoteIds).toEqual([]);
  });

  it("puts back journal text that differs from the file and drops the rest", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>old</p>");
    lib.host.write(`Work/Inbox/${DAY}/Beta.md`, "<p>same</p>");
    await lib.journal.record("a", "<p>unsaved</p>");
    await lib.journal.record("b", "<p>same</p>");
    await lib.journal.record("gone", "<p>deleted note</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    await settle(lib.ctx);
    expect(contents().a).toBe("<p>unsaved</p>");
    expect(lib.host.read(`Work/Inbox/${DAY}/Alpha.md`)).toBe("<p>unsaved</p>");
    expect(await lib.journal.readAll()).toEqual([]);
    expect(currentNotices().map((n) => [n.title, n.params])).toEqual([["noticeJournalRestoredTitle", { count: 1 }]]);
  });
});

describe("edits made while the texts load", () => {
  it("keeps a note typed into before its file was read", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Alpha.md`, "<p>old</p>");
    lib.host.write(`Work/Inbox/${DAY}/Beta.md`, "<p>b</p>");
    lib.host.answerNext("read_notes_relative", (args) => {
      // the user types into Alpha while the open note's batch is on its way
      const s = lib.store.getState();
      s.update({
        notebooks: s.notebooks.map((nb) => ({
          ...nb,
          folders: nb.folders.map((f) => ({
            ...f,
            notes: f.notes.map((n) => (n.id === "a" ? { ...n, content: "<p>typed</p>" } : n)),
          })),
        })),
      });
      return (args.paths as string[]).map((path) => ({
        status: "ok",
        content: lib.host.files.get(`${lib.host.root}/${path}`),
      }));
    });
    await hydrateNoteContentsFromFiles(lib.ctx);
    expect(contents()).toMatchObject({ a: "<p>typed</p>", b: "<p>b</p>" });
  });

  it("puts journal text back into an open note shown from its file", async () => {
    lib.host.write(`Work/Inbox/${DAY}/Beta.md`, "<p>file</p>");
    await lib.journal.record("b", "<p>journal</p>");
    await hydrateNoteContentsFromFiles(lib.ctx);
    expect(contents().b).toBe("<p>journal</p>");
  });
});
