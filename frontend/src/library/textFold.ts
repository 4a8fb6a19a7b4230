// Text compared the way a reader sees it: lower-cased, with Arabic diacritics and the tatweel left
// out, so "كَتَبَ" equals "كتب" and "Plan" equals "plan". Search and the custom words both use it.

// Arabic short vowels, shadda, sukun, dagger alif, Quranic marks and the tatweel.
const IGNORED_RANGES = "\u0610-\u061a\u0640\u064b-\u065f\u0670\u06d6-\u06dc\u06df-\u06e8\u06ea-\u06ed";
// The marks stand alone in the classes: each is matched by itself, never as part of a letter.
/* eslint-disable no-misleading-character-class */
const IGNORED = new RegExp(`[${IGNORED_RANGES}]`);
const IGNORED_ALL = new RegExp(`[${IGNORED_RANGES}]+`, "g");
/* eslint-enable no-misleading-character-class */

/** Whether a UTF-16 code unit is one the folded form leaves out. */
export const ignoredInFold = (code: number) =>
  code >= 0x0610 && code <= 0x06ed && IGNORED.test(String.fromCharCode(code));

/** The folded form of a text. */
export function fold(text: string): string {
  return text.replace(IGNORED_ALL, "").toLowerCase();
}
