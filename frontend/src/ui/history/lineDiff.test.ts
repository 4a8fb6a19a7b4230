import { describe, expect, it } from "vitest";
import { lineDiff } from "./lineDiff";

const render = (before: string, after: string) =>
  lineDiff(before ? before.split("\n") : [], after ? after.split("\n") : [])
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
