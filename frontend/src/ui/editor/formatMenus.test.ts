// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { applyColour, colourMenu, lastColour, pasteFormat, useCopiedFormat, withCustomColour } from "./formatMenus";
import type { NoteEditorHandle } from "./editorSurface";

// Records the value marks set, as [mark, value].
function fakeEditor(applies = true): NoteEditorHandle & { commands: Array<[string, string | null]> } {
  const commands: Array<[string, string | null]> = [];
  return {
    commands,
    setValueMark: (mark: string, value: string | null) => (commands.push([mark, value]), applies),
  } as unknown as NoteEditorHandle & { commands: Array<[string, string | null]> };
}

const t = (key: string) => key;

beforeEach(() => localStorage.clear());

describe("last colours", () => {
  it.each([
    ["nothing used yet: the palette's first colour", {}, "text", "#e03e3e"],
    [
      "the single last colour kept by an earlier version",
      { "pemro.editor.lastHighlightColor.v1": "#abcdef" },
      "highlight",
      "#abcdef",
    ],
    [
      "the newest of the recent colours",
      { "pemro.editor.recentFontColors.v1": '["#111111","#222222"]', "pemro.editor.lastFontColor.v1": "#333333" },
      "text",
      "#111111",
    ],
  ] as const)("%s", (_name, stored, kind, expected) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    expect(lastColour(kind)).toBe(expected);
  });

  it("an applied colour becomes the newest, once, and at most eight are kept", () => {
    const editor = fakeEditor();
    for (const c of [
      "#000001",
      "#000002",
      "#000003",
      "#000004",
      "#000005",
      "#000006",
      "#000007",
      "#000008",
      "#000009",
      "#000002",
    ]) {
      applyColour(editor, "text", c);
    }
    expect(JSON.parse(localStorage.getItem("pemro.editor.recentFontColors.v1")!)).toEqual([
      "#000002",
      "#000009",
      "#000008",
      "#000007",
      "#000006",
      "#000005",
      "#000004",
      "#000003",
    ]);
    expect(lastColour("text")).toBe("#000002");
    expect(editor.commands.at(-1)).toEqual(["color", "#000002"]);
  });

  it("a colour the editor could not apply is not remembered", () => {
    applyColour(fakeEditor(false), "highlight", "#123456");
    expect(localStorage.getItem("pemro.editor.recentHighlightColors.v1")).toBeNull();
  });
});

describe("the colour palette", () => {
  it("offers none, the named colours, then the user's own and recent colours once each", () => {
    localStorage.setItem("pemro.editor.customHighlightColors.v1", '["#abcdef", null, "#FFF3A3"]');
    localStorage.setItem("pemro.editor.recentHighlightColors.v1", '["#ABCDEF", "#010203"]');
    const items = colourMenu(fakeEditor(), "highlight", t as never);
    expect(items[0].label).toBe("formatNoHighlight");
    expect(items.filter((i) => i.swatch).map((i) => i.swatch)).toEqual([
      "#fff3a3",
      "#fbecdd",
      "#ddedea",
      "#ddebf1",
      "#eae4f2",
      "#f4dfeb",
      "#e3e2e0",
      "#fde2e2",
      "#abcdef",
      "#010203",
    ]);
  });

  it("none takes the colour off", () => {
    const editor = fakeEditor();
    colourMenu(editor, "text", t as never)[0].action!();
    expect(editor.commands).toEqual([["color", null]]);
  });
});

describe("the user's own colours", () => {
  const full = Array.from({ length: 40 }, (_, i) => `#0000${String(i).padStart(2, "0")}`);
  it.each([
    [
      "fills the first free slot",
      ["#111111", null, "#222222", null],
      "#333333",
      ["#111111", "#333333", "#222222", null],
    ],
    ["keeps a colour held already, in any case", ["#ABCDEF", null], "#abcdef", ["#ABCDEF", null]],
    ["when full, comes first and the oldest slot drops", full, "#ffffff", ["#ffffff", ...full.slice(0, 39)]],
  ])("%s", (_name, slots, colour, expected) => {
    expect(withCustomColour(slots, colour)).toEqual(expected);
  });

  it("are offered last in the palette as a choice of one's own", () => {
    const items = colourMenu(fakeEditor(), "text", t as never);
    expect(items.at(-1)?.label).toBe("formatCustomColour");
  });
});

describe("pasting formatting", () => {
  it("does nothing before any formatting was copied", () => {
    useCopiedFormat.setState({ format: null });
    const editor = fakeEditor();
    expect(pasteFormat(editor)).toBe(false);
    expect(editor.commands).toEqual([]);
  });
});
