// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import type { QuickNote } from "../store/types";
import { createQuickNote, setQuickNoteContent } from "./quickNoteFiles";
import { createNotebook, createSection, promoteQuickNote } from "./operations";
import { findNote } from "./tree";
import { settle, testLibrary } from "../../test/testLibrary";

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
});

const item = (id: string) => lib.quickNotes.getState().items.find((q) => q.id === id)!;

describe("quick-note titles", () => {
  it.each([
    ["a blank quick note", {}, "<p> </p>", "Untitled quick note"],
    ["one with text", {}, "<p>  Call   the bank </p>", "Call the bank"],
    ["one titled by the user", { title: "Ideas", titleSource: "manual" as const }, "<p>text</p>", "Ideas"],
    // Cut inside the emoji, the title would carry half of it, which the core refuses in every command.
    ["one whose first line is 99 letters and an emoji", {}, `<p>${"a".repeat(99)}😀 more</p>`, "a".repeat(99)],
  ])("%s is titled %j", async (_name, changes: Partial<QuickNote>, content, title) => {
    const created = createQuickNote(lib.ctx);
    expect(created.title).toBe("Untitled quick note");
    lib.quickNotes
      .getState()
      .update((q) => ({ items: q.items.map((x) => (x.id === created.id ? { ...x, ...changes } : x)) }));
    await setQuickNoteContent(created.id, content, {}, lib.ctx);
    expect(item(created.id).title).toBe(title);
  });

  it("a blank quick note made a note is titled as a note", async () => {
    const created = createQuickNote(lib.ctx);
    const section = createSection(createNotebook("Work", {}, lib.ctx).id, "Inbox", undefined, lib.ctx)!;
    const note = await promoteQuickNote(created.id, section.id, lib.ctx);
    await settle(lib.ctx);
    expect(findNote(lib.store.getState().notebooks, note!.id)?.note.title).toBe("Untitled");
  });
});
