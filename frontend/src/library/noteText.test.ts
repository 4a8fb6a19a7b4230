import { describe, expect, it } from "vitest";
import { noteText, previewText } from "./noteText";
import cases from "./fixtures/noteText.cases.json";

// Find reads these texts and the note list shows their start: both must read a note alike.
describe("a note's readable text", () => {
  // The core reads notes for Find in all notes from the same table (src/note_search/note_text.cpp).
  it.each(cases)("%j reads as %j", (html, text) => {
    expect(noteText(html)).toBe(text);
    expect(previewText(html, 1000)).toBe(text);
  });

  it.each([
    ["longer than asked: cut with an ellipsis", `<p>${"w".repeat(20)}</p>`, 10, `${"w".repeat(9)}…`],
    ["as long as asked: whole", `<p>${"w".repeat(10)}</p>`, 10, "w".repeat(10)],
    ["cut after the tags and entities are read", `<p>&amp;&amp;<b>&amp;</b></p><p>${"x".repeat(20)}</p>`, 6, "&&& x…"],
    // Read from the note's start: a long note's preview is the same as if read whole.
    [
      "of a long note, its start alone",
      `<p>${"word ".repeat(30)}</p>`.repeat(2_000) + "<p>&amp;</p>",
      140,
      `${"word ".repeat(27)}word…`,
    ],
    [
      "of a note whose first lines hold little text",
      `<p data-pemro-block-id="1"><br></p>`.repeat(400) + `<p>${"y".repeat(200)}</p>`,
      140,
      `${"y".repeat(139)}…`,
    ],
    ["with a style cut at the start's end", `<p>a</p><style>${"p{} ".repeat(600)}</style><p>b</p>`, 140, "a b"],
    // A printout's file stands in its note as a line after its pages: what the pages say comes first.
    [
      "of a printout, from the text after its file's line",
      '<p><img src="asset://a.png"></p><p>📎 Printed plan.xps, 1.2 MB — not imported</p><p>Notes on the plan</p>',
      140,
      "Notes on the plan",
    ],
    ["of a note in Arabic, past its file's line", "<p>📎 خطة.pdf — لم يُستورد</p><p>ملاحظات</p>", 140, "ملاحظات"],
    [
      "past a long note's file lines",
      "<p>📎 a.pdf — not imported</p>".repeat(300) + "<p>after the files</p>",
      140,
      "after the files",
    ],
    [
      "of a note holding only a file's line: that line",
      "<p>📎 plan.pdf, 2 KB — not imported</p>",
      140,
      "📎 plan.pdf, 2 KB — not imported",
    ],
    ["with a line that only mentions a file", "<p>📎 see the file below</p><p>b</p>", 140, "📎 see the file below b"],
  ])("a preview %s", (_name, html, max, text) => {
    expect(previewText(html, max)).toBe(text);
  });
});
