import { beforeEach, describe, expect, it } from "vitest";
import type { QuickNote } from "../store/types";
import {
  archiveQuickNote,
  deleteArchivedQuickNotes,
  duplicateQuickNote,
  finishQuickNote,
  loadQuickNoteContents,
  restoreQuickNotes,
  setQuickNoteContent,
} from "./quickNoteFiles";
import { settle, testLibrary } from "../../test/testLibrary";

const quick = (id: string, extra: Partial<QuickNote> = {}): QuickNote => ({
  id,
  title: "",
  titleSource: "auto",
  content: "",
  tagIds: [],
  createdAt: 1,
  updatedAt: 1,
  finalized: false,
  ...extra,
});

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
});

describe("quick-note files", () => {
  it("reads texts from the files the first time, and saves every change", async () => {
    lib.quickNotes.getState().update({ items: [quick("a"), quick("b")] });
    lib.host.write(".quick-notes/a.md", "<p>from file</p>");
    await loadQuickNoteContents(lib.ctx);
    expect(lib.quickNotes.getState().items.map((q) => q.content)).toEqual(["<p>from file</p>", ""]);
    await setQuickNoteContent("b", "<p>typed</p>", {}, lib.ctx);
    expect(lib.host.read(".quick-notes/b.md")).toBe("<p>typed</p>");
  });

  it.each([
    ["an empty draft", quick("q"), false],
    ["a finished one", quick("q", { finalized: true }), true],
    ["one with a title of its own", quick("q", { title: "Ideas", titleSource: "manual" }), true],
  ])("archiving %s keeps its file: %s", async (_name, item, kept) => {
    lib.quickNotes.getState().update({ items: [item] });
    lib.host.write(".quick-notes/q.md", "");
    await archiveQuickNote("q", lib.ctx);
    await settle(lib.ctx);
    expect(lib.host.read(".quick-notes/q.md") !== undefined).toBe(kept);
    expect(lib.quickNotes.getState().archivedItems.map((q) => q.id)).toEqual(["q"]);
  });

  it("restores an archived quick note with the text of its file", async () => {
    lib.quickNotes.getState().update({ archivedItems: [quick("q", { archivedAt: 5, finalized: true })] });
    lib.host.write(".quick-notes/q.md", "<p>kept</p>");
    await restoreQuickNotes(["q"], lib.ctx);
    const [item] = lib.quickNotes.getState().items;
    expect(item.content).toBe("<p>kept</p>");
    expect(item).not.toHaveProperty("archivedAt");
  });

  it("duplicates a quick note as a draft with a file of its own, right after it", async () => {
    lib.quickNotes.getState().update({
      items: [
        quick("a"),
        quick("q", { title: "Ideas", titleSource: "manual", content: "<p>x</p>", finalized: true }),
        quick("z"),
      ],
    });
    const copy = await duplicateQuickNote("q", lib.ctx);
    expect(copy).toMatchObject({ title: "Ideas (Copy)", content: "<p>x</p>", finalized: false });
    expect(copy!.id).not.toBe("q");
    expect(lib.quickNotes.getState().items.map((q) => q.id)).toEqual(["a", "q", copy!.id, "z"]);
    expect(lib.host.read(`.quick-notes/${copy!.id}.md`)).toBe("<p>x</p>");
  });

  it("finishes a draft and deletes archived quick notes with their files", async () => {
    lib.quickNotes.getState().update({ items: [quick("d")], archivedItems: [quick("old", { archivedAt: 5 })] });
    lib.host.write(".quick-notes/old.md", "<p>gone</p>");
    finishQuickNote("d", true, lib.ctx);
    expect(lib.quickNotes.getState().items[0].finalized).toBe(true);
    await deleteArchivedQuickNotes(["old"], lib.ctx);
    await settle(lib.ctx);
    expect(lib.quickNotes.getState().archivedItems).toEqual([]);
    expect(lib.host.read(".quick-notes/old.md")).toBeUndefined();
  });
});
