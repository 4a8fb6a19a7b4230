import { describe, expect, it } from "vitest";
import { textsAtOwnWidth } from "./batchTexts";

describe("texts of one batch answer", () => {
  it.each([
    ["only ASCII", ["<p>a</p>", "", null, "plain"]],
    ["Latin-1 beside Arabic", ["caf\u00e9 \u00ff \u0080 \u0000 end", "\u0643\u062a\u0628", null, "ascii"]],
    ["emoji and a lone surrogate", ["a\ud83d\ude00b", "x\ud800y", "\udc00", "narrow \u00a0 text"]],
    ["a byte-order mark", ["\ufeffstart", "\u00efnot a mark", "<p>x</p>"]],
    ["long narrow texts beside one wide", ["x".repeat(100_000), "\u00e9".repeat(50_000), "\u2014"]],
  ])("keeps every text as it was: %s", (_, texts) => {
    expect(textsAtOwnWidth(texts)).toEqual(texts);
  });
});
