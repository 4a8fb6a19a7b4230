// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { useTagsStore } from "../store/smallStores";
import { buildLibraryIndex } from "./libraryIndex";
import { setNotebookColor } from "./notebookColor";
import {
  cleanTagName,
  deleteTag,
  ensureTag,
  renameTag,
  setNoteTags,
  tagCounts,
  tagNote,
  tagsOfNote,
  untagNote,
} from "./noteTags";
import { trashNote } from "./archive";
import { createNote, createNotebook, createSection } from "./operations";
import { testLibrary } from "../../test/testLibrary";
import { findNote } from "./tree";
import type { Tag } from "../store/types";

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
  useTagsStore.setState({ tags: [] });
  lib.store.getState().update({ notebooks: [], trashItems: [], folderDirs: {}, notebookDirs: {} });
});

async function twoNotes() {
  const notebook = createNotebook("Work");
  const section = createSection(notebook.id, "Inbox")!;
  const a = (await createNote(notebook.id, section.id, { title: "a" }))!;
  const b = (await createNote(notebook.id, section.id, { title: "b" }))!;
  return { notebook, a, b };
}

const tag = (name: string) => ensureTag(name) as Tag;
type IndexNote = { id: string; tagIds?: string[] };
type Index = { notebooks: { color?: string; sections: { notes: IndexNote[] }[] }[]; tags: { name: string }[] };
// The index as library.json holds it.
const index = () =>
  JSON.parse(
    JSON.stringify(buildLibraryIndex(lib.store.getState(), useTagsStore.getState().tags, lib.quickNotes.getState())),
  ) as Index;
const indexNote = (id: string) =>
  index()
    .notebooks.flatMap((nb) => nb.sections.flatMap((s) => s.notes))
    .find((n) => n.id === id)!;
const noteOf = (id: string) => findNote(lib.store.getState().notebooks, id)!.note;

describe("note tags", () => {
  it("finds a tag by its name whatever the case and spacing, and makes each name once", () => {
    const first = tag("Project  Alpha ");
    expect(first.name).toBe("Project Alpha");
    expect(tag("project alpha").id).toBe(first.id);
    expect(ensureTag("   ")).toBe("empty");
    expect(useTagsStore.getState().tags).toHaveLength(1);
    expect(cleanTagName("x".repeat(80))).toHaveLength(48);
  });

  it("keeps a note's tags in library.json, in the note's order, without unknown or repeated ids", async () => {
    const { a } = await twoNotes();
    const work = tag("work");
    const home = tag("home");
    setNoteTags(a.id, [home.id, "no-such-tag", work.id, home.id]);
    expect(indexNote(a.id).tagIds).toEqual([home.id, work.id]);
    expect(tagsOfNote(noteOf(a.id), useTagsStore.getState().tags).map((t) => t.name)).toEqual(["home", "work"]);
    untagNote(a.id, home.id);
    untagNote(a.id, work.id);
    expect(noteOf(a.id)).not.toHaveProperty("tagIds");
    expect(indexNote(a.id)).not.toHaveProperty("tagIds");
  });

  it.each([
    ["a blank name", "  ", "empty"],
    ["the name of another tag", "HOME", "exists"],
  ] as const)("refuses renaming to %s", (_what, name, error) => {
    const work = tag("work");
    tag("home");
    expect(renameTag(work.id, name)).toBe(error);
    expect(useTagsStore.getState().tags.find((t) => t.id === work.id)!.name).toBe("work");
  });

  it("renames a tag everywhere at once, since notes name it by id", async () => {
    const { a } = await twoNotes();
    const work = tag("work");
    tagNote(a.id, work.id);
    expect(renameTag(work.id, "Work  stuff")).toBeNull();
    expect(renameTag(work.id, "work stuff")).toBeNull();
    expect(index().tags.map((t) => t.name)).toEqual(["work stuff"]);
    expect(indexNote(a.id).tagIds).toEqual([work.id]);
  });

  it("takes a removed tag off live, archived and quick notes", async () => {
    const { a, b } = await twoNotes();
    const work = tag("work");
    const keep = tag("keep");
    setNoteTags(a.id, [work.id, keep.id]);
    tagNote(b.id, work.id);
    trashNote(b.id);
    lib.quickNotes.getState().update({
      items: [
        {
          id: "q",
          title: "",
          titleSource: "auto",
          content: "",
          tagIds: [work.id],
          createdAt: 1,
          updatedAt: 1,
          finalized: false,
        },
      ],
    });

    expect(deleteTag(work.id)).toBe(true);
    const text = JSON.stringify(index());
    expect(text).not.toContain(work.id);
    expect(indexNote(a.id).tagIds).toEqual([keep.id]);
    expect(tagCounts(lib.store.getState().notebooks)).toEqual(new Map([[keep.id, 1]]));
    expect(deleteTag(work.id)).toBe(false);
  });
});

describe("tag counts", () => {
  it("follow each tagging and untagging after they were first counted", async () => {
    const { a, b } = await twoNotes();
    const work = tag("Work");
    const counts = () => tagCounts(lib.store.getState().notebooks).get(work.id) ?? 0;
    const seen = [counts()];
    tagNote(a.id, work.id);
    seen.push(counts());
    tagNote(b.id, work.id);
    seen.push(counts());
    untagNote(a.id, work.id);
    seen.push(counts());
    expect(seen).toEqual([0, 1, 2, 1]);
  });
});

describe("notebook colour", () => {
  it.each([
    ["#A07CC5", "#a07cc5"],
    ["#123", null],
    ["red", null],
    ["#12345g", null],
  ])("sets %s as %s", (given, stored) => {
    const notebook = createNotebook("Work", { color: "#d0883c" });
    expect(setNotebookColor(notebook.id, given)).toBe(stored !== null);
    expect(index().notebooks[0].color).toBe(stored ?? "#d0883c");
  });
});
