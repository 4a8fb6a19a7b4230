// A PDF's text made into a note in the page: the text pieces of each page are put back into lines
// by their position, lines close together are joined into paragraphs, and each paragraph becomes
// a note paragraph. Pictures and layout are not carried over.
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import type { ImportItem } from "../../library/importPlacement";

// One text piece as the PDF library gives it: its text, its baseline (x, y in page units, y
// growing upwards), its height, and whether a line break follows it.
export interface PdfTextPiece {
  str: string;
  x: number;
  y: number;
  height: number;
  hasEOL?: boolean;
}

export const NO_PDF_TEXT = "This PDF holds no text to import. It may be made of scanned pictures.";

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const baseName = (name: string) => (name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name);

interface Line {
  text: string;
  y: number;
  height: number;
}

// Pieces on one baseline (within a third of their height) form a line; an explicit break ends it.
function linesOf(pieces: PdfTextPiece[]): Line[] {
  const lines: Line[] = [];
  let current: Line | null = null;
  let lastEnd = true;
  for (const piece of pieces) {
    const sameLine = current !== null && !lastEnd && Math.abs(piece.y - current.y) <= Math.max(1, current.height / 3);
    if (!sameLine) {
      if (current) lines.push(current);
      current = { text: "", y: piece.y, height: piece.height };
    }
    current!.text += piece.str;
    current!.height = Math.max(current!.height, piece.height);
    lastEnd = piece.hasEOL === true;
  }
  if (current) lines.push(current);
  return lines.map((l) => ({ ...l, text: l.text.replace(/\s+/g, " ").trim() })).filter((l) => l.text !== "");
}

// A gap of more than one and a half line heights between two lines starts a new paragraph; so
// does a line that does not continue downwards (a new column or text box).
function paragraphsOf(lines: Line[]): string[] {
  const paragraphs: string[] = [];
  let words: string[] = [];
  let previous: Line | null = null;
  for (const line of lines) {
    const gap = previous ? previous.y - line.y : 0;
    if (previous && (gap <= 0 || gap > 1.5 * Math.max(previous.height, line.height, 1))) {
      paragraphs.push(words.join(" "));
      words = [];
    }
    // A word split by a hyphen at the end of a line is joined again.
    if (words.length && /[A-Za-z]-$/.test(words[words.length - 1]) && /^[a-z]/.test(line.text)) {
      words[words.length - 1] = words[words.length - 1].slice(0, -1) + line.text;
    } else {
      words.push(line.text);
    }
    previous = line;
  }
  if (words.length) paragraphs.push(words.join(" "));
  return paragraphs;
}

// The note made from the pieces of every page; null when the PDF has no text at all.
export function pdfNote(fileName: string, pages: PdfTextPiece[][]): ImportItem | null {
  const paragraphs = pages.flatMap((pieces) => paragraphsOf(linesOf(pieces)));
  if (paragraphs.length === 0) return null;
  return { title: baseName(fileName), content: paragraphs.map((p) => `<p>${escapeHtml(p)}</p>`).join("") };
}

// The text pieces of every page, read with pdfjs-dist. Its worker is a file of the page's own
// assets, which the content policy admits.
export async function readPdfPieces(bytes: Uint8Array): Promise<PdfTextPiece[][]> {
  const pdfjs = await import("pdfjs-dist");
  pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;
  const document = await pdfjs.getDocument({ data: bytes, isEvalSupported: false }).promise;
  try {
    const pages: PdfTextPiece[][] = [];
    for (let number = 1; number <= document.numPages; number++) {
      const page = await document.getPage(number);
      // Read through the stream's reader: the web view's streams cannot be walked with for-await,
      // which getTextContent relies on.
      const reader = page.streamTextContent().getReader();
      const pieces: PdfTextPiece[] = [];
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        for (const item of (value as { items: Array<Record<string, unknown>> }).items) {
          if (typeof item.str !== "string") continue;
          const transform = item.transform as number[];
          pieces.push({
            str: item.str,
            x: transform[4],
            y: transform[5],
            height: Number(item.height) || 0,
            hasEOL: item.hasEOL === true,
          });
        }
      }
      pages.push(pieces);
      page.cleanup();
    }
    return pages;
  } finally {
    await document.destroy();
  }
}
