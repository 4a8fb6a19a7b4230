// An imported HTML table made into a note table: a grid of cells, each cell's content converted as
// any other imported content and laid out as cell lines (text lines joined by line breaks, lists,
// headings, code and pictures of their own). A cell spanning rows or columns keeps its content in
// its first grid place and leaves the others empty. A grid larger than a note table can hold is
// kept as one line of tab-separated cell texts per row instead. A cell keeps its shading and the
// alignment of its text as the cell's own settings.
import { afterWork, frameOf, type Work } from "./importWalk";
import { normaliseColour } from "./storedNotes";
import { withCellLook } from "./tableEdit";

/** The most cells a note table holds. */
const MAX_TABLE_CELLS = 1 << 16;

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const flatText = (n: Node) => (n.textContent ?? "").replace(/\s+/g, " ").trim();
// What takes a line of its own in a cell, or ends a line there.
const LINE_ELEMENTS = "img, ul, ol, pre, h1, h2, h3, h4, h5, h6, br, span[data-pemro-tags], div[data-pemro-video-id]";
const isCell = (el: Element) => el.tagName === "TD" || el.tagName === "TH";

type ConvertCell = (cell: Element, depth: number) => Work;

function rowsOf(table: Element): Element[] {
  return Array.from(table.querySelectorAll("tr")).filter((tr) => tr.closest("table") === table);
}

function span(el: Element, name: string, limit: number): number {
  const n = Number(el.getAttribute(name));
  return Number.isInteger(n) && n > 1 ? Math.min(n, limit) : 1;
}

/** Places every cell in the grid; cells under a span stay empty (null). */
function layout(rows: Element[]): { grid: (Element | null)[][]; cols: number } {
  const grid: (Element | null | undefined)[][] = rows.map(() => []);
  for (let r = 0; r < rows.length; r++) {
    let c = 0;
    for (const cell of Array.from(rows[r].children).filter(isCell)) {
      while (grid[r][c] !== undefined) c++;
      const down = span(cell, "rowspan", rows.length - r);
      const across = span(cell, "colspan", MAX_TABLE_CELLS);
      for (let dr = 0; dr < down; dr++)
        for (let dc = 0; dc < across; dc++) grid[r + dr][c + dc] = dr === 0 && dc === 0 ? cell : null;
      c += across;
    }
  }
  const cols = Math.max(1, ...grid.map((row) => row.length));
  return { grid: grid.map((row) => Array.from({ length: cols }, (_, c) => row[c] ?? null)), cols };
}

function flattened(rows: Element[]): string {
  let out = "";
  for (const tr of rows) {
    const cells = Array.from(tr.children).filter(isCell).map(flatText);
    if (cells.some((c) => c)) out += `<p>${escapeHtml(cells.join("\t"))}</p>`;
  }
  return out;
}

const nodeHtml = (n: Node) =>
  n.nodeType === 3 ? escapeHtml(n.nodeValue ?? "") : n.nodeType === 1 ? (n as Element).outerHTML : "";

/**
 * The paragraphs of converted blocks that hold nothing but paragraphs of text (pictures take lines
 * of their own), as their content and tags; null for any other blocks.
 */
function textParagraphs(blocks: string): { html: string; tags: string | null }[] | null {
  const paragraph = /<p(?: data-pemro-tags="([^"]*)")?>([\s\S]*?)<\/p>/y;
  const found: { html: string; tags: string | null }[] = [];
  while (paragraph.lastIndex < blocks.length) {
    const m = paragraph.exec(blocks);
    if (!m || /<(?:p|img)[\s/>]/i.test(m[2])) return null;
    found.push({ html: m[2], tags: m[1] ?? null });
  }
  return found;
}

/** Converted blocks laid out as the content of one table cell. */
function cellContent(blocks: string, doc: Document): string {
  let out = "";
  let lines = 0;
  const textLine = (html: string, tags: string | null) => {
    const content = tags ? `<span data-pemro-tags="${tags}">${html || "<br>"}</span>` : html;
    out += (lines ? "<br>" : "") + content;
    lines++;
  };
  const ownLine = (html: string) => {
    out += html;
    lines++;
  };
  // Nodes already laid out as cell lines: runs of inline content ended by line breaks, and lines of their own.
  const readLines = (nodes: Node[]) => {
    let run = "";
    const flush = () => {
      if (run.trim()) textLine(run.trim(), null);
      run = "";
    };
    for (const node of nodes) {
      const el = node.nodeType === 1 ? (node as Element) : null;
      if (el?.tagName === "BR") flush();
      else if (el?.tagName === "SPAN" && el.hasAttribute("data-pemro-tags")) {
        flush();
        textLine(el.innerHTML, el.getAttribute("data-pemro-tags"));
      } else if (el?.matches(LINE_ELEMENTS)) {
        flush();
        ownLine(el.outerHTML);
      } else run += nodeHtml(node);
    }
    flush();
  };
  const read = (nodes: Node[]) => {
    for (const node of nodes) {
      if (node.nodeType !== 1) continue;
      const el = node as Element;
      const tag = el.tagName;
      if (tag === "P") {
        // Pictures take lines of their own; the text around them stays in text lines.
        let run = "";
        const flush = () => {
          if (run.replace(/<br>/g, "").trim()) textLine(run, el.getAttribute("data-pemro-tags"));
          run = "";
        };
        for (const child of Array.from(el.childNodes)) {
          if (child.nodeType === 1 && (child as Element).tagName === "IMG") {
            flush();
            ownLine((child as Element).outerHTML);
          } else run += nodeHtml(child);
        }
        flush();
      } else if (tag === "BLOCKQUOTE") {
        read(Array.from(el.childNodes));
      } else if (tag === "TABLE") {
        // A note table holds no table: the inner table's cells, already laid out as cell lines,
        // give their lines in order; a row of cells holding one line of text each stays one line
        // of their texts joined by tabs.
        for (const tr of rowsOf(el)) {
          const cells = Array.from(tr.children).filter(isCell);
          if (cells.every((c) => !c.querySelector(LINE_ELEMENTS))) {
            const texts = cells.map((c) => (flatText(c) ? c.innerHTML.trim() : ""));
            if (texts.some((t) => t)) textLine(texts.join("\t"), null);
          } else for (const cell of cells) readLines(Array.from(cell.childNodes));
        }
      } else if (tag !== "HR") {
        ownLine(el.outerHTML);
      }
    }
  };
  // Most cells are paragraphs of text, laid out from the text itself: reading each cell back
  // through the parser took most of a table's clean-up.
  const paragraphs = textParagraphs(blocks);
  if (paragraphs) {
    for (const p of paragraphs) if (p.html.replace(/<br>/g, "").trim()) textLine(p.html, p.tags);
  } else {
    const holder = doc.createElement("template");
    holder.innerHTML = blocks;
    read(Array.from(holder.content.childNodes));
  }
  return lines ? out : "<br>";
}

function styleValue(el: Element, name: string): string | null {
  for (const part of (el.getAttribute("style") ?? "").toLowerCase().split(";")) {
    const at = part.indexOf(":");
    if (at > 0 && part.slice(0, at).trim() === name) return part.slice(at + 1).trim();
  }
  return null;
}

const ALIGNMENTS: Record<string, number> = { left: 1, center: 2, right: 3, justify: 4 };

function alignmentOf(el: Element): number {
  return ALIGNMENTS[styleValue(el, "text-align") ?? (el.getAttribute("align") ?? "").toLowerCase()] ?? 0;
}

const TEXT_BLOCKS = "p, li, h1, h2, h3, h4, h5, h6";

// A line's alignment: its own, else that of the span holding its text (a tagged line is a list item
// whose text, beside its tag's icon, is such a span).
function lineAlignmentOf(block: Element): number {
  const own = alignmentOf(block);
  if (own) return own;
  for (let child = block.firstElementChild; child; child = child.nextElementSibling)
    if (child.tagName === "SPAN" && alignmentOf(child)) return alignmentOf(child);
  return 0;
}

/**
 * A cell's look as the page drew it: the cell's own shading, and the alignment the cell sets or
 * that all of its paragraphs with text share (a page aligns paragraphs, a note aligns whole cells).
 */
function cellAttr(cell: Element): string {
  const background = styleValue(cell, "background-color") ?? styleValue(cell, "background");
  const shading = background ? normaliseColour(background) : null;
  let align = alignmentOf(cell);
  if (!align) {
    const blocks = Array.from(cell.querySelectorAll(TEXT_BLOCKS)).filter(
      (b) => b.closest("td, th") === cell && flatText(b) !== "",
    );
    const shared = new Set(blocks.map(lineAlignmentOf));
    if (shared.size === 1) align = [...shared][0];
  }
  return withCellLook("", { align, shading });
}

export function convertTable(table: Element, depth: number, convertCell: ConvertCell): Work {
  const rows = rowsOf(table);
  if (rows.length === 0) return "";
  const { grid, cols } = layout(rows);
  if (rows.length * cols > MAX_TABLE_CELLS) return flattened(rows);
  const firstCells = Array.from(rows[0].children).filter(isCell);
  const head =
    rows[0].parentElement?.tagName === "THEAD" ||
    (firstCells.length > 0 && firstCells.every((c) => c.tagName === "TH"));
  const doc = table.ownerDocument;
  // The cells row by row, each laid out as soon as it is converted.
  const cells = grid.flat();
  const attrs: string[] = [];
  let at = 0;
  return frameOf(
    () => {
      if (at >= cells.length) return null;
      const cell = cells[at++];
      attrs.push(cell ? cellAttr(cell) : "");
      return cell ? afterWork(convertCell(cell, depth + 3), (blocks) => cellContent(blocks, doc)) : "<br>";
    },
    (contents) => {
      const row = (r: number, cellTag: string) => {
        let html = "<tr>";
        for (let c = 0; c < cols; c++) {
          const attr = attrs[r * cols + c];
          html += `<${cellTag}${cellTag === "th" ? ' scope="col"' : ""}${attr ? ` data-cell-attr="${attr}"` : ""}>`;
          html += `${contents[r * cols + c]}</${cellTag}>`;
        }
        return `${html}</tr>`;
      };
      let out = head ? `<table data-table-attr="header=1"><thead>${row(0, "th")}</thead>` : "<table>";
      out += "<tbody>";
      for (let r = head ? 1 : 0; r < grid.length; r++) out += row(r, "td");
      return `${out}</tbody></table>`;
    },
  );
}
