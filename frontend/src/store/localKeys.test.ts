import { beforeEach, describe, expect, it } from "vitest";
import { addSearchHistory, keepStartupTheme, LOCAL_KEYS, readLocal, removeRetiredKeys } from "./localKeys";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("small local-storage keys", () => {
  it.each([
    [LOCAL_KEYS.navWidth, "900", 360],
    [LOCAL_KEYS.navWidth, "wide", 252],
    [LOCAL_KEYS.notebookOverviewSearchScope, "everything", "section"],
    [LOCAL_KEYS.notebookOverviewSearchScope, null, "section"],
    [LOCAL_KEYS.aiGuideScrollTop, "240", 240],
    [LOCAL_KEYS.aiGuideScrollTop, "-3", 0],
    [LOCAL_KEYS.aiGuideScrollTop, "up", 0],
    [LOCAL_KEYS.remindersCollapsedGroups, null, ["history"]],
    [LOCAL_KEYS.remindersCollapsedGroups, "[]", []],
    [LOCAL_KEYS.lastHeadingLevel, "7", 1],
    [LOCAL_KEYS.lastCustomTableSize, '{"cols":0,"rows":4}', { cols: 3, rows: 2 }],
    [LOCAL_KEYS.remindersTitleHistory, '["a"," ","a","b"]', ["a", "b"]],
    [LOCAL_KEYS.hubGroupCollapsed, null, true],
    [LOCAL_KEYS.recolorAutoContrast, "yes", true],
    [LOCAL_KEYS.minimapVisible, "1", false],
    [LOCAL_KEYS.lastListType, "numbered", "bullet"],
    [LOCAL_KEYS.lastOrderedListStyle, "roman", "period"],
    [LOCAL_KEYS.lastOrderedListStyle, "wrapped-paren", "wrapped-paren"],
    [LOCAL_KEYS.lastBulletGlyph, "", null],
    [LOCAL_KEYS.lastBulletGlyph, "alpha:upper", "alpha:upper"],
    [LOCAL_KEYS.calendarDayPreviewHidden, "yes", false],
    [LOCAL_KEYS.navWidth, "40", 56],
    [LOCAL_KEYS.inlineCodeHighlightColor, "#545092", "#545092"],
    [LOCAL_KEYS.inlineCodeHighlightColor, "red; background: url(x)", "#545092"],
    [LOCAL_KEYS.inlineCodeHighlightColor, null, "#545092"],
    [LOCAL_KEYS.inlineCodeHighlightColor, "#2e5572", "#2e5572"],
    [LOCAL_KEYS.shortcutUnbound, '["bold",7]', new Set(["bold", "7"])],
    [LOCAL_KEYS.shortcutUnbound, "not json", new Set()],
    [LOCAL_KEYS.shortcutProfiles, "[{", undefined],
    [LOCAL_KEYS.reminderGroupSortCleaned, "yes", false],
    [LOCAL_KEYS.unreadableMainEntry, "{", "{"],
  ] as const)("%s reads %j as %j", (spec, text, expected) => {
    if (text !== null) storage.setItem(spec.key, text);
    expect(readLocal(spec as never)).toEqual(expected);
  });

  it("gives every key one entry", () => {
    const keys = Object.values(LOCAL_KEYS).map((spec) => spec.key);
    expect(keys.filter((key, i) => keys.indexOf(key) !== i)).toEqual([]);
  });

  it("removes the retired keys at start and nothing else", () => {
    storage.setItem("pemro.comparePerf", "1");
    storage.setItem("pemro.nav.width", "300");
    removeRetiredKeys();
    expect(storage.getItem("pemro.comparePerf")).toBeNull();
    expect(storage.getItem("pemro.nav.width")).toBe("300");
  });

  it("keeps ten searches, newest first, without repeats in another case", () => {
    for (let i = 0; i < 12; i++) addSearchHistory("find-replace-find", `term ${i}`);
    expect(addSearchHistory("find-replace-find", "TERM 11")).toEqual([
      "TERM 11",
      ...Array.from({ length: 9 }, (_, i) => `term ${10 - i}`),
    ]);
  });
});

describe("the startup theme", () => {
  const key = LOCAL_KEYS.startupTheme.key;
  it.each([
    ["follows a new theme", "dark", "light", false, "light"],
    ["ignores a theme it cannot paint", "dark", "sepia", false, "dark"],
    ["leaves no stale theme when the write fails", "dark", "light", true, null],
    ["keeps the stored theme when it is the same, even with writes failing", "light", "light", true, "light"],
  ])("%s", (_, stored, theme, failing, after) => {
    storage.setItem(key, stored);
    if (failing) storage.failWrites = new Error("QuotaExceededError");
    keepStartupTheme(theme);
    expect(storage.getItem(key)).toBe(after);
  });
});
