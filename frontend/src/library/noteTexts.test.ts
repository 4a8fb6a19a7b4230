// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { putOneSection, settle, testLibrary, testNote } from "../../test/testLibrary";
import { isEmptyNote } from "./archive";
import { copyNote } from "./copies";
import { leaveUnread, loadNoteTexts, noteTexts, NoteTextUnavailable, textHeld } from "./noteTexts";
import { findNote } from "./tree";
import { createNoteVersion, listVersions } from "./versions";

const T = Date.UTC(2025, 2, 2, 9);
const DAY = "W/S/2025-03-02";

let lib: ReturnType<typeof testLibrary>;
const note = (id: string) => findNote(lib.store.getState().notebooks, id)!.note;

// Three notes: "held" with its text in memory, "unread" whose text start-up left in its file,
// and "new", made in this run and empty. Every file holds a text.
beforeEach(() => {
  lib = testLibrary();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  putOneSection(
    lib,
    "W",
    "S",
    [
      { ...testNote("held", "Held", T), content: "<p>held</p>" },
      testNote("unread", "Untitled", T),
      { ...testNote("new", "Untitled", T), fileName: "Fresh" },
    ],
    T,
  );
  lib.store.getState().update({ noteContentsHydrated: true });
  lib.host.write(`${DAY}/Held.md`, "<p>held</p>");
  lib.host.write(`${DAY}/Untitled.md`, "<p>in the file</p>");
  leaveUnread(lib.ctx, ["unread"]);
});

describe("note texts the page does not hold", () => {
  it("tells a text left in its file from an empty one, and a text in memory is always held", () => {
    expect(["held", "unread", "new"].map((id) => textHeld(note(id), lib.ctx))).toEqual([true, false, true]);
    expect(textHeld({ id: "unread", content: "<p>typed</p>" }, lib.ctx)).toBe(true);
    // A second library knows nothing of the first one's unread notes.
    expect(textHeld(note("unread"), testLibrary().ctx)).toBe(true);
  });

  it("answers held texts from memory and reads the others from their files, without keeping them", async () => {
    const texts = await noteTexts(lib.ctx, ["held", "unread", "new", "gone"]);
    expect(Object.fromEntries(texts)).toEqual({ held: "<p>held</p>", unread: "<p>in the file</p>", new: "" });
    expect(lib.host.callsOf("read_notes_relative")).toEqual([{ paths: [`${DAY}/Untitled.md`] }]);
    expect(textHeld(note("unread"), lib.ctx)).toBe(false);
  });

  it.each([
    ["a missing file", () => lib.host.files.delete(`${lib.host.root}/${DAY}/Untitled.md`)],
    ["a failed read", () => lib.host.failNext("read_notes_relative", "Permission denied")],
  ])("refuses, never answering an empty text, after %s", async (_name, fault) => {
    fault();
    await expect(noteTexts(lib.ctx, ["held", "unread"])).rejects.toBeInstanceOf(NoteTextUnavailable);
  });

  it.each([
    ["the file's text", () => undefined, "<p>in the file</p>", true, []],
    [
      "an empty text for a missing file",
      () => lib.host.files.delete(`${lib.host.root}/${DAY}/Untitled.md`),
      "",
      true,
      ["unread"],
    ],
    [
      "the note as it was after a failed read",
      () => lib.host.failNext("read_notes_relative", "Permission denied"),
      "",
      false,
      [],
    ],
  ])("puts a shown note's text in place: %s", async (_name, fault, content, held, missing) => {
    fault();
    await Promise.all([loadNoteTexts(lib.ctx, ["unread", "held"]), loadNoteTexts(lib.ctx, ["unread"])]);
    expect(note("unread").content).toBe(content);
    expect(textHeld(note("unread"), lib.ctx)).toBe(held);
    expect(lib.store.getState().missingNoteIds).toEqual(missing);
    // One read for both asks.
    expect(lib.host.callsOf("read_notes_relative")).toHaveLength(1);
  });

  it("never takes a note whose text is in its file for an empty one", () => {
    expect(isEmptyNote(note("unread"), lib.ctx)).toBe(false);
    expect(isEmptyNote(note("new"), lib.ctx)).toBe(true);
  });

  it("makes a version copy of the file's text and leaves the file as it was", async () => {
    expect(await createNoteVersion("unread", lib.ctx)).toBe(true);
    expect(lib.host.read(`${DAY}/Untitled.md`)).toBe("<p>in the file</p>");
    const [version] = await listVersions("unread", lib.ctx);
    expect(lib.host.files.get(version.path)).toBe("<p>in the file</p>");
    expect(lib.host.callsOf("save_note")).toEqual([]);
  });

  it("copies a note with its file's text, and makes no empty copy when the text cannot be read", async () => {
    const copy = (await copyNote("unread", undefined, lib.ctx))!;
    await settle(lib.ctx);
    expect(copy.content).toBe("<p>in the file</p>");
    lib.host.files.delete(`${lib.host.root}/${DAY}/Untitled.md`);
    await expect(copyNote("unread", undefined, lib.ctx)).rejects.toBeInstanceOf(NoteTextUnavailable);
    expect(lib.store.getState().notebooks[0].folders[0].notes).toHaveLength(4);
  });
});
