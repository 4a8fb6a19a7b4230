import { beforeEach, describe, expect, it } from "vitest";
import { addSearchHistory, LOCAL_KEYS, readLocal } from "./localKeys";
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
    [LOCAL_KEYS.remindersCollapsedGroups, null, ["history"]],
    [LOCAL_KEYS.remindersCollapsedGroups, "[]", []],
    [LOCAL_KEYS.lastHeadingLevel, "7", 1],
    [LOCAL_KEYS.lastCustomTableSize, '{"cols":0,"rows":4}', { cols: 3, rows: 2 }],
    [LOCAL_KEYS.remindersTitleHistory, '["a"," ","a","b"]', ["a", "b"]],
    [LOCAL_KEYS.myPemroCollapsed, null, true],
    [LOCAL_KEYS.recolorAutoContrast, "yes", true],
    [LOCAL_KEYS.minimapVisible, "1", false],
  ] as const)("%s reads %j as %j", (spec, text, expected) => {
    if (text !== null) storage.setItem(spec.key, text);
    expect(readLocal(spec as never)).toEqual(expected);
  });

  it("keeps ten searches, newest first, without repeats in another case", () => {
    for (let i = 0; i < 12; i++) addSearchHistory("find-replace-find", `term ${i}`);
    expect(addSearchHistory("find-replace-find", "TERM 11")).toEqual([
      "TERM 11",
      ...Array.from({ length: 9 }, (_, i) => `term ${10 - i}`),
    ]);
  });
});
