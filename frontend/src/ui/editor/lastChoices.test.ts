import { describe, expect, it } from "vitest";
import { parseTableSize, tableSizeText } from "./lastChoices";

describe("the size of a table made to measure", () => {
  it.each([
    ["4 × 3", { cols: 4, rows: 3 }],
    [" 4x3 ", { cols: 4, rows: 3 }],
    ["12, 1", { cols: 12, rows: 1 }],
    ["100*100", { cols: 100, rows: 100 }],
    ["0 × 3", null],
    ["101 × 2", null],
    ["4 × ", null],
    ["-4 × 3", null],
    ["4.5 × 3", null],
    ["four by three", null],
  ])("%j reads as %j", (text, size) => {
    expect(parseTableSize(text)).toEqual(size);
  });

  it("reads back what the field shows", () => {
    expect(parseTableSize(tableSizeText({ cols: 7, rows: 9 }))).toEqual({ cols: 7, rows: 9 });
  });
});
