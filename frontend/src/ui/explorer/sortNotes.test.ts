import { describe, expect, it } from "vitest";
import type { NoteAiConfig, SortConfig } from "../../store/types";
import { testNote as note } from "../../../test/testLibrary";
import { groupNotes, keepsOwnOrder, sortNotes } from "./sortNotes";

const day = (d: number) => new Date(2026, 4, d, 12).getTime();
const config = (role: NoteAiConfig["role"]): NoteAiConfig => ({
  role,
  scope: "both",
  aiInstructions: "",
  selfInstructions: "",
});

// "b" and "d" are instructions; "c" is reference; "a" has no guide entry and reads as reference.
const notes = [
  note("a", "Alpha", day(3)),
  note("b", "Bravo", day(1)),
  note("c", "Charlie", day(1)),
  note("d", "Delta", day(2)),
];
const configs = { b: config("rules"), c: config("context"), d: config("rules") };
const sort = (over: Partial<SortConfig>): SortConfig => ({
  by: "none",
  dir: "asc",
  roleGroup: false,
  roleDirRulesFirst: true,
  ...over,
});

const shown = (over: Partial<SortConfig>) =>
  groupNotes(sortNotes(notes, sort(over), "en"), sort(over), configs).map((g) => [
    g.heading === null ? null : "role" in g.heading ? g.heading.role : g.heading.day,
    g.notes.map((n) => n.id).join(""),
  ]);

describe("the note list's groups", () => {
  it.each<[string, Partial<SortConfig>, Array<[string | null, string]>]>([
    ["no grouping keeps one list", {}, [[null, "abcd"]]],
    [
      "by role, instructions first, the user's order inside",
      { roleGroup: true },
      [
        ["rules", "bd"],
        ["context", "ac"],
      ],
    ],
    [
      "by role, reference first",
      { roleGroup: true, roleDirRulesFirst: false },
      [
        ["context", "ac"],
        ["rules", "bd"],
      ],
    ],
    [
      "by role, each group in the chosen order",
      { roleGroup: true, by: "title", dir: "desc" },
      [
        ["rules", "db"],
        ["context", "ca"],
      ],
    ],
    // Role groups take the place of the day headings of a date sort.
    [
      "by role with a date sort",
      { roleGroup: true, by: "updated", dir: "desc" },
      [
        ["rules", "db"],
        ["context", "ac"],
      ],
    ],
  ])("%s", (_name, over, expected) => {
    expect(shown(over)).toEqual(expected);
  });

  it("leaves out a role no note of the section has", () => {
    const groups = groupNotes([notes[1], notes[3]], sort({ roleGroup: true, roleDirRulesFirst: false }), configs);
    expect(groups.map((g) => g.heading)).toEqual([{ role: "rules" }]);
  });

  it("heads a date sort by day when not grouped by role", () => {
    const groups = groupNotes(sortNotes(notes, sort({ by: "updated" }), "en"), sort({ by: "updated" }), configs);
    expect(groups.map((g) => g.notes.map((n) => n.id).join(""))).toEqual(["bc", "d", "a"]);
    expect(groups.every((g) => g.heading !== null && "day" in g.heading)).toBe(true);
  });

  // A sub-page stands under its page only in the section's own order.
  it.each([
    [{}, true],
    [{ by: "title" as const }, false],
    [{ by: "updated" as const, dir: "desc" as const }, false],
    [{ by: "created" as const }, false],
    [{ roleGroup: true }, false],
  ])("keeps the section's own order under %j: %s", (over, own) => {
    expect(keepsOwnOrder(sort(over))).toBe(own);
  });
});
