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
      { id: "a", name: "  Week  ", category: " ", data: { v: 1, title: "Plan", tasks: [{ id: "x", title: "a\nb" }] } },
      { id: "b", name: "   " },
      { id: "x".repeat(65), name: "long id" },
      ...Array.from({ length: 250 }, (_, i) => ({ id: `t${i}`, name: `T${i}`, createdAt: i })),
    ];
    const kept = normaliseTaskTemplates(templates);
    expect(kept).toHaveLength(200);
    expect(kept[0]).toMatchObject({ id: "a", name: "Week", category: "personal", createdAt: 0 });
    // The tasks are normalised as a Tasks block reads them: a short id is drawn anew, a line break becomes a space.
    expect(kept[0].data.title).toBe("Plan");
    expect(kept[0].data.tasks).toHaveLength(1);
    expect(kept[0].data.tasks[0]).toMatchObject({ title: "a b", done: false, steps: [] });
    expect(kept[0].data.tasks[0].id).toMatch(/^[a-z0-9]{8}$/);
    expect(normaliseTaskTemplates([{ id: "n", name: "N", data: "not tasks" }])[0].data).toEqual({
      v: 1,
      title: "",
      tasks: [],
    });
  });
});
