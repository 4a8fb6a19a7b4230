import { describe, expect, it } from "vitest";
import { textDirection } from "./textDirection";

describe("text direction", () => {
  it.each([
    [["Day", "اليوم"], "ltr"],
    [["", "12:30 -", "اليوم", "Day"], "rtl"],
    [["שלום"], "rtl"],
    [["ﻻ"], "rtl"],
    [["Ürün"], "ltr"],
    [["日本"], "ltr"],
    [["4500 €", "— 12"], null],
    [[], null],
  ] as const)("%j reads %s", (texts, direction) => {
    expect(textDirection(texts)).toBe(direction);
  });
});
