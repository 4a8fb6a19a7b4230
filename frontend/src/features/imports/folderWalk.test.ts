import { describe, expect, it } from "vitest";
import { walkDroppedFolder, type DroppedEntry } from "./folderWalk";
import { MAX_IMPORT_BYTES } from "./importFiles";

type Tree = { [name: string]: Tree | number | "unreadable" };

// A dropped folder made of plain records: a number is a file of that many bytes.
function entry(name: string, node: Tree | number | "unreadable"): DroppedEntry {
  return {
    name,
    isFolder: typeof node === "object",
    children: async () => {
      if (typeof node !== "object") throw new Error("not a folder");
      return Object.entries(node).map(([n, child]) => entry(n, child));
    },
    file: async () => {
      if (node === "unreadable") throw new Error("gone");
      return { name, size: node as number } as File;
    },
  };
}

const nested = (depth: number): Tree => (depth === 0 ? { "deepest.md": 1 } : { [`d${depth}`]: nested(depth - 1) });

describe("a dropped folder walked in the page", () => {
  it("takes text files in natural order and passes over the rest with their reasons", async () => {
    const walk = await walkDroppedFolder(
      entry("Notes", {
        "item10.md": 1,
        "Item2.txt": 1,
        "photo.png": 1,
        "big.md": MAX_IMPORT_BYTES + 1,
        "edge.markdown": MAX_IMPORT_BYTES,
        "lost.md": "unreadable",
        ".git": { "x.md": 1 },
        $RECYCLE: { "y.md": 1 },
        Node_Modules: { "z.md": 1 },
        Trips: { "Rome.md": 1 },
      }),
    );
    expect(walk.files.map((f) => `${f.folder}/${f.name}`)).toEqual([
      "Notes/edge.markdown",
      "Notes/Item2.txt",
      "Notes/item10.md",
      "Notes/Trips/Rome.md",
    ]);
    expect(walk.folders).toEqual(["Notes", "Notes/Trips"]);
    expect(walk.skipped).toEqual([
      { path: "Notes/.git", reason: "hidden" },
      { path: "Notes/$RECYCLE", reason: "hidden" },
      { path: "Notes/big.md", reason: "tooLarge" },
      { path: "Notes/lost.md", reason: "unreadable" },
      { path: "Notes/Node_Modules", reason: "hidden" },
      { path: "Notes/photo.png", reason: "type" },
    ]);
    expect([walk.skippedCount, walk.truncated]).toEqual([6, false]);
  });

  it.each([
    [12, true],
    [13, false],
  ])("walks folders down to depth 12 (a file %i folders down taken: %s)", async (depth, taken) => {
    const walk = await walkDroppedFolder(entry("Root", nested(depth)));
    expect(walk.files.length).toBe(taken ? 1 : 0);
    expect(walk.skipped.map((s) => s.reason)).toEqual(taken ? [] : ["deep"]);
  });

  it("stops at 2,000 files, keeps 500 skipped entries and counts every skip", async () => {
    const tree: Tree = {};
    for (let i = 0; i < 2003; i++) tree[`n${i}.md`] = 1;
    for (let i = 0; i < 600; i++) tree[`p${i}.png`] = 1;
    const walk = await walkDroppedFolder(entry("Many", tree));
    expect([walk.files.length, walk.truncated, walk.skipped.length, walk.skippedCount]).toEqual([2000, true, 500, 600]);
  });
});
