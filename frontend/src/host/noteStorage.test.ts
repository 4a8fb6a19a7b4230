import { beforeEach, describe, expect, it } from "vitest";
import { createDataFolderResolver } from "./dataFolder";
import { createFakeHost } from "../../test/fakeHost";
import { classifyFailure } from "./failures";
import type { Invoke } from "./bridge";
import { arrayOfLength, createNoteStorage } from "./noteStorage";
import { currentNotices, noticeStore } from "./notices";

beforeEach(() => noticeStore.setState({ notices: [] }));

describe("failure classes", () => {
  it.each([
    ["Failed to read file: No such file or directory (os error 2)", "missing"],
    ["Failed to read file: Not a directory (os error 3)", "missing"],
    ["The system cannot find the path specified.", "missing"],
    ["Work ALREADY EXISTS.", "clash"],
    ["Failed to read file: Permission denied (os error 13)", "other"],
    ["Failed to read file: Not a directory (os error 20)", "missing"],
    ["Failed to write: No space left on device (os error 28)", "other"],
    ["Failed to read file: Is a directory (os error 21)", "other"],
  ])("%s is %s", (text, expected) => {
    expect(classifyFailure(text)).toBe(expected);
    expect(classifyFailure(new Error(text))).toBe(expected);
  });
});

describe("access layer", () => {
  it("sends each operation under its command's keys", async () => {
    const calls: [string, unknown, unknown][] = [];
    const call = (async (command: string, args?: unknown, options?: unknown) => {
      calls.push([command, args, options]);
      return null;
    }) as Invoke;
    const storage = createNoteStorage(call, { writeText: async () => undefined, readText: async () => "" });
    await storage.createBackup("/r/n.md", "/r/.backups", 5);
    await storage.moveNotePaths([{ from: "a", to: "b" }]);
    await storage.convertOnenoteBytes("Ünï notes.one", new Uint8Array([1, 2]));
    await storage.saveLibraryIndex("{}");
    await storage.saveLibraryIndex(new Uint8Array([123, 125]));
    expect(calls).toEqual([
      ["create_backup", { notePath: "/r/n.md", backupDir: "/r/.backups", timestamp: 5, prefix: "" }, undefined],
      ["move_note_paths", { moves: [{ from: "a", to: "b" }] }, undefined],
      ["convert_onenote_bytes", new Uint8Array([1, 2]), { headers: { "x-file-name": "%C3%9Cn%C3%AF%20notes.one" } }],
      ["save_library_index", { content: "{}" }, undefined],
      ["save_library_index_bytes", new Uint8Array([123, 125]), undefined],
    ]);
  });

  it("takes batch answers only at the batch's length", () => {
    expect(arrayOfLength([1, 2], 2)).toEqual([1, 2]);
    expect(arrayOfLength([1], 2)).toBeNull();
    expect(arrayOfLength({ length: 2 }, 2)).toBeNull();
  });
});

describe("data folder", () => {
  it.each([
    ["a failure", () => Promise.reject("Could not find your Documents folder")],
    ["an empty path", () => Promise.resolve({ path: "", outcome: "moveFailed" })],
  ])("falls back to Documents/Tovrin in the home folder after %s, without a warning", async (_name, answer) => {
    let asked = 0;
    const call = (() => {
      asked++;
      return answer();
    }) as Invoke;
    const resolve = createDataFolderResolver(call, async () => "/home/u/");
    const [a, b] = await Promise.all([resolve(), resolve()]);
    expect(a).toEqual({
      path: "/home/u/Documents/Tovrin",
      outcome: "ready",
      backupsDir: "/home/u/Documents/Tovrin/.backups",
      quickNotesDir: "/home/u/Documents/Tovrin/.quick-notes",
    });
    expect(b).toBe(a);
    expect(asked).toBe(1);
    expect(currentNotices()).toEqual([]);
  });

  it("warns once when the legacy folder could not be moved", async () => {
    const host = createFakeHost("/d/Vestimor");
    host.answerNext("data_folder", () => ({ path: "/d/Vestimor", outcome: "moveFailed" }));
    const resolve = createDataFolderResolver(host.invoke, async () => "/home/u");
    await resolve();
    await resolve();
    expect(currentNotices().map((n) => n.title)).toEqual(["noticeMoveFailedTitle"]);
  });

  it("builds no path when neither the core nor the home folder gives one", async () => {
    const resolve = createDataFolderResolver((() => Promise.reject("x")) as Invoke, () => Promise.reject("no home"));
    expect(await resolve()).toBeNull();
  });
});
