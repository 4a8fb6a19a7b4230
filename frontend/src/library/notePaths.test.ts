import { describe, expect, it } from "vitest";
import type { Note } from "../store/types";
import {
  legacyName,
  noteRelativePath,
  placedNotes,
  readableFolderName,
  readableNoteFileName,
  sanitizeName,
  uniqueName,
} from "./notePaths";

const note = (id: string, title: string, createdAt: number, extra: Partial<Note> = {}): Note => ({
  id,
  title,
  titleSource: "manual",
  content: "",
  includeInAiContext: true,
  titleDirection: "ltr",
  createdAt,
  updatedAt: createdAt,
  ...extra,
});

describe("sanitised names", () => {
  it.each([
    ["Meeting: 10/12", 60, "Meeting 10 12"],
    ["x".repeat(70), 60, "x".repeat(60)],
    [". . . .", 60, ""],
    ["....", 60, "…"],
    ["a..b", 60, "a…b"],
    ["con", 60, "con_"],
    ["LPT¹.txt", 60, "LPT¹.txt_"],
    ["console", 60, "console"],
    ["  tab\there  ", 60, "tab here"],
    ["ab 😀cd", 4, "ab"],
    ["😀😀😀", 5, "😀😀"],
  ])("%j (max %i) gives %j", (text, max, expected) => {
    expect(sanitizeName(text, max)).toBe(expected);
  });
});

describe("names", () => {
  it.each([
    ["Café notes", 7, "Caf notes"],
    ["???", 7, "untitled-7"],
  ])("legacy name of %j", (title, createdAt, expected) => {
    expect(legacyName({ title, createdAt })).toBe(expected);
  });

  it("makes a name unique with 6, then 12 characters of the id, then all of it", () => {
    const id = "ab-cdef-123456-7890";
    expect(uniqueName("Notes", id, new Set())).toBe("Notes");
    expect(uniqueName("Notes", id, new Set(["notes"]))).toBe("Notes (abcdef)");
    expect(uniqueName("Notes", id, new Set(["notes", "notes (abcdef)"]))).toBe("Notes (abcdef123456)");
    expect(uniqueName("Notes", id, new Set(["notes", "notes (abcdef)", "notes (abcdef123456)"]))).toBe(
      "Notes (abcdef1234567890)",
    );
    expect(uniqueName("N", "---", new Set(["n"]))).toBe("N (copy)");
  });

  it("keeps folder names clear of the root files", () => {
    expect(readableFolderName("library.json", "Notebook", "0123456789", [])).toBe("library.json (012345)");
    expect(readableFolderName("  ", "Section", "x", ["Other"])).toBe("Section");
  });
});

describe("note paths", () => {
  const march2 = Date.UTC(2025, 2, 2, 12);
  const maps = { notebookDirs: { nb: "Projects" }, folderDirs: { s: "Work" } };

  it("files a note by section folder, UTC day and readable name, unique within that day", () => {
    const first = note("11111111-aaaa", "Meeting: 10/12", march2, { fileName: "Meeting 10 12" });
    const all = placedNotes(
      [{ id: "nb", name: "P", createdAt: 0, updatedAt: 0, folders: [{ id: "s", name: "W", notes: [first] }] }],
      [],
    );
    expect(noteRelativePath(maps, "nb", "s", first)).toBe("Projects/Work/2025-03-02/Meeting 10 12.md");
    const target = {
      noteId: "2222-22bb-cc",
      title: "Meeting: 10/12",
      notebookId: "nb",
      folderId: "s",
      createdAt: march2,
    };
    expect(readableNoteFileName(maps, all, target)).toBe("Meeting 10 12 (222222)");
    // another day, or another section, has its own names
    expect(readableNoteFileName(maps, all, { ...target, createdAt: march2 + 86400000 })).toBe("Meeting 10 12");
    expect(readableNoteFileName(maps, all, { ...target, folderId: "t" })).toBe("Meeting 10 12");
    // the note itself never clashes with its own name
    expect(readableNoteFileName(maps, all, { ...target, noteId: first.id })).toBe("Meeting 10 12");
  });

  it("counts trashed notes and names given earlier in the same operation", () => {
    const trashed = note("t1", "Plan", march2);
    const all = placedNotes(
      [],
      [
        {
          id: "e",
          type: "note",
          deletedAt: 1,
          originalIndex: 0,
          originalNotebookId: "nb",
          originalNotebookName: "P",
          originalFolderId: "s",
          originalFolderName: "W",
          note: trashed,
        },
      ],
    );
    const target = { noteId: "n2xxxxxx", title: "plan", notebookId: "nb", folderId: "s", createdAt: march2 };
    expect(readableNoteFileName(maps, all, target)).toBe("plan (n2xxxx)");
    expect(
      readableNoteFileName(maps, [], target, [
        { notebookId: "nb", folderId: "s", day: "2025-03-02", fileName: "PLAN" },
      ]),
    ).toBe("plan (n2xxxx)");
  });
});
