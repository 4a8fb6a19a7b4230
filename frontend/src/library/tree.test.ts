import { describe, expect, it } from "vitest";
import type { Notebook, Section } from "../store/types";
import { sectionWithDescendants } from "./tree";

const section = (id: string, parent?: string): Section => ({
  id,
  name: id,
  notes: [],
  ...(parent ? { parentFolderId: parent } : {}),
});
const notebook = (sections: Section[]): Notebook => ({
  id: "nb",
  name: "Work",
  createdAt: 0,
  updatedAt: 0,
  folders: sections,
});

describe("sectionWithDescendants", () => {
  it.each([
    ["in tree order", [section("a"), section("b", "a"), section("c", "b"), section("x")], ["a", "b", "c"]],
    // A grandchild listed before its parent (a section moved under another later) is still found.
    [
      "with a grandchild before its parent",
      [section("c", "b"), section("x"), section("a"), section("b", "a")],
      ["a", "b", "c"],
    ],
    [
      "with siblings",
      [section("a"), section("b2", "a"), section("b1", "a"), section("c", "b1")],
      ["a", "b2", "b1", "c"],
    ],
    // A damaged library where parents loop back ends instead of recursing for ever.
    ["with a parent loop", [section("a", "c"), section("b", "a"), section("c", "b")], ["a", "b", "c"]],
    ["of a missing section", [section("a")], []],
  ])("finds a section and its descendants %s", (_, sections, expected) => {
    const start = expected[0] ?? "missing";
    expect(sectionWithDescendants(notebook(sections), start).map((s) => s.id)).toEqual(expected);
  });
});
