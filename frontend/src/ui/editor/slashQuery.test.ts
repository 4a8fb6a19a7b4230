import { describe, expect, it } from "vitest";
import type { MenuItem } from "../../shared/overlays";
import { slashEntries, slashOpening, slashQuery } from "./slashQuery";

describe("the / menu's reading of the line", () => {
  it.each([
    ["/", 0],
    ["buy milk /", 9],
    ["tab\t/", 4],
    // Inside a word or an address the "/" is text.
    ["and/", null],
    ["http://", null],
    ["/ /x", null],
    ["", null],
    [null, null],
  ])("%j opens at %j", (before, at) => {
    expect(slashOpening(before)).toBe(at);
  });

  it.each([
    ["/", 0, ""],
    ["/tab", 0, "tab"],
    ["note /head 2", 5, "head 2"],
    // The "/" deleted, the caret moved before it, the line moved on: the menu no longer applies.
    ["", 0, null],
    ["x", 0, null],
    ["/ tab", 0, null],
    ["/two  spaces", 0, null],
    [`/${"a".repeat(33)}`, 0, null],
    [null, 0, null],
  ])("%j after a / at %d is the query %j", (before, at, query) => {
    expect(slashQuery(before, at)).toBe(query);
  });
});

describe("the / menu's entries", () => {
  const item = (label: string): MenuItem => ({ label, action: () => undefined });
  const separator: MenuItem = { separator: true, label: "" };
  const items = [
    separator,
    item("Insert image"),
    item("Table"),
    separator,
    separator,
    item("Tasks"),
    item("Heading 1"),
    item("Sub-table"),
    { ...item("Disabled table"), disabled: true },
    separator,
  ];
  const labels = (list: MenuItem[]) => list.map((i) => (i.separator ? "—" : i.label));

  it.each([
    ["", ["Insert image", "Table", "—", "Tasks", "Heading 1", "Sub-table", "Disabled table"]],
    ["TAB", ["Table", "Sub-table"]],
    ["ta", ["Table", "Tasks", "Sub-table"]],
    ["head 1", ["Heading 1"]],
    ["image", ["Insert image"]],
    ["zzz", []],
  ])("%j shows %j", (query, shown) => {
    expect(labels(slashEntries(items, query))).toEqual(shown);
  });

  it("finds Arabic names whatever their vowel marks", () => {
    expect(labels(slashEntries([item("جدول"), item("مهام")], "جَدول"))).toEqual(["جدول"]);
  });
});
