import { describe, expect, it } from "vitest";
import { ar } from "./ar";
import { en } from "./en";
import { editorTextKey } from "./blockFormTexts.en";
import { fillPlaceholders, translate } from "./index";
import { ENGLISH_TEXTS } from "../blockeditor/editorTexts";

describe("interface strings", () => {
  it("has every English key in Arabic, with the same placeholders", () => {
    const placeholders = (value: unknown) => [...new Set(JSON.stringify(value).match(/\{\{\w+\}\}/g) ?? [])].sort();
    for (const key of Object.keys(en) as Array<keyof typeof en>) {
      expect(ar[key], key).toBeDefined();
      expect(
        placeholders(ar[key]).filter((p) => p !== "{{count}}"),
        key,
      ).toEqual(placeholders(en[key]).filter((p) => p !== "{{count}}"));
    }
  });

  // A path in a right-to-left sentence is kept as one left-to-right run: "/tmp/a.md" and not "tmp/a.md/".
  it("isolates the file paths of the Arabic texts", () => {
    const withPath = Object.entries(en).filter(([, text]) => /\{\{(path|folder|file)\}\}/.test(JSON.stringify(text)));
    expect(withPath.length).toBeGreaterThan(0);
    for (const [key] of withPath)
      for (const name of JSON.stringify(ar[key as keyof typeof ar]).match(/\{\{(path|folder|file)\}\}/g) ?? [])
        expect(ar[key as keyof typeof ar], key).toContain(`\u2068${name}\u2069`);
  });

  it("gives the editor the same English texts as its own fallback", () => {
    for (const [name, text] of Object.entries(ENGLISH_TEXTS))
      expect(translate("en", editorTextKey(name as keyof typeof ENGLISH_TEXTS)), name).toBe(text);
  });

  it.each([
    ["en", 1, "1 note"],
    ["en", 5, "5 notes"],
    ["ar", 0, "لا ملاحظات"],
    ["ar", 2, "ملاحظتان"],
    ["ar", 3, "3 ملاحظات"],
    ["ar", 11, "11 ملاحظة"],
    ["ar", 100, "100 ملاحظة"],
  ] as const)("%s plural of %d notes", (language, count, text) => {
    expect(translate(language, "noteCount", { count })).toBe(text);
  });

  it.each([
    ["en", "missingTitle", 1, "A note is missing"],
    ["en", "missingTitle", 4, "4 notes are missing"],
    ["ar", "missingTitle", 1, "ملاحظة مفقودة"],
    ["ar", "missingTitle", 2, "2 ملاحظة مفقودة"],
    ["en", "importsConfirm", 1, "Import 1 note"],
    ["en", "importsConfirm", 12, "Import 12 notes"],
    ["ar", "importsConfirm", 1, "استيراد ملاحظة واحدة"],
    ["ar", "importsConfirm", 2, "استيراد ملاحظتين"],
    ["ar", "importsConfirm", 3, "استيراد 3 ملاحظات"],
    ["ar", "importsConfirm", 11, "استيراد 11 ملاحظة"],
    ["en", "importsConflicts", 1, "1 title is empty or already used in its section."],
    ["en", "importsDoneUnreadable", 1, "1 file could not be read."],
    ["en", "importsDoneSkipped", 2, "Skipped 2 files."],
  ] as const)("%s %s of %d", (language, key, count, text) => {
    expect(translate(language, key, { count })).toBe(text);
  });

  it.each([
    ["“{{title}}” hasn’t finished", { title: "A" }, "“A” hasn’t finished"],
    ["{{count}} notes and {{count}}", { count: 3 }, "3 notes and 3"],
    ["keeps {{unknown}} visible", { other: 1 }, "keeps {{unknown}} visible"],
    ["a $& b {{x}}", { x: "$1" }, "a $& b $1"],
  ])("fills %s", (text, params, expected) => {
    expect(fillPlaceholders(text, params)).toBe(expected);
  });

  it("fills placeholders and leaves unknown ones visible", () => {
    expect(translate("en", "historyTitle", { title: "Plan" })).toBe("Versions of “Plan”");
    expect(translate("en", "historyTitle")).toBe("Versions of “{{title}}”");
  });
});
