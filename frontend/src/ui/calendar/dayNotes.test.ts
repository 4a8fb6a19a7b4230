import { describe, expect, it } from "vitest";
import { sortDayNotes } from "./dayNotes";

const notes = [
  { id: "a", title: "note 10", createdAt: 3, updatedAt: 5 },
  { id: "b", title: "Note 9", createdAt: 1, updatedAt: 9 },
  { id: "c", title: "apple", createdAt: 2, updatedAt: 1 },
];

describe("the calendar's notes of a day", () => {
  it.each([
    ["title", "asc", ["c", "b", "a"]],
    ["title", "desc", ["a", "b", "c"]],
    ["created", "asc", ["b", "c", "a"]],
    ["updated", "desc", ["b", "a", "c"]],
  ] as const)("by %s %s", (by, dir, ids) => {
    expect(sortDayNotes(notes, { by, dir }, "en").map((n) => n.id)).toEqual(ids);
  });
});
