import { describe, expect, it } from "vitest";
import { pdfNote, type PdfTextPiece } from "./pdfText";

// A line of pieces on one baseline, as a PDF library gives them (words often come apart).
const line = (y: number, ...parts: string[]): PdfTextPiece[] =>
  parts.map((str, i) => ({ str, x: 72 + i * 40, y, height: 12, hasEOL: i === parts.length - 1 }));

describe("a PDF's text as a note", () => {
  it("joins wrapped lines into paragraphs and starts a new one after a wider gap", () => {
    const page = [
      ...line(700, "Trip ", "plan"),
      ...line(640, "We leave on ", "Monday and travel by ", "train to the coast, where the"),
      ...line(626, "hotel is <booked> & paid."),
      ...line(590, "Pack light-"),
      ...line(576, "weight clothes."),
    ];
    expect(pdfNote("Trip plan.pdf", [page])).toEqual({
      title: "Trip plan",
      content:
        "<p>Trip plan</p><p>We leave on Monday and travel by train to the coast, where the hotel is &lt;booked&gt; &amp; paid.</p>" +
        "<p>Pack lightweight clothes.</p>",
    });
  });

  it("keeps pages apart and pieces on one baseline together without an explicit break", () => {
    const first = [
      { str: "Page", x: 72, y: 700, height: 12 },
      { str: " one", x: 100, y: 700.4, height: 12 },
    ];
    const second = line(700, "Page two");
    expect(pdfNote("a.b.pdf", [first, second])?.content).toBe("<p>Page one</p><p>Page two</p>");
  });

  it("gives no note for a PDF without text", () => {
    expect(pdfNote("scan.pdf", [[], [{ str: "  ", x: 0, y: 0, height: 10, hasEOL: true }]])).toBeNull();
  });
});
