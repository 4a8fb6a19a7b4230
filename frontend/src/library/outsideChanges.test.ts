// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import { createNote, createNotebook, createSection, renameNote, updateNoteContent } from "./operations";
import { checkNoteFiles, onBeforeFileText } from "./outsideChanges";
import { settle, testLibrary } from "../../test/testLibrary";
import { placedNotes } from "./notePaths";
import { findNote } from "./tree";

const DAY = "2025-03-02";
const REL = `Work/Inbox/${DAY}/Hour.md`;
const SAVED = "<p>Hour line 1.</p>";
const OUTSIDE = "<p>Hour line 1.</p><p>EXTERNAL EDIT from another program</p>";
let lib: ReturnType<typeof testLibrary>;

beforeEach(() => {
  vi.useRealTimers();
  vi.setSystemTime(new Date(`${DAY}T10:00:00Z`));
  lib = testLibrary();
  lib.store.getState().update({ notebooks: [], folderDirs: {}, notebookDirs: {} });
  noticeStore.setState({ notices: [] });
});

// "Hour", saved once by the page with SAVED.
async function hour(): Promise<string> {
  const notebook = createNotebook("Work");
  const section = createSection(notebook.id, "Inbox")!;
  const note = (await createNote(notebook.id, section.id, { title: "Hour", content: SAVED }))!;
  await settle(lib.ctx);
  expect(lib.host.read(REL)).toBe(SAVED);
  return note.id;
}

const textOf = (id: string) => findNote(lib.store.getState().notebooks, id)?.note.content;
const notes = () => placedNotes(lib.store.getState().notebooks, []).map((p) => p.note);

describe("note files changed by another program", () => {
  it("lets a note with nothing unsaved take its file's text, and saves what is typed after it", async () => {
    const id = await hour();
    lib.host.write(REL, OUTSIDE);
    await checkNoteFiles(lib.ctx, [id]);
    await settle(lib.ctx);
    expect(textOf(id)).toBe(OUTSIDE);
    expect(lib.host.read(REL)).toBe(OUTSIDE);
    await updateNoteContent(id, `${OUTSIDE}<p> after</p>`);
    await settle(lib.ctx);
    expect(lib.host.read(REL)).toBe(`${OUTSIDE}<p> after</p>`);
    expect(notes()).toHaveLength(1);
    expect(currentNotices()).toEqual([]);
  });

  it("never writes unsaved typing over the changed file: the typing goes to a new note, and the person is told", async () => {
    const id = await hour();
    lib.host.write(REL, OUTSIDE);
    // Two edits in a row: the second waits behind the first, which finds the file changed.
    void updateNoteContent(id, "<p>Hour line 1. mine</p>");
    await updateNoteContent(id, "<p>Hour line 1. mine, more</p>");
    await settle(lib.ctx);
    expect(lib.host.read(REL)).toBe(OUTSIDE);
    expect(textOf(id)).toBe(OUTSIDE);
    const copy = notes().find((n) => n.id !== id)!;
    expect(copy.title).toBe("Hour (your edits)");
    expect(copy.content).toBe("<p>Hour line 1. mine, more</p>");
    expect(lib.host.read(`Work/Inbox/${DAY}/Hour (your edits).md`)).toBe("<p>Hour line 1. mine, more</p>");
    expect(currentNotices().map((n) => [n.text, n.params])).toEqual([
      ["noticeChangedOutsideText", { title: "Hour", copy: "Hour (your edits)" }],
    ]);
    // The journal would otherwise put the typing back over the file at the next start.
    expect(await lib.journal.readAll()).toEqual([]);
    // What is typed next is made from the file's text, and saved over it.
    await updateNoteContent(id, `${OUTSIDE}<p>next</p>`);
    await settle(lib.ctx);
    expect(lib.host.read(REL)).toBe(`${OUTSIDE}<p>next</p>`);
  });

  it("keeps the typing an editor hands over as the note takes its file's text, and never writes it over the file", async () => {
    const id = await hour();
    const typed = "<p>Hour line 1. still in the editor</p>";
    const stop = onBeforeFileText((noteId) => void (noteId === id && updateNoteContent(id, typed)));
    lib.host.write(REL, OUTSIDE);
    await checkNoteFiles(lib.ctx, [id]);
    await settle(lib.ctx);
    stop();
    expect(lib.host.read(REL)).toBe(OUTSIDE);
    expect(textOf(id)).toBe(OUTSIDE);
    expect(notes().find((n) => n.id !== id)?.content).toBe(typed);
  });

  it.each([
    ["written again with the same text", () => lib.host.write(REL, SAVED)],
    ["removed", () => lib.host.files.delete(`${lib.host.root}/${REL}`)],
  ])("saves over a file %s, which holds nothing of another program's", async (_case, change) => {
    const id = await hour();
    change();
    await updateNoteContent(id, "<p>Hour line 1. typed</p>");
    await settle(lib.ctx);
    expect(lib.host.read(REL)).toBe("<p>Hour line 1. typed</p>");
    expect(notes()).toHaveLength(1);
    expect(currentNotices()).toEqual([]);
  });

  it("moves a renamed note's file with the text another program wrote into it", async () => {
    const id = await hour();
    lib.host.write(REL, OUTSIDE);
    await renameNote(id, "Day");
    await settle(lib.ctx);
    expect(lib.host.read(`Work/Inbox/${DAY}/Day.md`)).toBe(OUTSIDE);
    expect(lib.host.read(REL)).toBeUndefined();
    expect(textOf(id)).toBe(OUTSIDE);
  });

  it("reads nothing when the open notes' files are as the page left them", async () => {
    const id = await hour();
    await checkNoteFiles(lib.ctx, [id]);
    await settle(lib.ctx);
    expect(lib.host.callsOf("note_file_stamps")).toHaveLength(1);
    expect(lib.host.callsOf("read_notes_relative")).toEqual([]);
  });
});
