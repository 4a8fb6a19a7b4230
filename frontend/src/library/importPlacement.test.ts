// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import type { Note } from "../store/types";
import { autoRenameTitles, findTitleConflicts, importName, placeImport, type Placement } from "./importPlacement";
import { createNotebook } from "./operations";
import { buildLibraryIndex } from "./libraryIndex";
import { settle, testLibrary } from "../../test/testLibrary";

const existing = [{ title: "Plan" } as Note];

describe("import titles", () => {
  it.each([
    [
      "two files titled Notes into one section",
      [{ title: "Notes" }, { title: " notes " }],
      { kind: "newSection", notebookId: "n", name: "x" },
      [1],
    ],
    ["an empty title", [{ title: "  " }], { kind: "newSection", notebookId: "n", name: "x" }, [0]],
    ["a title already in the existing section", [{ title: "PLAN" }], { kind: "existing", folderId: "s" }, [0]],
    [
      "equal titles in different source folders",
      [
        { title: "A", folders: ["x"] },
        { title: "A", folders: ["y"] },
      ],
      { kind: "perFolder", notebookId: "n", looseName: "Loose" },
      [],
    ],
    [
      "composed and decomposed accents",
      [{ title: "Café" }, { title: "Cafe\u0301" }],
      { kind: "newSection", notebookId: "n", name: "x" },
      [1],
    ],
  ])("finds conflicts: %s", (_name, items, placement, expected) => {
    const withContent = items.map((i) => ({ content: "", ...i }));
    expect(findTitleConflicts(withContent, placement as Placement, existing)).toEqual(expected);
  });

  it("renames automatically with a number from 2", () => {
    const items = [
      { title: "Notes", content: "" },
      { title: "Notes", content: "" },
      { title: "", content: "" },
      { title: "Plan", content: "" },
    ];
    const renamed = autoRenameTitles(items, { kind: "existing", folderId: "s" }, existing).map((i) => i.title);
    expect(renamed).toEqual(["Notes", "Notes (2)", "Untitled (2)", "Plan (2)"]);
  });
});

describe("import placement", () => {
  let lib: ReturnType<typeof testLibrary>;
  beforeEach(() => {
    lib = testLibrary();
    lib.store.getState().update({ notebooks: [] });
  });

  it("makes one nested section per source folder and one for loose files", async () => {
    const notebook = createNotebook("Imports", {}, lib.ctx);
    await placeImport(
      [
        { title: "Top", content: "<p>t</p>" },
        { title: "Deep", content: "<p>d</p>", folders: ["Work", "2024"] },
        { title: "Shallow", content: "<p>s</p>", folders: ["Work"] },
      ],
      { kind: "perFolder", notebookId: notebook.id, looseName: "Loose files" },
      lib.ctx,
    );
    await settle(lib.ctx);
    const sections = lib.store.getState().notebooks[0].folders;
    const byId = new Map(sections.map((f) => [f.id, f]));
    expect(
      sections.map((f) => [
        f.name,
        f.parentFolderId ? byId.get(f.parentFolderId)!.name : null,
        f.notes.map((n) => n.title),
      ]),
    ).toEqual([
      ["Loose files", null, ["Top"]],
      ["Work", null, ["Shallow"]],
      ["2024", "Work", ["Deep"]],
    ]);
    const day = new Date().toISOString().slice(0, 10);
    expect(lib.host.read(`Imports/2024/${day}/Deep.md`)).toBe("<p>d</p>");
  });

  it("makes the named notebook first when the library has none, and places into it", async () => {
    await placeImport(
      [{ title: "Soup", content: "<p>hot</p>", folders: ["Recipes"] }],
      { kind: "perFolder", notebookId: "", looseName: "Loose", newNotebook: "Recipes" },
      lib.ctx,
    );
    await settle(lib.ctx);
    const notebooks = lib.store.getState().notebooks;
    expect(notebooks.map((nb) => [nb.name, nb.folders.map((f) => [f.name, f.notes.map((n) => n.title)])])).toEqual([
      ["Recipes", [["Recipes", ["Soup"]]]],
    ]);
    const day = new Date().toISOString().slice(0, 10);
    expect(lib.host.read(`Recipes/Recipes/${day}/Soup.md`)).toBe("<p>hot</p>");
  });

  it("keeps a sub-page's level on its note, in the pages' order, and in the library's index", async () => {
    const notebook = createNotebook("Trip", {}, lib.ctx);
    await placeImport(
      [
        { title: "Page 2.1", content: "", onenoteSection: "S" },
        { title: "Page 2.2", content: "", onenoteSection: "S", pageLevel: 1 },
        { title: "Page 2.3", content: "", onenoteSection: "S", pageLevel: 2 },
        { title: "Page 2.4", content: "", onenoteSection: "S" },
      ],
      { kind: "perFolder", notebookId: notebook.id, looseName: "Loose" },
      lib.ctx,
    );
    await settle(lib.ctx);
    const state = lib.store.getState();
    const levels = (notes: { title: string; pageLevel?: unknown }[]) => notes.map((n) => [n.title, n.pageLevel]);
    const expected = [
      ["Page 2.1", undefined],
      ["Page 2.2", 1],
      ["Page 2.3", 2],
      ["Page 2.4", undefined],
    ];
    expect(levels(state.notebooks[0].folders[0].notes)).toEqual(expected);
    const index = buildLibraryIndex(state, [], { items: [], archivedItems: [] }) as {
      notebooks: { sections: { notes: { title: string; pageLevel?: unknown }[] }[] }[];
    };
    expect(levels(index.notebooks[0].sections[0].notes)).toEqual(expected);
  });

  it("keeps an existing notebook rather than making another", async () => {
    const notebook = createNotebook("Mine", {}, lib.ctx);
    await placeImport(
      [{ title: "A", content: "" }],
      { kind: "newSection", notebookId: notebook.id, name: "In", newNotebook: "Other" },
      lib.ctx,
    );
    expect(lib.store.getState().notebooks.map((nb) => nb.name)).toEqual(["Mine"]);
  });

  it.each([
    [
      "a folder",
      [
        { title: "a", content: "" },
        { title: "b", content: "", folders: ["Old notes", "2024"] },
      ],
      "Old notes",
    ],
    ["a OneNote notebook", [{ title: "a", content: "", onenoteSection: "S", notebook: "Work" }], "Work"],
    ["loose files", [{ title: "a", content: "" }], undefined],
  ])("names the import after %s", (_name, items, expected) => {
    expect(importName(items)).toBe(expected);
  });
});
