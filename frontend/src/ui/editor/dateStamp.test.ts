import { describe, expect, it } from "vitest";
import { formatDate, formatTime } from "./dateStamp";

// Thursday 5 March 2026, 09:07 and 21:07 local time.
const morning = new Date(2026, 2, 5, 9, 7);
const evening = new Date(2026, 2, 5, 21, 7);

describe("date stamps", () => {
  it.each([
    ["yyyy/mm/dd - ddd", "en", "2026/03/05 - Thu"],
    ["d.m.yy", "en", "5.3.26"],
    ["dddd dd", "en", "Thursday 05"],
    ["yyyy-mm-dd", "ar-u-nu-latn", "2026-03-05"],
  ])("%s in %s gives %s", (pattern, locale, expected) => {
    expect(formatDate(morning, pattern, locale)).toBe(expected);
  });

  it("names the weekday in the interface language", () => {
    expect(formatDate(morning, "ddd", "ar-u-nu-latn")).toMatch(/[\u0600-\u06ff]/);
  });

  it.each([
    [morning, "12h", "9:07 AM"],
    [evening, "12h", "9:07 PM"],
    [new Date(2026, 2, 5, 0, 30), "12h", "12:30 AM"],
    [new Date(2026, 2, 5, 12, 0), "12h", "12:00 PM"],
    [morning, "24h", "09:07"],
    [evening, "24h", "21:07"],
  ] as const)("%s in %s is %s", (date, format, expected) => {
    expect(formatTime(date, format)).toBe(expected);
  });
});
