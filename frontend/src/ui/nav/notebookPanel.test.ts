import { describe, expect, it } from "vitest";
import { rowsAfterDrag, rowsAfterKey } from "./notebookPanel";

describe("the notebook panel's rows", () => {
  it.each([
    [5, 0, 5],
    [5, 12, 5], // less than half a row
    [5, 14, 6],
    [5, -60, 3],
    [5, -500, 1],
    [5, 500, 12],
  ])("from %d rows, a drag of %d px gives %d", (rows, dy, expected) => {
    expect(rowsAfterDrag(rows, dy, 26)).toBe(expected);
  });

  it.each([
    [5, "ArrowDown", 6],
    [12, "ArrowDown", 12],
    [1, "ArrowUp", 1],
    [5, "Home", 1],
    [5, "End", 12],
    [5, "a", null],
  ])("from %d rows, %s gives %s", (rows, key, expected) => {
    expect(rowsAfterKey(rows, key)).toBe(expected);
  });
});
