// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import type { Note } from "../store/types";
import { nameNoteFolders, planNoteFileMoves, renameNotebook } from "./noteFolders";
import { fileNameOf, legacyName, readableBaseName } from "./notePaths";
import { settle, testLibrary } from "../../test/testLibrary";
import { findNote } from "./tree";

const T = Date.UTC(2025, 2, 2, 9);
const DAY = "2025-03-02";
const NB = "0a1b2c3d-0000-4000-8000-000000000001";
const S = "5e6f7a8b-0000-4000-8000-000000000002";
const note = (id: string, title: string, extra: Partial<Note> = {}): Note => ({
  id,
  title,
  titleSource: "manual",
  content: "",
  includeInAiContext: true,
  titleDirection: "ltr",
  createdAt: T,
  updatedAt: T,
  ...extra,
});

let lib: ReturnType<typeof testLibrary>;
const files = () => [...lib.host.files.keys()].map((p) => p.slice(lib.host.root.length + 1)).sort();

function library(
  notes: Note[],
  maps: { notebookDirs?: Record<string, string>; folderDirs?: Record<string, string> } = {},
) {
  lib.store.getState().update({
    notebooks: [{ id: NB, name: "Projects", createdAt: T, updatedAt: T, folders: [{ id: S, name: "Inbox", notes }] }],
    trashItems: [],
    notebookDirs: maps.notebookDirs ?? {},
    folderDirs: maps.folderDirs ?? {},
    noteFileNamesReadable: true,
  });
}

beforeEach(() => {
  lib = testLibrary();
  noticeStore.setState({ notices: [] });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("folder naming at start-up", () => {
  it("renames default folders to readable names after a backup", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })]);
    lib.host.write(`notebook-0a1b2c3d/section-5e6f7a8b/${DAY}/Plan.md`, "<p>p</p>");
    await nameNoteFolders(lib.ctx);
    expect(files()).toEqual([`Projects/Inbox/${DAY}/Plan.md`]);
    expect(
      lib.host.calls.map((c) => c.command).filter((c) => c === "backup_notes_now" || c === "move_note_paths"),
    ).toEqual(["backup_notes_now", "move_note_paths", "move_note_paths"]);
    const s = lib.store.getState();
    expect([s.notebookDirs[NB], s.folderDirs[S]]).toEqual(["Projects", "Inbox"]);
  });

  it("takes a second pass with an id suffix when the name is taken on disk", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })]);
    lib.host.write(`notebook-0a1b2c3d/section-5e6f7a8b/${DAY}/Plan.md`, "<p>p</p>");
    lib.host.write("Projects/other.md", "someone else's");
    await nameNoteFolders(lib.ctx);
    expect(lib.store.getState().notebookDirs[NB]).toBe("Projects (0a1b2c)");
    expect(lib.host.read(`Projects (0a1b2c)/Inbox/${DAY}/Plan.md`)).toBe("<p>p</p>");
  });

  it("renames nothing when the backup before it fails", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })]);
    lib.host.write(`notebook-0a1b2c3d/section-5e6f7a8b/${DAY}/Plan.md`, "<p>p</p>");
    lib.host.failNext("backup_notes_now", "Could not copy x: Input/output error (os error 5)");
    await nameNoteFolders(lib.ctx);
    expect(files()).toEqual([`notebook-0a1b2c3d/section-5e6f7a8b/${DAY}/Plan.md`]);
    expect(lib.store.getState().notebookDirs).toEqual({});
  });

  it("treats a move batch answered one short as failed for every move", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })]);
    lib.host.write(`notebook-0a1b2c3d/section-5e6f7a8b/${DAY}/Plan.md`, "<p>p</p>");
    lib.host.answerNext("move_note_paths", () => []);
    await nameNoteFolders(lib.ctx);
    expect(lib.store.getState().notebookDirs[NB]).toBeUndefined();
  });

  it("gives a note its readable file name once, after the folders", async () => {
    library([note("n1", "Café notes", { fileName: "Caf notes" })], {
      notebookDirs: { [NB]: "Projects" },
      folderDirs: { [S]: "Inbox" },
    });
    lib.store.getState().update({ noteFileNamesReadable: false });
    lib.host.write(`Projects/Inbox/${DAY}/Caf notes.md`, "<p>c</p>");
    await nameNoteFolders(lib.ctx);
    expect(files()).toEqual([`Projects/Inbox/${DAY}/Café notes.md`]);
    expect(findNote(lib.store.getState().notebooks, "n1")!.note.fileName).toBe("Café notes");
    expect(lib.store.getState().noteFileNamesReadable).toBe(true);
  });

  it("keeps readable file names apart within a section's day only", async () => {
    const nextDay = T + 24 * 3600 * 1000;
    library(
      [
        note("taken", "Other", { fileName: "Café" }),
        note("same-day", "Café", { fileName: "Caf" }),
        note("next-day", "Café", { fileName: "Caf", createdAt: nextDay }),
      ],
      { notebookDirs: { [NB]: "Projects" }, folderDirs: { [S]: "Inbox" } },
    );
    lib.store.getState().update({ noteFileNamesReadable: false });
    lib.host.write(`Projects/Inbox/${DAY}/Café.md`, "<p>other</p>");
    lib.host.write(`Projects/Inbox/${DAY}/Caf.md`, "<p>same day</p>");
    lib.host.write("Projects/Inbox/2025-03-03/Caf.md", "<p>next day</p>");
    await nameNoteFolders(lib.ctx);
    const names = Object.fromEntries(
      ["taken", "same-day", "next-day"].map((id) => [id, findNote(lib.store.getState().notebooks, id)!.note.fileName]),
    );
    expect(names.taken).toBe("Café");
    expect(names["same-day"]).toMatch(/^Café \(.+\)$/);
    expect(names["next-day"]).toBe("Café");
    expect(lib.host.read(`Projects/Inbox/${DAY}/${names["same-day"]}.md`)).toBe("<p>same day</p>");
    expect(lib.host.read("Projects/Inbox/2025-03-03/Café.md")).toBe("<p>next day</p>");
    expect(lib.host.read(`Projects/Inbox/${DAY}/Café.md`)).toBe("<p>other</p>");
  });

  it("gives notes that shared one file their own, the oldest keeping it", async () => {
    library([note("new-note-id", "Same", { createdAt: T + 5 }), note("old", "Same")], {
      notebookDirs: { [NB]: "Projects" },
      folderDirs: { [S]: "Inbox" },
    });
    lib.host.write(`Projects/Inbox/${DAY}/Same.md`, "<p>shared</p>");
    await nameNoteFolders(lib.ctx);
    await settle(lib.ctx);
    expect(files()).toEqual([`Projects/Inbox/${DAY}/Same (newnot).md`, `Projects/Inbox/${DAY}/Same.md`]);
    expect(lib.host.read(`Projects/Inbox/${DAY}/Same (newnot).md`)).toBe("<p>shared</p>");
    expect(findNote(lib.store.getState().notebooks, "old")!.note.fileName).toBe("Same");
    expect(currentNotices().map((n) => [n.title, n.params])).toEqual([
      ["noticeSharedFilesTitle", { titles: "“Same”" }],
    ]);
  });

  it("finds a folder renamed by hand to its id-suffixed name", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })], {
      notebookDirs: { [NB]: "Projects" },
      folderDirs: { [S]: "Inbox" },
    });
    lib.host.write(`Projects (0a1b2c)/Inbox/${DAY}/Plan.md`, "<p>p</p>");
    await nameNoteFolders(lib.ctx);
    expect(lib.store.getState().notebookDirs[NB]).toBe("Projects (0a1b2c)");
    expect(files()).toEqual([`Projects (0a1b2c)/Inbox/${DAY}/Plan.md`]);
  });

  it("keeps a notebook named like a root file clear of it", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })], { folderDirs: { [S]: "Inbox" } });
    lib.store.getState().update({ notebooks: [{ ...lib.store.getState().notebooks[0], name: "library.json" }] });
    lib.host.write(`notebook-0a1b2c3d/Inbox/${DAY}/Plan.md`, "<p>p</p>");
    await nameNoteFolders(lib.ctx);
    expect(lib.store.getState().notebookDirs[NB]).toBe("library.json (0a1b2c)");
  });
});

describe("planning readable file names", () => {
  it("keeps every name apart among thousands of notes filed on one day, trashed ones included", () => {
    // Titles whose readable names meet each other's legacy names: "Café" is "Caf" today, "Plan?"
    // and "Plan" share "Plan", an empty title is "untitled-<time>" but reads "Untitled", and "Über"
    // and "über" are free names that only the names given earlier in the plan keep apart.
    const titles = ["Café", "café", "Caf", "Plan", "Plan?", "Untitled", "", "Über", "über"];
    const notes = Array.from({ length: 3000 }, (_, i) =>
      note(`n${String(i).padStart(5, "0")}`, titles[i % titles.length]),
    );
    const holder = note("holder", "Other", { fileName: "Café" });
    const trashed = note("trashed", "Gone", { fileName: "Untitled" });
    const elsewhere = note("elsewhere", "Café", { createdAt: T + 86400000 });
    library([holder, ...notes, elsewhere], { notebookDirs: { [NB]: "Projects" }, folderDirs: { [S]: "Inbox" } });
    lib.store.getState().update({
      trashItems: [
        {
          id: "t1",
          type: "note",
          deletedAt: T,
          originalIndex: 0,
          originalNotebookId: NB,
          originalNotebookName: "Projects",
          originalFolderId: S,
          originalFolderName: "Inbox",
          note: trashed,
        },
      ],
    });

    const moves = planNoteFileMoves(lib.store.getState());

    const moved = new Map(moves.map((m) => [m.noteId, m]));
    expect(moved.size).toBe(moves.length);
    const finalNames = [holder, trashed, ...notes].map((n) =>
      (moved.get(n.id)?.fileName ?? fileNameOf(n)).toLowerCase(),
    );
    expect(new Set(finalNames).size).toBe(finalNames.length);
    for (const n of notes) {
      const m = moved.get(n.id);
      if (!m) continue;
      const wanted = readableBaseName(n.title);
      expect(m.fileName === wanted || m.fileName.startsWith(`${wanted} (`)).toBe(true);
      expect([m.from, m.to]).toEqual([
        `Projects/Inbox/${DAY}/${legacyName(n)}.md`,
        `Projects/Inbox/${DAY}/${m.fileName}.md`,
      ]);
    }
    expect([moved.has("holder"), moved.has("trashed")]).toEqual([false, false]);
    expect(moved.get("n00000")!.fileName).toBe("Café (n00000)");
    expect(moved.get("elsewhere")!.fileName).toBe("Café");
    expect(moved.get("n00007")!.fileName).toBe("Über");
    // Of the notes sharing "Plan" all but the last to be planned move away; the last keeps it.
    const plans = notes.filter((n) => legacyName(n) === "Plan");
    expect(plans.filter((n) => !moved.has(n.id)).map((n) => n.id)).toEqual([plans[plans.length - 1].id]);
  });
});

describe("renaming a notebook", () => {
  it("moves its folder and sends a save queued before the move to the new place", async () => {
    library([note("n1", "Plan", { fileName: "Plan" })], {
      notebookDirs: { [NB]: "Projects" },
      folderDirs: { [S]: "Inbox" },
    });
    lib.host.write(`Projects/Inbox/${DAY}/Plan.md`, "<p>p</p>");
    let release!: () => void;
    lib.ctx.queue.enqueueFileWork("note:n1", () => new Promise<void>((resolve) => (release = resolve)));
    const save = lib.ctx.queue.saveNoteQueued(
      "note:n1",
      `${lib.host.root}/Projects/Inbox/${DAY}/Plan.md`,
      "<p>new</p>",
    );
    const rename = renameNotebook(NB, "Clients", lib.ctx);
    release();
    await rename;
    await save;
    expect(files()).toEqual([`Clients/Inbox/${DAY}/Plan.md`]);
    expect(lib.host.read(`Clients/Inbox/${DAY}/Plan.md`)).toBe("<p>new</p>");
  });
});
