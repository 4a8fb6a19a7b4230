import { describe, expect, it } from "vitest";
import { normaliseHomePreferences } from "../../store/preferenceRules";
import { defaultHomePreferences } from "../../store/preferences";
import type { Note } from "../../store/types";
import { LIMIT_CHOICES, moveSection, sortGoals, withSection } from "./homeLayout";

const note = (title: string, updatedAt: number) => ({ id: title, title, updatedAt }) as Note;

describe("Home layout", () => {
  it.each([
    ["today", -1, ["resume", "today", "goals", "recent"]],
    ["goals", 1, ["resume", "today", "goals", "recent"]],
    ["resume", -1, ["resume", "goals", "today", "recent"]],
    ["recent", 1, ["resume", "goals", "today", "recent"]],
  ] as const)("moves %s by %d", (section, step, order) => {
    expect(moveSection(defaultHomePreferences().sectionOrder, section, step)).toEqual(order);
  });

  it.each([
    ["original", ["b", "a", "C"]],
    ["recentlyEdited", ["C", "b", "a"]],
    ["nameAscending", ["a", "b", "C"]],
    ["nameDescending", ["C", "b", "a"]],
  ] as const)("orders goals %s", (sort, titles) => {
    expect(sortGoals([note("b", 2), note("a", 1), note("C", 3)], sort, "en").map((n) => n.title)).toEqual(titles);
  });

  // What the customise panel sets must come back unchanged from the next start's load.
  it("keeps every arrangement the panel can make across a load", () => {
    let home = defaultHomePreferences();
    home = {
      ...home,
      sectionOrder: moveSection(moveSection(home.sectionOrder, "recent", -1), "recent", -1),
      density: "compact",
      sectionStyle: "minimal",
      goalSort: "nameDescending",
    };
    home = withSection(withSection(home, "visible", "recent", true), "visible", "today", false);
    home = withSection(home, "collapsed", "goals", true);
    for (const section of ["resume", "goals", "today"] as const) {
      const limit = LIMIT_CHOICES[section][LIMIT_CHOICES[section].length - 1];
      home = withSection(home, "previewLimits", section, limit);
    }
    expect(normaliseHomePreferences(JSON.parse(JSON.stringify(home)))).toEqual(home);
    expect(home.sectionOrder).toEqual(["resume", "recent", "goals", "today"]);
  });
});
