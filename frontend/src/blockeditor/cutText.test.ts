import { describe, expect, it } from "vitest";
import { cutText } from "./cutText";

const FAMILY = "👨\u200d👩\u200d👧\u200d👦"; // 11 units
const FLAG = "🇸🇦"; // two regional indicators, 4 units
const LONE_HALF = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

// Where every character of the text ends, segmented whole: the cuts a reader accepts.
const characterEnds = (text: string) => {
  const ends = [0];
  for (const { index, segment } of new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text))
    ends.push(index + segment.length);
  return ends;
};

describe("cutText", () => {
  it.each([
    ["a short text", "note", 100, "note"],
    ["a text of exactly the room", "a".repeat(100), 100, "a".repeat(100)],
    ["no room", "note", 0, ""],
    ["an emoji across the cut", `${"a".repeat(99)}😀 and more`, 100, "a".repeat(99)],
    ["an emoji that fits", `${"a".repeat(98)}😀 and more`, 100, `${"a".repeat(98)}😀`],
    ["a flag cut between its indicators", `${"a".repeat(97)}${FLAG}b`, 100, "a".repeat(97)],
    ["a run of flags", `${FLAG}🇪🇬🇯🇴`, 6, FLAG],
    ["a family sequence", `${"x".repeat(95)}${FAMILY} ok`, 100, "x".repeat(95)],
    ["a letter and its combining mark", `${"a".repeat(99)}e\u0301 café`, 100, "a".repeat(99)],
    ["Arabic letters with their marks", `${"ا".repeat(98)}بُ سلام`, 99, "ا".repeat(98)],
    ["Arabic without marks", "السلام عليكم ورحمة الله", 9, "السلام عل"],
    ["a label of 86 letters and an emoji", `${"b".repeat(86)}📌 pack the bags today`, 87, "b".repeat(86)],
    ["one character longer than the room", `a${"\u0301".repeat(10)}`, 5, `a${"\u0301".repeat(4)}`],
    ["an emoji first with room for half of it", "😀abc", 1, ""],
  ])("%s", (_name, text, most, cut) => {
    expect(cutText(text, most)).toBe(cut);
  });

  it("cuts at the last end of a character within the room, at every room, and leaves no lone half", () => {
    const text = `Tête-à-tête ${FLAG}${FLAG} ${FAMILY} ق\u0651ِ e\u0301😀${"🇪🇬".repeat(3)} naïve مُحَمَّد ✋🏽!`;
    const ends = characterEnds(text);
    for (let most = 0; most <= text.length + 1; most++) {
      const cut = cutText(text, most);
      expect(cut.length, `room ${most}`).toBe(Math.max(...ends.filter((e) => e <= most)));
      expect(text.startsWith(cut)).toBe(true);
      expect(LONE_HALF.test(cut), `room ${most}`).toBe(false);
    }
  });

  it("segments only near the cut of a long text, yet keeps flags paired from the start of their run", () => {
    const emoji = "😀".repeat(500_000);
    expect(cutText(emoji, 999_999)).toBe("😀".repeat(499_999));
    // 400 units of flags: the room of 201 units ends after the first half of the 51st flag.
    const flags = FLAG.repeat(100);
    expect(cutText(flags, 201)).toBe(FLAG.repeat(50));
    expect(cutText(`x${flags}`, 203)).toBe(`x${FLAG.repeat(50)}`);
  });
});
