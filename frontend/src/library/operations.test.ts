// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { deleteFromTrash, discardNote, emptyTrash, restoreFromTrash, trashNote, trashSection } from "./archive";
import { copyNote, copyNotebook, copySection } from "./copies";
import {
  createNote,
  createNotebook,
  createSection,
  importNotes,
  moveNote,
  promoteQuickNote,
  renameNote,
  updateNoteContent,
} from "./operations";
import { settle, testLibrary } from "../../test/testLibrary";
import { findNote } from "./tree";

const DAY = "2025-03-02";
let lib: ReturnType<typeof testLibrary>;
const files = () => [...lib.host.files.keys()].map((p) => p.slice(lib.host.root.length + 1)).sort();

beforeEach(() => {
  vi.useRealTimers();
  vi.setSystemTime(new Date(`${DAY}T10:00:00Z`));
  lib = testLibrary();
  lib.store.getState().update({ notebooks: [], folderDirs: {}, notebookDirs: {} });
});

function setup() {
  const notebook = createNotebook("Work")!;
  const section = createSection(notebook.id, "Inbox")!;
  return { notebook, section };
}

describe("library operations", () => {
  it("writes a new note under a readable, unique name at once", async () => {
    const { notebook, section } = setup();
    await createNote(notebook.id, section.id, { title: "Meeting: 10/12" });
    const second = (await createNote(notebook.id, section.id, { title: "meeting: 10/12" }))!;
    await settle(lib.ctx);
    const suffix = second.id.replace(/-/g, "").slice(0, 6);
    expect(files()).toEqual(
      [`Work/Inbox/${DAY}/Meeting 10 12.md`, `Work/Inbox/${DAY}/meeting 10 12 (${suffix}).md`].sort(),
    );
  });

  it("follows an automatic title with the file name and removes the old file after the save", async () => {
    const { notebook, section } = setup();
    const note = (await createNote(notebook.id, section.id))!;
    await settle(lib.ctx);
    expect(files()).toEqual([`Work/Inbox/${DAY}/Untitled.md`]);
    await updateNoteContent(note.id, "<p>Groceries for Friday</p>");
    await settle(lib.ctx);
    expect(files()).toEqual([`Work/Inbox/${DAY}/Groceries for Friday.md`]);
    expect(lib.host.read(`Work/Inbox/${DAY}/Groceries for Friday.md`)).toBe("<p>Groceries for Friday</p>");
    expect(findNote(lib.store.getState().notebooks, note.id)!.note.title).toBe("Groceries for Friday");
  });

  it("answers how an edit's save ended: failed after every retry failed, saved once one succeeds", async () => {
    const { notebook, section } = setup();
    const note = (await createNote(notebook.id, section.id, { title: "Plan" }))!;
    await settle(lib.ctx);
    vi.useRealTimers();
    vi.useFakeTimers({ now: new Date(`${DAY}T10:00:00Z`) });
    lib.host.failNext("save_note", "Failed to write temporary note file: Operation not permitted (os error 1)", 4);
    const failed = updateNoteContent(note.id, "<p>one</p>");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await failed).toBe("failed");
    expect(await updateNoteContent(note.id, "<p>two</p>")).toBe("saved");
    expect(lib.host.read(`Work/Inbox/${DAY}/Plan.md`)).toBe("<p>two</p>");
  });

  it.each([
    ["by the user", (id: string) => renameNote(id, "ABC")],
    ["through the automatic title", (id: string) => updateNoteContent(id, "<p>ABC</p>")],
  ])("keeps one file when a rename changes only the case (%s)", async (_how, rename) => {
    const { notebook, section } = setup();
    const note = (await createNote(notebook.id, section.id, {
      title: "abc",
      titleSource: "auto",
      content: "<p>abc</p>",
    }))!;
    await settle(lib.ctx);
    await rename(note.id);
    await settle(lib.ctx);
    expect(files()).toEqual([`Work/Inbox/${DAY}/ABC.md`]);
  });

  it("moves a note's file to its new section and keeps a file another note still uses", async () => {
    const { notebook, section } = setup();
    const other = createSection(notebook.id, "Later")!;
    const note = (await createNote(notebook.id, section.id, { title: "Plan", content: "<p>x</p>" }))!;
    await settle(lib.ctx);
    await moveNote(note.id, other.id);
    await settle(lib.ctx);
    expect(files()).toEqual([`Work/Later/${DAY}/Plan.md`]);
    // a second note pointing at the same file (as older libraries could have)
    const twin = (await createNote(notebook.id, other.id, { title: "Twin" }))!;
    await settle(lib.ctx);
    const s = lib.store.getState();
    s.update({
      notebooks: s.notebooks.map((nb) => ({
        ...nb,
        folders: nb.folders.map((f) => ({
          ...f,
          notes: f.notes.map((n) => (n.id === twin.id ? { ...n, fileName: "Plan" } : n)),
        })),
      })),
    });
    trashNote(note.id);
    await deleteFromTrash(lib.store.getState().trashItems.map((e) => e.id));
    await settle(lib.ctx);
    expect(files()).toContain(`Work/Later/${DAY}/Plan.md`);
  });

  it("copies a note with the text of its file when memory holds none", async () => {
    const { notebook, section } = setup();
    const note = (await createNote(notebook.id, section.id, { title: "Plan" }))!;
    await settle(lib.ctx);
    lib.host.write(`Work/Inbox/${DAY}/Plan.md`, "<p>from disk</p>");
    const copy = (await copyNote(note.id))!;
    await settle(lib.ctx);
    expect(copy.title).toBe("Plan (Copy)");
    expect(lib.host.read(`Work/Inbox/${DAY}/Plan (Copy).md`)).toBe("<p>from disk</p>");
  });

  it("copies a section with its notes under new names", async () => {
    const { notebook, section } = setup();
    await createNote(notebook.id, section.id, { title: "A", content: "<p>a</p>" });
    await settle(lib.ctx);
    await copySection(section.id);
    await settle(lib.ctx);
    expect(files()).toEqual([`Work/Inbox (Copy)/${DAY}/A.md`, `Work/Inbox/${DAY}/A.md`]);
    expect(lib.store.getState().notebooks[0].folders.map((f) => f.name)).toEqual(["Inbox", "Inbox (Copy)"]);
  });

  it("copies a notebook as an ordinary one, with new ids and every note's text", async () => {
    const { notebook, section } = setup();
    const sub = createSection(notebook.id, "Deep", section.id)!;
    const a = (await createNote(notebook.id, section.id, { title: "A", content: "<p>a</p>" }))!;
    await createNote(notebook.id, sub.id, { title: "B", content: "<p>b</p>" });
    lib.store.getState().update((s) => ({
      notebooks: s.notebooks.map((nb) =>
        nb.id === notebook.id ? { ...nb, kind: "profile", profileNotes: { about: a.id, profile: a.id } } : nb,
      ),
    }));
    await settle(lib.ctx);
    const copy = (await copyNotebook(notebook.id))!;
    await settle(lib.ctx);
    expect(copy.name).toBe("Work (Copy)");
    expect(copy.kind).toBeUndefined();
    expect(copy.profileNotes).toBeUndefined();
    expect(copy.folders.map((f) => f.name)).toEqual(["Inbox", "Deep"]);
    // The sub-section hangs under the copied section, not under the original.
    expect(copy.folders[1].parentFolderId).toBe(copy.folders[0].id);
    const ids = copy.folders.flatMap((f) => [f.id, ...f.notes.map((n) => n.id)]);
    expect(ids.some((id) => findNote(lib.store.getState().notebooks, id)?.notebook.id === notebook.id)).toBe(false);
    expect(lib.host.read(`Work (Copy)/Inbox/${DAY}/A.md`)).toBe("<p>a</p>");
    expect(lib.host.read(`Work (Copy)/Deep/${DAY}/B.md`)).toBe("<p>b</p>");
  });

  it("empties the archive and keeps the file a live note shares", async () => {
    const { notebook, section } = setup();
    const gone = (await createNote(notebook.id, section.id, { title: "Gone", content: "<p>x</p>" }))!;
    const kept = (await createNote(notebook.id, section.id, { title: "Kept", content: "<p>k</p>" }))!;
    const other = createSection(notebook.id, "Other")!;
    await createNote(notebook.id, other.id, { title: "Also gone", content: "<p>y</p>" });
    await settle(lib.ctx);
    // A live note that points at the same file as an archived one.
    lib.store.getState().update((s) => ({
      notebooks: s.notebooks.map((nb) => ({
        ...nb,
        folders: nb.folders.map((f) => ({
          ...f,
          notes: f.notes.map((n) => (n.id === kept.id ? { ...n, fileName: gone.fileName } : n)),
        })),
      })),
    }));
    trashNote(gone.id);
    trashSection(other.id);
    await emptyTrash();
    await settle(lib.ctx);
    expect(lib.store.getState().trashItems).toEqual([]);
    expect(files()).toEqual([`Work/Inbox/${DAY}/Gone.md`, `Work/Inbox/${DAY}/Kept.md`]);
  });

  it("dates imported notes after the newest note of the section, in order", async () => {
    const { notebook, section } = setup();
    const later = Date.now() + 60_000;
    await createNote(notebook.id, section.id, { title: "Newest", createdAt: later });
    const notes = await importNotes(section.id, [
      { title: "One", content: "<p>1</p>" },
      { title: "Two", content: "<p>2</p>" },
    ]);
    await settle(lib.ctx);
    expect(notes.map((n) => n.createdAt)).toEqual([later + 1, later + 2]);
    expect(lib.host.read(`Work/Inbox/${DAY}/Two.md`)).toBe("<p>2</p>");
  });

  it("promotes a quick note and deletes its file only after the note is saved", async () => {
    const { notebook, section } = setup();
    lib.quickNotes.getState().update({
      items: [
        {
          id: "q1",
          title: "Idea",
          titleSource: "manual",
          content: "<p>i</p>",
          tagIds: [],
          createdAt: Date.now(),
          updatedAt: Date.now(),
          finalized: false,
        },
      ],
    });
    lib.host.write(".quick-notes/q1.md", "<p>i</p>");
    lib.host.failNext("save_note", "Failed to commit note file: Input/output error (os error 5)");
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await promoteQuickNote("q1", section.id);
    await settle(lib.ctx);
    expect(files()).toEqual([".quick-notes/q1.md"]);
    lib.quickNotes.getState().update({
      items: [
        {
          id: "q2",
          title: "Two",
          titleSource: "manual",
          content: "<p>2</p>",
          tagIds: [],
          createdAt: Date.now(),
          updatedAt: Date.now(),
          finalized: true,
        },
      ],
    });
    lib.host.write(".quick-notes/q2.md", "<p>2</p>");
    const note = await promoteQuickNote("q2", section.id);
    await settle(lib.ctx);
    expect(note!.id).toBe("q2");
    expect(files()).toEqual([".quick-notes/q1.md", `Work/Inbox/${DAY}/Two.md`]);
    expect(lib.quickNotes.getState().items).toEqual([]);
    expect(notebook.id).toBeTruthy();
  });

  it("restores a trashed note to another section by moving its file", async () => {
    const { notebook, section } = setup();
    const other = createSection(notebook.id, "Other")!;
    const note = (await createNote(notebook.id, section.id, { title: "Plan", content: "<p>p</p>" }))!;
    await settle(lib.ctx);
    trashNote(note.id);
    trashSection(section.id);
    expect(files()).toEqual([`Work/Inbox/${DAY}/Plan.md`]);
    const entry = lib.store.getState().trashItems.find((e) => e.type === "note")!;
    expect(await restoreFromTrash(entry.id)).toBe(false);
    expect(await restoreFromTrash(entry.id, { folderId: other.id })).toBe(true);
    await settle(lib.ctx);
    expect(files()).toEqual([`Work/Other/${DAY}/Plan.md`]);
    expect(lib.host.read(`Work/Other/${DAY}/Plan.md`)).toBe("<p>p</p>");
  });

  it("discards a note with its file", async () => {
    const { notebook, section } = setup();
    const note = (await createNote(notebook.id, section.id))!;
    await settle(lib.ctx);
    await discardNote(note.id);
    await settle(lib.ctx);
    expect(files()).toEqual([]);
  });
});
