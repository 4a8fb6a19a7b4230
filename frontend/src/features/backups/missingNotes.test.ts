import { beforeEach, describe, expect, it } from "vitest";
import { backUpNotesToday } from "../../library/dailyBackup";
import { putOneSection, testLibrary, testNote } from "../../../test/testLibrary";
import { archiveMissingNotes, checkMissingNotes, missingNoticeText } from "./missingNotes";

const T = new Date(2025, 2, 2, 9).getTime();

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
  putOneSection(lib, "Work", "Plans", [testNote("a", "Alpha", T), testNote("b", "Beta", T)], T);
});

describe("missing-notes notice", () => {
  it("does not show when nothing is missing", async () => {
    expect(await checkMissingNotes(lib.ctx)).toBeNull();
  });

  it.each([
    [
      "a copy holding one of them",
      async () => {
        lib.host.write("Work/Plans/2025-03-02/Alpha.md", "a");
        await backUpNotesToday(lib.ctx);
      },
      1,
      "missingAvailable",
    ],
    [
      "a copy holding none",
      async () => {
        lib.host.write("Work/Plans/2025-03-02/Other.md", "x");
        await backUpNotesToday(lib.ctx);
      },
      0,
      "missingNotInBackup",
    ],
    ["no copy", async () => undefined, 0, "missingNoBackup"],
    [
      "a failing availability check",
      async () => {
        lib.host.write("Work/Plans/2025-03-02/Alpha.md", "a");
        await backUpNotesToday(lib.ctx);
        lib.host.failNext("backup_has_note_files", "unreadable");
      },
      0,
      "missingNoBackup",
    ],
  ])("with %s", async (_, arrange, available, text) => {
    await arrange();
    lib.host.files.clear();
    lib.store.getState().update({ missingNoteIds: ["a", "b"] });
    const check = (await checkMissingNotes(lib.ctx))!;
    expect(check.notes).toEqual([
      { id: "a", title: "Alpha", place: "Work › Plans" },
      { id: "b", title: "Beta", place: "Work › Plans" },
    ]);
    expect(check.available).toBe(available);
    expect(missingNoticeText(check)).toBe(text);
  });

  it("moves the missing notes to the archive without touching files", () => {
    lib.store.getState().update({ missingNoteIds: ["a", "b"] });
    const calls = lib.host.calls.length;
    expect(archiveMissingNotes(["a", "b"], lib.ctx)).toMatchObject({ text: "missingArchived", params: { count: 2 } });
    const s = lib.store.getState();
    expect(s.missingNoteIds).toEqual([]);
    expect(s.notebooks[0].folders[0].notes).toEqual([]);
    expect(s.trashItems.map((e) => e.type === "note" && e.note.id)).toEqual(["b", "a"]);
    expect(lib.host.calls.length).toBe(calls);
  });
});
