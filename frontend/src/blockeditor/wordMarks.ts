// Word marks: every place a word (or pattern) occurs in the note is painted in the mark's colour,
// without changing the note. Painted as the page's own highlights over the blocks' text, so the
// note's file and its undo history never see them; painted anew after each change of the text.
import type { EditorView } from "prosemirror-view";

export interface WordMarkLook {
  find: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  useRegex: boolean;
  /** A colour #rgb or #rrggbb, or null for none. */
  color: string | null;
  /** The colour paints the text's background, or the text itself. */
  mode: "highlight" | "textColor";
  /** Formats drawn with the mark: "underline", "strike". */
  formats: string[];
}

// A pattern that matches at every place (an empty match) would paint nothing and loop; the number
// of places painted per block is bounded so a pattern like "." on a huge note stays cheap.
const MOST_PER_BLOCK = 2000;

const escapeRegex = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The pattern a mark looks for, or null when it can look for nothing (empty, or a broken pattern). */
export function markPattern(
  mark: Pick<WordMarkLook, "find" | "caseSensitive" | "wholeWord" | "useRegex">,
): RegExp | null {
  if (!mark.find) return null;
  let source = mark.useRegex ? mark.find : escapeRegex(mark.find);
  // Whole words by Unicode letters and digits, so Arabic words count as words too.
  if (mark.wholeWord) source = `(?<![\\p{L}\\p{N}_])(?:${source})(?![\\p{L}\\p{N}_])`;
  try {
    return new RegExp(source, `gu${mark.caseSensitive ? "" : "i"}`);
  } catch {
    return null;
  }
}

/** The [start, end) ranges of `text` that `pattern` matches, empty matches left out. */
export function markRanges(text: string, pattern: RegExp): [number, number][] {
  const ranges: [number, number][] = [];
  pattern.lastIndex = 0;
  for (const m of text.matchAll(pattern)) {
    if (!m[0]) continue;
    ranges.push([m.index, m.index + m[0].length]);
    if (ranges.length >= MOST_PER_BLOCK) break;
  }
  return ranges;
}

const COLOUR = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

// Whether dark text reads better than white on the colour "#rgb" or "#rrggbb".
function isLight(colour: string): boolean {
  const hex = colour.length === 4 ? [...colour.slice(1)].map((c) => c + c).join("") : colour.slice(1);
  const [r, g, b] = [0, 2, 4].map((i) => Number.parseInt(hex.slice(i, i + 2), 16));
  return 0.299 * r + 0.587 * g + 0.114 * b > 140;
}

/** The style of a mark's highlight, from checked values only. */
export function markStyle(mark: Pick<WordMarkLook, "color" | "mode" | "formats">): string {
  const rules: string[] = [];
  if (mark.color && COLOUR.test(mark.color))
    rules.push(
      mark.mode === "textColor"
        ? `color: ${mark.color}`
        : `background-color: ${mark.color}; color: ${isLight(mark.color) ? "#1d1c1a" : "#ffffff"}`,
    );
  const lines = mark.formats.filter((f) => f === "underline" || f === "strike");
  if (lines.length)
    rules.push(`text-decoration: ${lines.map((f) => (f === "strike" ? "line-through" : "underline")).join(" ")}`);
  return rules.join("; ");
}

const highlightName = (index: number) => `be-word-mark-${index}`;

interface HighlightRegistry {
  set(name: string, value: unknown): void;
  delete(name: string): void;
  keys(): IterableIterator<string>;
}

function registry(): { marks: HighlightRegistry; Highlight: new (...ranges: Range[]) => unknown } | null {
  const marks = (globalThis.CSS as unknown as { highlights?: HighlightRegistry } | undefined)?.highlights;
  const Highlight = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  return marks && Highlight ? { marks, Highlight } : null;
}

// The one style sheet of the marks' looks, shared by every editor of the page.
function styleSheet(doc: Document): HTMLStyleElement {
  let sheet = doc.getElementById("be-word-marks") as HTMLStyleElement | null;
  if (!sheet) {
    sheet = doc.createElement("style");
    sheet.id = "be-word-marks";
    doc.head.append(sheet);
  }
  return sheet;
}

/** The ranges of the view's text that `marks` cover, by mark. */
function wordMarkRanges(view: EditorView, marks: WordMarkLook[]): Range[][] {
  const patterns = marks.map(markPattern);
  const found: Range[][] = marks.map(() => []);
  if (!patterns.some(Boolean)) return found;
  view.state.doc.forEach((node, pos) => {
    if (!node.isTextblock) return;
    let text = "";
    node.forEach((child) => (text += child.isText ? (child.text ?? "") : "\n"));
    patterns.forEach((pattern, i) => {
      if (!pattern) return;
      for (const [start, end] of markRanges(text, pattern)) {
        try {
          const from = view.domAtPos(pos + 1 + start);
          const to = view.domAtPos(pos + 1 + end);
          const range = view.dom.ownerDocument.createRange();
          range.setStart(from.node, from.offset);
          range.setEnd(to.node, to.offset);
          found[i].push(range);
        } catch {
          // A block the view has not drawn yet has nothing to paint.
        }
      }
    });
  });
  return found;
}

// Each editor paints under names of its own, so two open notes keep their own marks.
let nextPainter = 0;

/** Paints marks over one view; `paint` repaints with the marks given last. */
export function wordMarkPainter(view: EditorView): { set(marks: WordMarkLook[]): void; paint(): void; clear(): void } {
  const prefix = `p${nextPainter++}`;
  let marks: WordMarkLook[] = [];
  let painted = 0;
  const clear = () => {
    const found = registry();
    for (let i = 0; i < painted; i++) found?.marks.delete(`${prefix}-${highlightName(i)}`);
    const sheet = view.dom.ownerDocument.getElementById("be-word-marks");
    if (sheet)
      sheet.textContent = (sheet.textContent ?? "")
        .split("\n")
        .filter((l) => !l.includes(`(${prefix}-`))
        .join("\n");
    painted = 0;
  };
  const paint = () => {
    clear();
    const found = registry();
    if (!found || !marks.length) return;
    const ranges = wordMarkRanges(view, marks);
    const rules: string[] = [];
    ranges.forEach((list, i) => {
      const name = `${prefix}-${highlightName(i)}`;
      if (list.length) found.marks.set(name, new found.Highlight(...list));
      rules.push(`::highlight(${name}) { ${markStyle(marks[i])} }`);
    });
    painted = marks.length;
    const sheet = styleSheet(view.dom.ownerDocument);
    sheet.textContent = [sheet.textContent ?? "", ...rules].filter(Boolean).join("\n");
  };
  return {
    set(next) {
      marks = next;
      paint();
    },
    paint: () => {
      if (marks.length || painted) paint();
    },
    clear,
  };
}
