// Texts that arrive together in one answer. The page's engine keeps a string at one byte a
// character only while every character fits in one byte, and every string parsed out of one answer
// takes the width of the whole answer: one Arabic or emoji note in a batch would leave every other
// text of it at two bytes a character for the rest of the run. A text that fits in one byte a
// character is made again from its UTF-8 form, which the decoder gives back at one byte a
// character; the others are left as they came.

// A UTF-16 code unit past one byte (surrogates included).
const WIDE = /[\u0100-\uffff]/;

export function textsAtOwnWidth(texts: (string | null)[]): (string | null)[] {
  const wide = texts.map((text) => text !== null && WIDE.test(text));
  if (!wide.includes(true)) return texts;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  return texts.map((text, i) =>
    text === null || text === "" || wide[i] ? text : decoder.decode(encoder.encode(text)),
  );
}
