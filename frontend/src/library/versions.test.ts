// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Note } from "../store/types";
import { createNoteVersion, deleteNoteVersion, listVersions, restoreNoteVersion, visibleText } from "./versions";
import { testLibrary } from "../../test/testLibrary";
import { mapNote } from "./tree";

const T = Date.UTC(2025, 2, 2, 9);
let lib: ReturnType<typeof testLibrary>;
const setContent = (content: string) => {
  const s = lib.store.getState();
  s.update({ notebooks: mapNote(s.notebooks, "n1", (n) => ({ ...n, content })) });
};

beforeEach(() => {
  lib = testLibrary();
  const note: Note = {
    id: "n1",
    title: "Café plan",
    titleSource: "manual",
    content: "<p>one</p>",
    includeInAiContext: true,
    titleDirection: "ltr",
    createdAt: T,
    updatedAt: T,
    fileName: "Café plan",
  };
  lib.store.getState().update({
    notebooks: [{ id: "nb", name: "W", createdAt: T, updatedAt: T, folders: [{ id: "s", name: "S", notes: [note] }] }],
    notebookDirs: { nb: "W" },
    folderDirs: { s: "S" },
  });
});

describe("version copies", () => {
  it.each([
    ["<h1>A</h1><p> b </p>", "A\nb"],
    ["plain  text", "plain  text"],
    ["<p>x</p><p></p><ul><li>1</li></ul>", "x\n1"],
    [
      "<ul><li><p>Book the photographer</p></li><li><p>Send the brief</p><ul><li><p>today</p></li></ul></li></ul>",
      "Book the photographer\nSend the brief\ntoday",
    ],
    [
      "<table><tbody><tr><th>day</th><th>cost</th></tr><tr><td>mon</td><td>9</td></tr></tbody></table>",
      "day | cost\nmon | 9",
    ],
    ["<p>one<br>two</p>", "one\ntwo"],
  ])("reads %j as %j", (html, expected) => {
    expect(visibleText(html)).toBe(expected);
  });

  it("makes one copy per change, takes over copies named after the title and keeps the 50 newest", async () => {
    const backups = `${lib.host.root}/.backups`;
    lib.host.files.set(`${backups}/Caf plan-2024-01-01.backup`, "<p>older</p>");
    expect(await createNoteVersion("n1", lib.ctx)).toBe(true);
    expect(await createNoteVersion("n1", lib.ctx)).toBe(false);
    expect(lib.host.files.has(`${backups}/n1-2024-01-01.backup`)).toBe(true);
    expect((await listVersions("n1", lib.ctx)).length).toBe(2);
    for (let i = 0; i < 50; i++) {
      setContent(`<p>change ${i}</p>`);
      await createNoteVersion("n1", lib.ctx);
    }
    const versions = await listVersions("n1", lib.ctx);
    expect(versions).toHaveLength(50);
    expect(lib.host.files.has(`${backups}/n1-2024-01-01.backup`)).toBe(false);
  });

  it("restores a version after keeping the current text as one", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await createNoteVersion("n1", lib.ctx);
    const [first] = await listVersions("n1", lib.ctx);
    setContent("<p>two</p>");
    expect(await restoreNoteVersion("n1", first.path, lib.ctx)).toBe("<p>one</p>");
    expect(lib.host.read("W/S/2025-03-02/Café plan.md")).toBe("<p>one</p>");
    expect((await listVersions("n1", lib.ctx)).length).toBe(2);
  });

  it("deletes only a copy listed for the note, and says when the file stays", async () => {
    const backups = `${lib.host.root}/.backups`;
    lib.host.files.set(`${backups}/n1-2024-01-01.backup`, "<p>old</p>");
    lib.host.files.set(`${backups}/n1-2024-02-01.backup`, "<p>newer</p>");
    lib.host.files.set(`${backups}/n2-2024-01-01.backup`, "<p>another note</p>");
    await deleteNoteVersion("n1", `${backups}/n2-2024-01-01.backup`, lib.ctx);
    expect(lib.host.files.has(`${backups}/n2-2024-01-01.backup`)).toBe(true);

    lib.host.failNext("delete_note", "Failed to delete file: Permission denied (os error 13)");
    await expect(deleteNoteVersion("n1", `${backups}/n1-2024-01-01.backup`, lib.ctx)).rejects.toMatch("Permission");
    expect(lib.host.files.has(`${backups}/n1-2024-01-01.backup`)).toBe(true);

    await deleteNoteVersion("n1", `${backups}/n1-2024-01-01.backup`, lib.ctx);
    expect((await listVersions("n1", lib.ctx)).map((v) => v.path)).toEqual([`${backups}/n1-2024-02-01.backup`]);
  });
});
