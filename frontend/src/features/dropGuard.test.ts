import { describe, expect, it } from "vitest";
import { createDropGuard, dropKey, type DropPlace } from "./dropGuard";

const data = (uris: string, names: string[] = []) => ({
  getData: () => uris,
  files: names.map((name) => ({ name })) as unknown as FileList,
});

describe("the same drop at two places", () => {
  it.each<[string, [DropPlace, string, number][], boolean[]]>([
    [
      "the page after the editor, soon",
      [
        ["editor", "a", 0],
        ["page", "a", 749],
      ],
      [true, false],
    ],
    [
      "the editor after the page, soon",
      [
        ["page", "a", 0],
        ["editor", "a", 500],
      ],
      [true, false],
    ],
    [
      "the other place after 750 ms",
      [
        ["editor", "a", 0],
        ["page", "a", 750],
      ],
      [true, true],
    ],
    [
      "other files at once",
      [
        ["editor", "a", 0],
        ["page", "b", 10],
      ],
      [true, true],
    ],
    [
      "the same place twice",
      [
        ["editor", "a", 0],
        ["editor", "a", 10],
      ],
      [true, true],
    ],
  ])("%s", (_name, drops, handled) => {
    let clock = 0;
    const guard = createDropGuard(() => clock);
    expect(drops.map(([place, key, at]) => ((clock = at), guard.claim(place, key)))).toEqual(handled);
  });

  it("knows a drop by its addresses in any order, else by its file names", () => {
    expect(dropKey(data("file:///b.png\r\n# comment\r\nfile:///a.png"))).toBe(
      dropKey(data("file:///a.png\nfile:///b.png")),
    );
    expect(dropKey(data("", ["y.md", "x.md"]))).toBe("x.md\ny.md");
  });
});
