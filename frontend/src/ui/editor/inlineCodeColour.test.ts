import { describe, expect, it } from "vitest";
import { contrastRatio } from "../../shared/colourContrast";
import { INLINE_CODE_COLOURS, textOn } from "./inlineCodeColour";

describe("the text colour on an inline-code background", () => {
  it.each([
    ["#545092", "#ffffff"],
    ["#f1eee6", "#1d1c1a"],
    ["#fff", "#1d1c1a"],
    ["#000", "#ffffff"],
    ["#FFFF00", "#1d1c1a"],
  ])("%s takes %s", (background, text) => {
    expect(textOn(background)).toBe(text);
  });

  // WCAG's 4.5:1 for ordinary text, for every colour offered.
  it.each(INLINE_CODE_COLOURS)("%s reads at 4.5:1 or better", (background) => {
    expect(contrastRatio(background, textOn(background))).toBeGreaterThanOrEqual(4.5);
  });

  it.each([
    ["#ffffff", "#000000", 21],
    ["#777", "#777777", 1],
  ])("%s against %s is %d:1", (a, b, ratio) => {
    expect(contrastRatio(a, b)).toBeCloseTo(ratio, 5);
  });
});
