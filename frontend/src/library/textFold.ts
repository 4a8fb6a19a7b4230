// Text compared the way a reader sees it: lower-cased, with Arabic diacritics and the tatweel left
// out, so "كَتَبَ" equals "كتب" and "Plan" equals "plan". The quick notes' filter and the custom
// words use it; the core folds alike for Find in all notes (src/note_search/text_fold.cpp).

// Arabic short vowels, shadda, sukun, dagger alif, Quranic marks and the tatweel.
const IGNORED_RANGES = "\u0610-\u061a\u0640\u064b-\u065f\u0670\u06d6-\u06dc\u06df-\u06e8\u06ea-\u06ed";
// The marks stand alone in the class: each is matched by itself, never as part of a letter.
// eslint-disable-next-line no-misleading-character-class
const IGNORED_ALL = new RegExp(`[${IGNORED_RANGES}]+`, "g");

/** The folded form of a text. */
export function fold(text: string): string {
  return text.replace(IGNORED_ALL, "").toLowerCase();
}
