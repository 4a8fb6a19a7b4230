import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";
import { mergeQuickNotes, QUICK_NOTES_KEY } from "./quickNotesStore";
import { mergeTags, normaliseCalendarSort, normaliseTaskTemplates } from "./smallStores";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("persisted small stores", () => {
  it("takes tags from the retired quick-note categories when the tags entry has none", () => {
    storage.setItem(
      QUICK_NOTES_KEY,
      JSON.stringify({ state: { categories: [{ id: "c1", name: "Work", color: "" }, { name: "no id" }] }, version: 1 }),
    );
    expect(mergeTags(undefined, 7)).toEqual([{ id: "c1", name: "Work", description: "", createdAt: 7, updatedAt: 7 }]);
    expect(
      mergeTags({ tags: [{ id: "t", name: "T", color: "#fff", createdAt: 1, updatedAt: 2 }, { name: "x" }] }, 7),
    ).toEqual([{ id: "t", name: "T", description: "", color: "#fff", createdAt: 1, updatedAt: 2 }]);
  });

  it("moves quick notes' category ids to tag ids and dates archived ones without a date", () => {
    const merged = mergeQuickNotes(
      {
        items: [
          { id: "a", categoryIds: ["c1"] },
          { id: "b", tagIds: ["t"], categoryIds: ["c2"] },
        ],
        archivedItems: [{ id: "x" }, { title: "no id" }],
        appearance: { placement: "side", backgroundOpacity: 3 },
        windowPreferences: { width: 5000, libraryWidth: 100 },
      },
      9,
    );
    expect(merged.items).toEqual([
      { id: "a", tagIds: ["c1"] },
      { id: "b", tagIds: ["t"] },
    ]);
    expect(merged.archivedItems).toEqual([{ id: "x", tagIds: [], archivedAt: 9 }]);
    expect(merged.appearance).toMatchObject({
      placement: "floating",
      calendarPlacement: "floating",
      backgroundOpacity: 15,
    });
    expect(merged.windowPreferences).toEqual({ width: 1500, height: 609, maximized: false, libraryWidth: 300 });
    expect([merged.isOpen, merged.contentsLoaded]).toEqual([false, false]);
  });

  it.each([
    [
      { by: "title", dir: "sideways" },
      { by: "title", dir: "asc" },
    ],
    [null, { by: "updated", dir: "asc" }],
  ])("normalises the calendar sort %j", (stored, expected) => {
    expect(normaliseCalendarSort(stored)).toEqual(expected);
  });

  it("keeps valid task templates, at most 200", () => {
    const templates = [
      { id: "a", name: "  Week  ", category: " ", data: [1] },
      { id: "b", name: "   " },
      { id: "x".repeat(65), name: "long id" },
      ...Array.from({ length: 250 }, (_, i) => ({ id: `t${i}`, name: `T${i}`, createdAt: i })),
    ];
    const kept = normaliseTaskTemplates(templates);
    expect(kept).toHaveLength(200);
    expect(kept[0]).toEqual({ id: "a", name: "Week", category: "personal", data: [1], createdAt: 0 });
  });
});
