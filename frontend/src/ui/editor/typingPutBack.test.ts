// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { UnsavedTyping } from "../../host/bridge";
import { findNote, mapNote } from "../../library/tree";
import { flushMainStore, useStore } from "../../store";
import { DATABASES, memoryDatabase } from "../../store/indexedDb";
import { createNoteJournal } from "../../store/noteJournal";
import { testNote } from "../../../test/testLibrary";
import { putBackUnsavedTyping, titleWithTyping } from "./typingPutBack";

describe("titleWithTyping", () => {
  it("puts the typing in place of the part it replaced, on one line, within the title", () => {
    type Run = { text: string; offset: number; end: number; eraseBefore?: number; eraseAfter?: number };
    const cases: [string, Run, string][] = [
      ["rough plan", { text: "outline", offset: 6, end: 10 }, "rough outline"],
      ["rough plan", { text: "very ", offset: 6, end: 6 }, "rough very plan"],
      ["rough plan", { text: "draft\n", offset: 0, end: 10 }, "draft"],
      // A title shorter than when it was typed: the typing goes at its end.
      ["plan", { text: "!", offset: 9, end: 12 }, "plan!"],
      ["plan", { text: "X", offset: 2, end: 1 }, "plXan"],
      // Backspaces and Deletes past the typing, by characters, an emoji being one.
      ["rough plan", { text: "", offset: 6, end: 6, eraseBefore: 6 }, "plan"],
      ["rough plan", { text: "X", offset: 5, end: 5, eraseBefore: 1, eraseAfter: 1 }, "rougXplan"],
      ["a 🌊 plan", { text: "", offset: 4, end: 4, eraseBefore: 1 }, "a  plan"],
      ["rough plan", { text: "", offset: 0, end: 6, eraseAfter: 99 }, ""],
    ];
    for (const [title, run, expected] of cases) {
      expect(titleWithTyping(title, { eraseBefore: 0, eraseAfter: 0, ...run })).toBe(expected);
    }
  });
});

describe("putBackUnsavedTyping", () => {
  const entry: UnsavedTyping = {
    id: "t1",
    noteId: "n1",
    text: "outline",
    field: "title",
    line: 0,
    offset: 6,
    end: 10,
    eraseBefore: 0,
    eraseAfter: 0,
  };

  function hostWith(typing: UnsavedTyping[], putBack: () => Promise<null>) {
    window.__TOVRIN__ = {
      typing: { unsaved: async () => typing, putBack, into: async () => null, kept: async () => null, taken: () => 0 },
    } as unknown as NonNullable<typeof window.__TOVRIN__>;
  }

  it("puts a title's typing back once, though the run before ended before the shell forgot it", async () => {
    const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
    useStore.setState({
      notebooks: [
        {
          id: "nb",
          name: "drafts",
          createdAt: 1,
          updatedAt: 1,
          folders: [{ id: "s", name: "Notes", notes: [testNote("n1", "rough plan", 1)] }],
        },
      ],
    });
    const renames: string[] = [];
    const rename = async (noteId: string, title: string) => {
      renames.push(title);
      useStore.setState({
        notebooks: mapNote(useStore.getState().notebooks, noteId, (n) => ({ ...n, title }), 2),
      });
    };
    // The first run renames, then ends before the shell forgets the entry.
    hostWith([entry], () => Promise.reject(new Error("the page went")));
    await expect(
      putBackUnsavedTyping(
        () => undefined,
        rename,
        async () => undefined,
        journal,
      ),
    ).rejects.toThrow();
    hostWith([entry], async () => null);
    await putBackUnsavedTyping(
      () => undefined,
      rename,
      async () => undefined,
      journal,
    );
    expect(renames).toEqual(["rough outline"]);
    expect(findNote(useStore.getState().notebooks, "n1")?.note.title).toBe("rough outline");
    expect(await journal.readTaken()).toEqual([]);
    delete window.__TOVRIN__;
    flushMainStore();
  });
});
