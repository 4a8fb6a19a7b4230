// The status bar's word count of a note's HTML: the runs of characters other than white space,
// tags (`<` to the next `>`) and character references (`&name;`) counting as white space. Read in
// one pass, without copies of the text; a long note's count waits for the typing to stop.
import { useEffect, useMemo, useRef, useState } from "react";

const LT = 0x3c;
const AMP = 0x26;
const SEMICOLON = 0x3b;

// White space as a regular expression's \s and String.prototype.trim take it.
function isSpace(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

// Letters, digits and "#": what a character reference's name is made of.
function inReference(c: number): boolean {
  return (c >= 0x30 && c <= 0x39) || c === 0x23 || ((c | 0x20) >= 0x61 && (c | 0x20) <= 0x7a);
}

/** The end (past its ";") of the character reference starting at `i`, or -1 when none does. */
function referenceEnd(text: string, i: number): number {
  let j = i + 1;
  while (j < text.length && inReference(text.charCodeAt(j))) j++;
  return j > i + 1 && text.charCodeAt(j) === SEMICOLON ? j + 1 : -1;
}

export function wordCount(html: string): number {
  let words = 0;
  let inWord = false;
  // Once a "<" has no ">" after it, no later one has either.
  let tagsEnd = false;
  for (let i = 0; i < html.length; i++) {
    const c = html.charCodeAt(i);
    let skipTo = -1;
    if (c === LT && !tagsEnd) {
      const close = html.indexOf(">", i + 1);
      if (close < 0) tagsEnd = true;
      else skipTo = close + 1;
    } else if (c === AMP) {
      skipTo = referenceEnd(html, i);
    }
    if (skipTo >= 0) {
      inWord = false;
      i = skipTo - 1;
    } else if (isSpace(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      words++;
    }
  }
  return words;
}

// Texts longer than this are counted once they have stayed the same for LONG_TEXT_WAIT_MS: a pass
// over a note of many megabytes after every pause in typing would hold up the keys.
const LONG_TEXT_CHARS = 1_000_000;
const LONG_TEXT_WAIT_MS = 2_000;

/** The word count of `html`, counted when it changes; a long text's count comes once the text stays put. */
export function useWordCount(html: string): number {
  const long = html.length > LONG_TEXT_CHARS;
  const short = useMemo(() => (long ? null : wordCount(html)), [html, long]);
  const [counted, setCounted] = useState<number | null>(null);
  const shown = useRef(false);
  shown.current = counted !== null;
  useEffect(() => {
    if (!long) return;
    // The first count of a note just shown comes at once.
    const timer = setTimeout(() => setCounted(wordCount(html)), shown.current ? LONG_TEXT_WAIT_MS : 0);
    return () => clearTimeout(timer);
  }, [html, long]);
  return short ?? counted ?? 0;
}
