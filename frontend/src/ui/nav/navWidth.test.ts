import { describe, expect, it } from "vitest";
import { navWidthAfterKey } from "./navWidth";

describe("the navigation column's edge from the keyboard", () => {
  it.each([
    // width, key, shift, right-to-left, expected
    [252, "ArrowRight", false, false, 268],
    [252, "ArrowLeft", false, false, 236],
    [252, "ArrowLeft", false, true, 268],
    [252, "ArrowRight", false, true, 236],
    [252, "ArrowRight", true, false, 316],
    [350, "ArrowRight", true, false, 360],
    [60, "ArrowLeft", false, false, 56],
    [200, "Home", false, false, 56],
    [200, "End", false, true, 360],
    [200, "ArrowUp", false, false, null],
    [200, "Enter", false, false, null],
  ])("%i with %s (shift %s, rtl %s) gives %j", (width, key, shift, rtl, expected) => {
    expect(navWidthAfterKey(width, key, shift, rtl)).toBe(expected);
  });
});
