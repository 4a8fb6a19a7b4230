import { describe, expect, it } from "vitest";
import { findMatches, replaceMatches } from "./findMatches";

describe("find and replace", () => {
  it("finds every match in every run, case-insensitively unless asked", () => {
    const runs = ["Cat and cat", "concatenate", "CAT"];
    expect(findMatches(runs, "cat", false)).toEqual([
      { run: 0, start: 0, end: 3 },
      { run: 0, start: 8, end: 11 },
      { run: 1, start: 3, end: 6 },
      { run: 2, start: 0, end: 3 },
    ]);
    expect(findMatches(runs, "cat", true)).toEqual([
      { run: 0, start: 8, end: 11 },
      { run: 1, start: 3, end: 6 },
    ]);
    expect(findMatches(runs, "", false)).toEqual([]);
  });

  it("does not match overlapping text twice", () => {
    expect(findMatches(["aaaa"], "aa", true)).toHaveLength(2);
  });

  it("replaces all matches, also when the replacement contains the query", () => {
    const runs = ["cat cat", "x"];
    expect(replaceMatches(runs, findMatches(runs, "cat", true), "cats")).toEqual(["cats cats", "x"]);
  });
});
