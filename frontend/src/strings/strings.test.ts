import { describe, expect, it } from "vitest";
import { ar } from "./ar";
import { en } from "./en";
import { fillTemplate, translate } from "./index";

describe("string tables", () => {
  it("give every English text an Arabic one with the same placeholders", () => {
    const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
    for (const key of Object.keys(en) as (keyof typeof en)[]) {
      expect(ar[key], key).toBeTruthy();
      expect(placeholders(ar[key]), key).toEqual(placeholders(en[key]));
    }
  });

  it.each([
    ["“{{title}}” hasn’t finished", { title: "A" }, "“A” hasn’t finished"],
    ["{{count}} notes and {{count}}", { count: 3 }, "3 notes and 3"],
    ["keeps {{unknown}} visible", { other: 1 }, "keeps {{unknown}} visible"],
    ["a $& b {{x}}", { x: "$1" }, "a $& b $1"],
  ])("fills %s", (text, params, expected) => {
    expect(fillTemplate(text, params)).toBe(expected);
  });

  it("translates by language", () => {
    expect(translate("en", "notice.journalRestored.text", { count: 2 })).toBe(
      "Text that hadn’t reached the disk was put back in 2 notes.",
    );
    expect(translate("ar", "common.cancel")).toBe("إلغاء");
  });
});
