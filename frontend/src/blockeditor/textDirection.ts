// The direction a text reads in, from its first letter of a strong direction (as dir="auto" does):
// Hebrew, Arabic, Syriac, Thaana and their presentation forms read right to left, other letters
// left to right; digits and punctuation decide nothing.
const RTL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;
const LETTER = /\p{L}/u;

export function textDirection(texts: Iterable<string>): "ltr" | "rtl" | null {
  for (const text of texts) {
    for (const char of text) {
      if (RTL.test(char)) return "rtl";
      if (LETTER.test(char)) return "ltr";
    }
  }
  return null;
}
