import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../../store/memoryStorage";
import { paletteMatches, recentPaletteItems, rememberPaletteItem, type PaletteItem } from "./palette";

const action = (id: string, label: string): PaletteItem => ({ id, label, detail: "", kind: "action" });
const note = (id: string, label: string): PaletteItem => ({ id: `note:${id}`, label, detail: "", kind: "note" });

const ITEMS = [
  action("bold", "Bold"),
  action("toggle-theme", "Toggle light / dark theme"),
  action("gotoline", "Go to line"),
  action("new-note", "New note"),
  note("n1", "Shopping list"),
  note("n2", "Notes on Go"),
  note("n3", "Bolder plans"),
];
const ids = (items: PaletteItem[]) => items.map((i) => i.id);

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("the palette's list", () => {
  // typed, recent items, the ids listed in order
  it.each([
    ["", [], ITEMS.map((i) => i.id)],
    [
      "",
      ["note:n2", "gone", "bold"],
      ["note:n2", "bold", "toggle-theme", "gotoline", "new-note", "note:n1", "note:n3"],
    ],
    // A label starting with the typing first, then a word starting so, then a match inside a word.
    ["go", [], ["gotoline", "note:n2"]],
    ["bold", ["note:n3"], ["bold", "note:n3"]],
    ["dark theme", [], ["toggle-theme"]],
    ["NOTE", [], ["note:n2", "new-note"]],
    ["ist", [], ["note:n1"]],
    ["nothing like it", [], []],
  ])("typed %j with recent %j lists %j", (typed, recent, expected) => {
    expect(ids(paletteMatches(ITEMS, typed, recent))).toEqual(expected);
  });

  it("lists at most 200 items of a large library", () => {
    const many = Array.from({ length: 5000 }, (_, i) => note(String(i), `Meeting ${i}`));
    expect(paletteMatches(many, "meeting", [])).toHaveLength(200);
    expect(paletteMatches(many, "", [])).toHaveLength(200);
  });
});

describe("the items used last", () => {
  it("keeps the three newest, newest first, each once", () => {
    for (const id of ["bold", "gotoline", "note:n1", "bold", "new-note"]) rememberPaletteItem(id);
    expect(recentPaletteItems()).toEqual(["new-note", "bold", "note:n1"]);
    expect(JSON.parse(storage.getItem("cmd-palette-recent") ?? "null")).toEqual(["new-note", "bold", "note:n1"]);
  });

  it("reads a damaged entry as none used", () => {
    storage.setItem("cmd-palette-recent", "{not json");
    expect(recentPaletteItems()).toEqual([]);
  });
});
