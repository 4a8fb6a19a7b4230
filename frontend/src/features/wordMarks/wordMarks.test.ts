import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../../store/memoryStorage";
import { addWordMark, lastMarkLook, lookOf, noteWordMarks, toggleQuickMark, wireWordMarks } from "./wordMarks";

const KEY = "pemro.block-dialog-marks.n1";
const plain = { caseSensitive: false, wholeWord: false, useRegex: false };
const yellow = { color: "#fde047", colorMode: "color" as const, mode: "highlight" as const, formats: [] };

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

const stored = () => JSON.parse(storage.getItem(KEY) ?? "null");

describe("a note's word marks", () => {
  it("are stored per note with every field, and the next mark starts in the look used last", () => {
    const green = { color: "#86efac", colorMode: "color" as const, mode: "textColor" as const, formats: ["underline"] };
    expect(addWordMark("n1", "cat", { ...plain, wholeWord: true }, green)).toBe(true);
    expect(stored()).toEqual([
      {
        id: expect.stringMatching(/^mark-/),
        find: "cat",
        caseSensitive: false,
        wholeWord: true,
        useRegex: false,
        color: "#86efac",
        mode: "textColor",
        colorMode: "color",
        formats: ["underline"],
      },
    ]);
    expect(storage.getItem("pemro.block-dialog-mark-color")).toBe("#86efac");
    expect(storage.getItem("pemro.block-dialog-mark-mode")).toBe("textColor");
    expect(lastMarkLook()).toEqual(green);
    expect(storage.getItem("pemro.block-dialog-marks.n2")).toBeNull();
  });

  it("gives words marked again the same way the new look rather than a second mark", () => {
    addWordMark("n1", "cat", plain, yellow);
    const id = stored()[0].id;
    addWordMark("n1", "cat", plain, { ...yellow, colorMode: "none" });
    addWordMark("n1", "cat", { ...plain, caseSensitive: true }, yellow);
    expect(stored().map((m: { id: string; colorMode: string }) => [m.id === id, m.colorMode])).toEqual([
      [true, "none"],
      [false, "color"],
    ]);
  });

  it("keeps at most 50", () => {
    for (let i = 0; i < 50; i++) expect(addWordMark("n1", `w${i}`, plain, yellow)).toBe(true);
    expect(addWordMark("n1", "one more", plain, yellow)).toBe(false);
    expect(noteWordMarks("n1")).toHaveLength(50);
  });

  it("reads entries that are not marks as none", () => {
    storage.setItem(KEY, JSON.stringify([{ id: "a", find: "ok", mode: "weird" }, { id: "b" }, "x", { find: "no id" }]));
    expect(noteWordMarks("n1")).toEqual([
      {
        id: "a",
        find: "ok",
        caseSensitive: false,
        wholeWord: false,
        useRegex: false,
        color: "",
        mode: "highlight",
        colorMode: "color",
      },
    ]);
  });

  it("toggles the word under the caret, in any case", () => {
    expect(toggleQuickMark("n1", "Cat")).toBe("added");
    expect(noteWordMarks("n1").map((m) => [m.find, m.wholeWord])).toEqual([["Cat", true]]);
    expect(toggleQuickMark("n1", "cat")).toBe("removed");
    expect(storage.getItem(KEY)).toBeNull();
  });

  it("paints a mark without a colour with none", () => {
    addWordMark("n1", "cat", plain, { ...yellow, colorMode: "none", formats: ["strike"] });
    expect(lookOf(noteWordMarks("n1")[0])).toMatchObject({ color: null, formats: ["strike"] });
  });

  it("repaints an open note's editor when its marks change, and only its", () => {
    const painted: string[][] = [];
    const stop = wireWordMarks("n1", { setWordMarks: (marks) => painted.push(marks.map((m) => m.find)) });
    addWordMark("n2", "elsewhere", plain, yellow);
    addWordMark("n1", "dog", plain, yellow);
    stop();
    addWordMark("n1", "after", plain, yellow);
    expect(painted).toEqual([[], ["dog"]]);
  });
});
