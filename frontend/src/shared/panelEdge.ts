// A panel's edge, dragged with the pointer or moved with the keys: the arrow keys move the edge a
// step (a larger one with Shift) the way the arrow points, Home and End take the narrowest and
// widest.

export interface Edge {
  /** Where the panel stands in the window: at the inline start, its edge at its inline end (the
   * navigation column), or at the inline end, its edge at its inline start (the AI chat). */
  side: "start" | "end";
  min: number;
  max: number;
}

const STEP = 16;
const BIG_STEP = 64;

export function clampWidth(edge: Edge, width: number): number {
  return Math.min(edge.max, Math.max(edge.min, Math.round(width)));
}

// In right-to-left the panels change sides, and so does the edge.
function edgeOnTheRight(edge: Edge, rtl: boolean): boolean {
  return (edge.side === "start") !== rtl;
}

/** The width after `key` on the edge, or null when the key does not resize. */
export function widthAfterKey(edge: Edge, width: number, key: string, shift: boolean, rtl: boolean): number | null {
  const step = shift ? BIG_STEP : STEP;
  const wider = edgeOnTheRight(edge, rtl) ? "ArrowRight" : "ArrowLeft";
  const narrower = wider === "ArrowRight" ? "ArrowLeft" : "ArrowRight";
  if (key === wider) return clampWidth(edge, width + step);
  if (key === narrower) return clampWidth(edge, width - step);
  if (key === "Home") return edge.min;
  if (key === "End") return edge.max;
  return null;
}

/** The width a drag gives: the panel was `startWidth` wide when the pointer went down at `startX`
 * and is at `clientX` now (both in the window's pixels); `zoom` is how many of those a pixel of the
 * panel takes up, its own zoom and the window's together. */
export function widthAfterDrag(
  edge: Edge,
  startWidth: number,
  startX: number,
  clientX: number,
  zoom: number,
  rtl: boolean,
): number {
  const moved = (clientX - startX) / (zoom || 1);
  return clampWidth(edge, startWidth + (edgeOnTheRight(edge, rtl) ? moved : -moved));
}
