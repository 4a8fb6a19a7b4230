import { describe, expect, it } from "vitest";
import { wordAround } from "./editorActions";
import { markPattern, markRanges, markStyle } from "./wordMarks";

const mark = (find: string, options: { caseSensitive?: boolean; wholeWord?: boolean; useRegex?: boolean } = {}) => ({
  find,
  caseSensitive: false,
  wholeWord: false,
  useRegex: false,
  ...options,
});

describe("what a word mark finds", () => {
  // the mark, the text, the ranges painted
  it.each([
    [
      mark("cat"),
      "Cat, cats and a bobcat",
      [
        [0, 3],
        [5, 8],
        [19, 22],
      ],
    ],
    [
      mark("cat", { caseSensitive: true }),
      "Cat, cats and a bobcat",
      [
        [5, 8],
        [19, 22],
      ],
    ],
    [mark("cat", { wholeWord: true }), "Cat, cats and a bobcat", [[0, 3]]],
    [mark("a.b"), "a.b axb", [[0, 3]]],
    [
      mark("a.b", { useRegex: true }),
      "a.b axb",
      [
        [0, 3],
        [4, 7],
      ],
    ],
    [
      mark("\\d+", { useRegex: true, wholeWord: true }),
      "12 x34 56",
      [
        [0, 2],
        [7, 9],
      ],
    ],
    // Arabic words are words too.
    [
      mark("قط", { wholeWord: true }),
      "قط قطة قط",
      [
        [0, 2],
        [7, 9],
      ],
    ],
    // A pattern that can match nothing paints nothing, rather than looping.
    [mark("x*", { useRegex: true }), "abc", []],
  ] as const)("%j in %j paints %j", (look, text, expected) => {
    const pattern = markPattern(look);
    expect(pattern).not.toBeNull();
    expect(markRanges(text, pattern!)).toEqual(expected);
  });

  it.each([[mark("")], [mark("(", { useRegex: true })]])("%j looks for nothing", (look) => {
    expect(markPattern(look)).toBeNull();
  });

  it("paints a pattern matching everywhere at a bounded number of places", () => {
    expect(markRanges("a".repeat(10_000), markPattern(mark(".", { useRegex: true }))!)).toHaveLength(2000);
  });
});

describe("a word mark's look", () => {
  it.each([
    [{ color: "#ffd54f", mode: "highlight", formats: [] }, "background-color: #ffd54f; color: #1d1c1a"],
    [{ color: "#1e3a8a", mode: "highlight", formats: [] }, "background-color: #1e3a8a; color: #ffffff"],
    [{ color: "#c00", mode: "textColor", formats: ["underline"] }, "color: #c00; text-decoration: underline"],
    [{ color: null, mode: "highlight", formats: ["strike", "bold"] }, "text-decoration: line-through"],
    // A stored colour is never written into the style sheet unchecked.
    [{ color: "red; } body { display: none", mode: "highlight", formats: [] }, ""],
  ] as const)("%j is styled %j", (look, expected) => {
    expect(markStyle({ ...look, formats: [...look.formats] })).toBe(expected);
  });
});

describe("the word at the caret", () => {
  it.each([
    ["hello world", 2, "hello"],
    ["hello world", 5, "hello"],
    ["hello world", 6, "world"],
    ["a  b", 2, null],
    ["مرحبا بالعالم", 3, "مرحبا"],
    ["", 0, null],
  ])("in %j at %i is %j", (text, offset, expected) => {
    expect(wordAround(text, offset)).toBe(expected);
  });
});
