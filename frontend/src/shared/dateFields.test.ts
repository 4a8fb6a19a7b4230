import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { dateFieldText, partAt, readDateField, readTimeField, stepDay, stepTime, timeFieldText } from "./dateFields";
import { showDate, showDay } from "./dates";

describe("typed dates", () => {
  it.each([
    ["en", "12/14/2026", "2026-12-14"],
    ["en", "1/2/26", "2026-01-02"],
    ["en", " 02-29-2028 ", "2028-02-29"],
    ["en", "2026-12-14", "2026-12-14"],
    // Digits typed with no separator: the language's order, else the stored one.
    ["en", "12162026", "2026-12-16"],
    ["en", "20261216", "2026-12-16"],
    ["ar", "16122026", "2026-12-16"],
    ["en", "13162026", null],
    ["en", "1216202", null],
    ["ar", "14/12/2026", "2026-12-14"],
    ["ar", "١٤/١٢/٢٠٢٦", "2026-12-14"],
    ["en", "", ""],
    // Days that do not exist, parts missing or left over, and words are no day at all.
    ["en", "02/29/2026", null],
    ["en", "13/01/2026", null],
    ["ar", "12/31/2026", null],
    ["en", "12/14", null],
    ["en", "12/14/2026/1", null],
    ["en", "12/14/202", null],
    ["en", "tomorrow", null],
    ["en", "0001-12-31x", null],
  ])("%s reads %j as %j", (language, text, day) => {
    expect(readDateField(text, language)).toBe(day);
  });

  it.each([
    ["en", "2026-03-05", "03/05/2026"],
    ["ar", "2026-03-05", "05/03/2026"],
    ["en", "", ""],
    ["en", "2026-02-30", ""],
  ])("%s shows %j as %j", (language, day, text) => {
    expect(dateFieldText(day, language)).toBe(text);
    if (text) expect(readDateField(text, language)).toBe(day);
  });

  const today = new Date(2026, 5, 10);
  it.each([
    // [language, day, caret part, by, result]
    ["en", "2026-12-31", 1, 1, "2027-01-01"],
    ["en", "2026-03-01", 1, -1, "2026-02-28"],
    ["en", "2026-01-31", 0, 1, "2026-02-28"],
    ["en", "2024-02-29", 2, 1, "2025-02-28"],
    ["ar", "2026-12-31", 0, 1, "2027-01-01"],
    ["ar", "2026-12-31", 1, 1, "2027-01-31"],
    ["en", "", 1, 1, "2026-06-10"],
  ])("%s steps %s in part %d by %d to %s", (language, day, part, by, result) => {
    expect(stepDay(day, part, by, language, today)).toBe(result);
  });

  it.each([
    ["12/14/2026", 0, 0],
    ["12/14/2026", 2, 0],
    ["12/14/2026", 3, 1],
    ["12/14/2026", 10, 2],
    ["3:05 PM", 6, 2],
  ])("caret in %j at %d stands in part %d", (text, caret, part) => {
    expect(partAt(text, caret)).toBe(part);
  });
});

describe("typed times", () => {
  it.each([
    ["en", "3:05 PM", "15:05"],
    ["en", "3:05 pm", "15:05"],
    ["en", "12:00 AM", "00:00"],
    ["en", "12:30 p", "12:30"],
    ["en", "15:05", "15:05"],
    ["en", "1430", "14:30"],
    ["en", "930", "09:30"],
    ["en", "7", "07:00"],
    ["ar", "3:05 م", "15:05"],
    ["ar", "٩:٤٥ ص", "09:45"],
    ["en", "", ""],
    ["en", "24:00", null],
    ["en", "13:00 PM", null],
    ["en", "9:5", null],
    ["en", "9:60", null],
    ["en", "noon", null],
  ])("%s reads %j as %j", (language, text, time) => {
    expect(readTimeField(text, language)).toBe(time);
  });

  it.each([
    [{ language: "en", timeFormat: "12h" as const }, "00:05", "12:05 AM"],
    [{ language: "en", timeFormat: "12h" as const }, "15:05", "3:05 PM"],
    [{ language: "en", timeFormat: "24h" as const }, "15:05", "15:05"],
    [{ language: "ar", timeFormat: "24h" as const }, "09:00", "09:00"],
  ])("%j shows %s as %j", (look, time, text) => {
    expect(timeFieldText(time, look)).toBe(text);
    expect(readTimeField(text, look.language)).toBe(time);
  });

  it("writes the Arabic day period in Arabic and reads it back", () => {
    const text = timeFieldText("15:05", { language: "ar", timeFormat: "12h" });
    expect(text).not.toMatch(/PM/);
    expect(readTimeField(text, "ar")).toBe("15:05");
  });

  it.each([
    ["23:30", 0, 1, "00:30"],
    ["00:00", 1, -1, "23:59"],
    ["09:15", 2, 1, "21:15"],
    ["21:15", 2, 1, "09:15"],
  ])("steps %s in part %d by %d to %s", (time, part, by, result) => {
    expect(stepTime(time, part, by, new Date(2026, 0, 1, 8, 40))).toBe(result);
  });

  it("starts an empty time at the next whole hour", () => {
    expect(stepTime("", 0, 1, new Date(2026, 0, 1, 23, 40))).toBe("00:00");
  });
});

describe("dates shown", () => {
  const at = new Date(2026, 11, 14, 15, 5);
  it.each([
    ["en", "date", "12h", "Dec 14, 2026"],
    ["en", "dateTime", "12h", "Dec 14, 2026, 3:05 PM"],
    ["en", "dateTime", "24h", "Dec 14, 2026, 15:05"],
    ["en", "time", "24h", "15:05"],
  ] as const)("%s %s on the %s clock", (language, style, timeFormat, text) => {
    expect(showDate(at, style, { language, timeFormat })).toBe(text);
  });

  it("writes Arabic dates in Arabic words with the interface's Western digits", () => {
    for (const style of ["date", "dateTime", "longDay", "monthYear"] as const) {
      const text = showDate(at, style, { language: "ar", timeFormat: "12h" });
      expect(text, style).toMatch(/[\u0600-\u06ff]/);
      expect(text, style).not.toMatch(/[\u0660-\u0669\u06f0-\u06f9]/);
    }
    expect(showDay("2026-12-14", "date", { language: "ar" })).toContain("2026");
  });

  it("leaves a day that is no day as written", () => {
    expect(showDay("someday", "date", { language: "en" })).toBe("someday");
    expect(showDate(Number.NaN, "date", { language: "en" })).toBe("");
  });

  // Every screen writes its dates through the one helper, so no screen picks a format of its own.
  it("is the only place the page formats a date", () => {
    const root = join(__dirname, "..");
    const files = (dir: string): string[] =>
      readdirSync(dir).flatMap((name) => {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) return files(path);
        return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
      });
    const own = new Set(["shared/dates.ts", "shared/dateFields.ts", "ui/editor/dateStamp.ts"]);
    const offenders = files(root)
      .map((path) => relative(root, path))
      .filter((path) => !own.has(path))
      .filter((path) =>
        /toLocale(Date|Time)?String\(|Intl\.DateTimeFormat/.test(readFileSync(join(root, path), "utf8")),
      );
    expect(offenders).toEqual([]);
  });
});
