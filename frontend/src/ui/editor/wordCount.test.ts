import { describe, expect, it } from "vitest";
import { wordCount } from "./wordCount";

// The count as the status bar has always defined it, copying the text three times over.
function countByCopies(html: string): number {
  const text = html
    .replace(/<[^>]*>/g, " ")
    .replace(/&[a-z#0-9]+;/gi, " ")
    .trim();
  return text ? text.split(/\s+/).length : 0;
}

describe("the status bar's word count", () => {
  it.each([
    ["an empty note", "<p></p>", 0],
    ["words in a paragraph", "<p>one two  three</p>", 3],
    ["blocks, which part words", "<p>one</p><p>two</p><h1>x</h1>", 3],
    ["a reference, which parts words", "fish&amp;chips a&nbsp;b &#39;q&#39;", 5],
    ["an ampersand that starts no reference", "AT&T and & so&;on", 4],
    ["a tag that runs across words", "x < y and y > z", 2],
    ["a < that no > closes", "a <b c<d", 3],
    ["white space beyond ASCII", "no\u00a0break\u3000here\u2028and\ufeffthere", 5],
    ["a tag holding a reference and a >", '<a href="?a=1&amp;b">link</a>', 1],
  ])("counts %s", (_name, html, words) => {
    expect(wordCount(html)).toBe(words);
    expect(countByCopies(html)).toBe(words);
  });

  it("counts as the copying count does in texts made of every kind of piece", () => {
    const pieces = [
      "<",
      ">",
      "&",
      ";",
      "#",
      "amp",
      "x1",
      " ",
      "\u00a0",
      "\n",
      "<p>",
      "</p>",
      "&lt;",
      "é",
      "😀",
      "\u200b",
    ];
    let seed = 11;
    const next = (n: number) => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 8) % n;
    for (let run = 0; run < 2000; run++) {
      const html = Array.from({ length: next(30) }, () => pieces[next(pieces.length)]).join("");
      expect(wordCount(html), JSON.stringify(html)).toBe(countByCopies(html));
    }
  });
});
