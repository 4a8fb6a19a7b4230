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
    ["ar", "missingTitle", 2, "ملاحظتان مفقودتان"],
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

  // Arabic counts 0–1000 reach every category. "zero" may be left out: 0 then reads with the "other"
  // form ("0 ملاحظة", like "100 ملاحظة"), which is correct Arabic; every other category must be written.
  it("gives every plural text each form its language can ask for", () => {
    const categoriesOf = (language: string) => {
      const rules = new Intl.PluralRules(language);
      return [...new Set(Array.from({ length: 1001 }, (_, n) => rules.select(n)))];
    };
    const needed = { en: categoriesOf("en"), ar: categoriesOf("ar").filter((c) => c !== "zero") };
    expect(needed.ar).toEqual(expect.arrayContaining(["one", "two", "few", "many", "other"]));
    for (const [language, table] of [
      ["en", en],
      ["ar", ar],
    ] as const)
      for (const [key, entry] of Object.entries(table)) {
        if (typeof entry === "string")
          expect(entry, `${language} ${key} shows a count but is not plural`).not.toContain("{{count}}");
        else expect(Object.keys(entry).sort(), `${language} ${key}`).toEqual(expect.arrayContaining(needed[language]));
      }
  });

  it.each([
    ["noticeJournalRestoredText", 0, "أُعيد نص لم يصل إلى القرص في 0 ملاحظة."],
    ["noticeJournalRestoredText", 1, "أُعيد نص لم يصل إلى القرص في ملاحظة واحدة."],
    ["noticeJournalRestoredText", 2, "أُعيد نص لم يصل إلى القرص في ملاحظتين."],
    ["noticeJournalRestoredText", 3, "أُعيد نص لم يصل إلى القرص في 3 ملاحظات."],
    ["noticeJournalRestoredText", 11, "أُعيد نص لم يصل إلى القرص في 11 ملاحظة."],
    ["noticeJournalRestoredText", 100, "أُعيد نص لم يصل إلى القرص في 100 ملاحظة."],
    ["noticeJournalRestoredText", 400, "أُعيد نص لم يصل إلى القرص في 400 ملاحظة."],
    ["noticeLibraryRestoredNotes", 0, "ولم تُستعد أي ملاحظة."],
    ["noticeLibraryRestoredNotes", 2, "واستُعيدت ملاحظتان."],
    ["noticeLibraryRestoredNotes", 400, "واستُعيدت 400 ملاحظة."],
    ["remindersManyDue", 0, "حان موعد 0 تذكير"],
    ["remindersManyDue", 1, "حان موعد تذكير واحد"],
    ["remindersManyDue", 2, "حان موعد تذكيرين"],
    ["remindersManyDue", 3, "حان موعد 3 تذكيرات"],
    ["remindersManyDue", 11, "حان موعد 11 تذكيرًا"],
    ["remindersManyDue", 100, "حان موعد 100 تذكير"],
    ["remindersManyDue", 400, "حان موعد 400 تذكير"],
  ] as const)("Arabic %s of %d", (key, count, text) => {
    expect(translate("ar", key, { count })).toBe(text);
  });

  it.each([
    ["noticeJournalRestoredText", 1, "Text that hadn’t reached the disk was put back in 1 note."],
    ["noticeJournalRestoredText", 2, "Text that hadn’t reached the disk was put back in 2 notes."],
    [
      "noticeLibraryRestoredText",
      1,
      "Tovrin’s own storage was empty, so it rebuilt 1 notebook from library.json in your Tovrin folder.",
    ],
    ["remindersManyDue", 1, "1 reminder is due"],
    ["remindersManyDue", 2, "2 reminders are due"],
  ] as const)("English %s of %d", (key, count, text) => {
    expect(translate("en", key, { count })).toBe(text);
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
