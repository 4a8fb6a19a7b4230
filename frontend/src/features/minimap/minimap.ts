// The minimap's picture of a note: one bar per block, as tall as the block is likely to be, drawn
// from the engine's block list so that its cost follows the number of blocks, never the page's
// elements (a long note draws only the blocks near the view).
import { BlockKind } from "../../blockeditor/engineLoader";
import { headingLevel } from "../../blockeditor/model";
import type { BlockShapes } from "../../blockeditor/types";

/** Characters of text the minimap counts as one line of a block. */
const LINE_CHARS = 90;
/** Lines a block without text stands for: pictures, tables and the like. */
const OBJECT_LINES: Partial<Record<BlockKind, number>> = {
  [BlockKind.Image]: 8,
  [BlockKind.Video]: 8,
  [BlockKind.Table]: 6,
  [BlockKind.Tasks]: 4,
  [BlockKind.Divider]: 1,
};
export type BarStyle = "text" | "heading" | "object";

/** Where each block's bar stands, in lines from the top, and how long its text line is (0 to 1). */
export interface MinimapLayout {
  tops: Float64Array;
  lines: Float64Array;
  widths: Float64Array;
  styles: BarStyle[];
  indents: Uint8Array;
  totalLines: number;
}

export function minimapLayout(shapes: BlockShapes): MinimapLayout {
  const count = shapes.kinds.length;
  const layout: MinimapLayout = {
    tops: new Float64Array(count),
    lines: new Float64Array(count),
    widths: new Float64Array(count),
    styles: new Array<BarStyle>(count),
    indents: shapes.indents,
    totalLines: 0,
  };
  let top = 0;
  for (let i = 0; i < count; i++) {
    const kind = shapes.kinds[i] as BlockKind;
    const length = shapes.lengths[i];
    const object = OBJECT_LINES[kind];
    const heading = headingLevel(kind) > 0;
    const lines = object ?? Math.max(1, Math.ceil(length / LINE_CHARS)) + (heading ? 1 : 0);
    layout.tops[i] = top;
    layout.lines[i] = lines;
    layout.widths[i] = object !== undefined ? 1 : Math.min(1, Math.max(length, 1) / LINE_CHARS);
    layout.styles[i] = object !== undefined ? "object" : heading ? "heading" : "text";
    top += lines;
  }
  layout.totalLines = top;
  return layout;
}

/** Pixels one line takes on the map: two, or fewer when the whole note would not fit its height. */
export function lineHeight(totalLines: number, mapHeight: number): number {
  return totalLines > 0 ? Math.min(2, mapHeight / totalLines) : 2;
}

/** The part of the note in view, as fractions of its whole height. */
interface ViewSpan {
  start: number;
  size: number;
}

export function viewSpan(scrollTop: number, clientHeight: number, scrollHeight: number): ViewSpan {
  if (scrollHeight <= clientHeight || scrollHeight <= 0) return { start: 0, size: 1 };
  return { start: scrollTop / scrollHeight, size: clientHeight / scrollHeight };
}

/**
 * The scroll position that centres the view on the point `y` pixels down a map whose note is
 * `drawnHeight` pixels tall; a point past the note's end scrolls to the end.
 */
export function scrollTopFor(y: number, drawnHeight: number, clientHeight: number, scrollHeight: number): number {
  const fraction = drawnHeight > 0 ? Math.min(1, Math.max(0, y / drawnHeight)) : 0;
  const top = fraction * scrollHeight - clientHeight / 2;
  return Math.round(Math.min(Math.max(0, scrollHeight - clientHeight), Math.max(0, top)));
}
