import { beforeEach, describe, expect, it } from "vitest";
import { putOneSection, testLibrary, testNote } from "../../../test/testLibrary";
import { backUpNow, backupDayLabel, loadBackupsOverview, planRestore, restoreFromBackup } from "./backupActions";

const T = new Date(2025, 2, 2, 9).getTime();

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
  putOneSection(lib, "W", "S", [testNote("a", "Alpha", T), testNote("b", "Beta", T)], T);
});

describe("backups panel", () => {
  it("shows the newest day and the folder, and nothing when the core fails", async () => {
    lib.host.write("W/S/2025-03-02/Alpha.md", "a");
    await backUpNow(lib.ctx);
    lib.host.answerNext("note_backups_folder", () => "/home/user/.local/share/Tovrin/backups");
    const shown = await loadBackupsOverview(lib.ctx);
    expect(shown.folder).toBe("/home/user/.local/share/Tovrin/backups");
    expect(shown.newest).toMatchObject({ noteFiles: 1 });
    lib.host.failNext("list_note_backups", "disk error");
    lib.host.failNext("note_backups_folder", "disk error");
    expect(await loadBackupsOverview(lib.ctx)).toEqual({ folder: "", newest: null });
  });

  it.each([
    [
      "a saved copy",
      (h: typeof lib.host) => h.write("W/S/2025-03-02/Alpha.md", "a"),
      { kind: "success", title: "backupsSavedTitle", params: { count: 1 } },
    ],
    ["an empty notes folder", () => undefined, { kind: "warning", title: "backupsSkippedTitle" }],
    [
      "a failing core",
      (h: typeof lib.host) => h.failNext("backup_notes_now", "No space left"),
      { kind: "error", title: "backupsFailedTitle", detail: "No space left" },
    ],
    [
      "a failure raised on the page, shown by its message alone",
      (h: typeof lib.host) =>
        h.answerNext("backup_notes_now", () => {
          throw new TypeError("Invalid backup day");
        }),
      { kind: "error", title: "backupsFailedTitle", detail: "Invalid backup day" },
    ],
  ])("Back up now with %s", async (_, arrange, expected) => {
    arrange(lib.host);
    expect(await backUpNow(lib.ctx)).toMatchObject(expected);
  });

  it("asks before restoring only the notes the copy holds, then puts them back", async () => {
    lib.host.write("W/S/2025-03-02/Alpha.md", "<p>a</p>");
    await backUpNow(lib.ctx);
    const day = (await loadBackupsOverview(lib.ctx)).newest!.name;
    lib.host.files.clear();
    lib.store.getState().update({ missingNoteIds: ["a", "b"] });
    expect(await planRestore(day, lib.ctx)).toEqual({ available: ["Alpha"], other: 1 });
    const outcome = await restoreFromBackup(day, lib.ctx);
    expect(outcome).toMatchObject({ reload: true, notice: { title: "backupsRestoredTitle", params: { count: 1 } } });
    expect(lib.host.read("W/S/2025-03-02/Alpha.md")).toBe("<p>a</p>");
  });

  it.each([
    [["a", "b"], { kind: "warning", text: "backupsNothingMissing", params: { count: 2 } }],
    [[], { kind: "info", text: "backupsNothingNone" }],
  ])("restoring nothing with missing notes %j neither reloads nor claims success", async (missing, expected) => {
    lib.host.write("W/S/2025-03-02/Other.md", "x");
    await backUpNow(lib.ctx);
    lib.store.getState().update({ missingNoteIds: missing });
    const day = (await loadBackupsOverview(lib.ctx)).newest!.name;
    const result = await restoreFromBackup(day, lib.ctx);
    expect(result).toMatchObject({ reload: false, notice: { title: "backupsNothingTitle", ...expected } });
  });

  it("reports a failed restore and a failed availability check as none available", async () => {
    lib.store.getState().update({ missingNoteIds: ["a"] });
    lib.host.failNext("backup_has_note_files", "gone");
    expect(await planRestore("2025-03-02", lib.ctx)).toEqual({ available: [], other: 1 });
    lib.host.failNext("restore_missing_from_backup", "That backup no longer exists.");
    expect(await restoreFromBackup("2025-03-02", lib.ctx)).toEqual({
      reload: false,
      notice: { kind: "error", title: "backupsRestoreFailedTitle", detail: "That backup no longer exists." },
    });
  });

  it("writes the day as a medium date of the interface language, whatever the time zone", () => {
    expect(backupDayLabel("2025-03-02", "en")).toBe("Mar 2, 2025");
    expect(backupDayLabel("2025-03-02", "ar")).not.toContain("Mar");
  });
});
