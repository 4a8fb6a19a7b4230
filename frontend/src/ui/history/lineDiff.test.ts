import { describe, expect, it } from "vitest";
import { changeRuns, lineDiff, withoutWhiteSpace } from "./lineDiff";

const render = (before: string, after: string, key?: (line: string) => string) =>
  lineDiff(before ? before.split("\n") : [], after ? after.split("\n") : [], key)
    .map((d) => (d.kind === "added" ? "+" : d.kind === "removed" ? "-" : " ") + d.text)
    .join("|");

describe("line comparison", () => {
  it.each([
    ["a\nb\nc", "a\nb\nc", " a| b| c"],
    ["a\nb\nc", "a\nc", " a|-b| c"],
    ["a\nc", "a\nb\nc", " a|+b| c"],
    ["a\nb", "a\nx", " a|-b|+x"],
    ["", "new", "+new"],
    ["old", "", "-old"],
    ["x\na\ny\nb", "a\nb\nz", "-x| a|-y| b|+z"],
  ])("%j → %j", (before, after, expected) => {
    expect(render(before, after)).toBe(expected);
  });
});

describe("line comparison ignoring white space", () => {
  it.each([
    ["a b\n c", "a  b\nc ", " a  b| c "],
    ["x\na b", "x\nab\ny", " x| ab|+y"],
    ["a\tb", "a-b", "-a\tb|+a-b"],
  ])("%j → %j", (before, after, expected) => {
    expect(render(before, after, withoutWhiteSpace)).toBe(expected);
  });
});

describe("the overview ruler's marks", () => {
  it("gives each run of changed lines its place and share, and whether it adds, removes or both", () => {
    const diff = lineDiff("a\nb\nc\nd\ne\nf\ng\nh".split("\n"), "a\nB\nc\nd\ne\nf\ng\nh\ni\nj".split("\n"));
    expect(changeRuns(diff)).toEqual([
      { line: 1, top: 1 / 11, height: 2 / 11, kind: "both" },
      { line: 9, top: 9 / 11, height: 2 / 11, kind: "added" },
    ]);
    expect(changeRuns(lineDiff(["same"], ["same"]))).toEqual([]);
  });
});
