import { describe, expect, it } from "vitest";
import { ar } from "./ar";
import { en } from "./en";
import { translate } from "./index";
import { ENGLISH_TEXTS } from "../../blockeditor/editorTexts";

describe("interface strings", () => {
  it("has every English key in Arabic, with the same placeholders", () => {
    const placeholders = (value: unknown) => [...new Set(JSON.stringify(value).match(/\{\{\w+\}\}/g) ?? [])].sort();
    for (const key of Object.keys(en) as Array<keyof typeof en>) {
      expect(ar[key], key).toBeDefined();
      expect(placeholders(ar[key]).filter((p) => p !== "{{count}}"), key)
        .toEqual(placeholders(en[key]).filter((p) => p !== "{{count}}"));
    }
  });

  it("gives the editor the same English texts as its own fallback", () => {
    for (const [name, text] of Object.entries(ENGLISH_TEXTS)) expect(translate("en", `editor.${name}` as keyof typeof en), name).toBe(text);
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

  it("fills placeholders and leaves unknown ones visible", () => {
    expect(translate("en", "historyTitle", { title: "Plan" })).toBe("Versions of “Plan”");
    expect(translate("en", "historyTitle")).toBe("Versions of “{{title}}”");
  });
});
