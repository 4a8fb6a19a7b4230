// The areas that keep a zoom of their own, where each sits on the page, and the zoom-by-pointer
// rule: in the "editor" zoom mode the zoom keys change the area under the pointer.
import { normaliseInterfaceScale, normaliseZoom } from "../../store/normalisers";
import type { ZoomArea } from "../../store/preferences";

// In the order settings lists them.
export const SHOWN_ZOOM_AREAS: ZoomArea[] = [
  "editor",
  "noteChrome",
  "explorer",
  "notebookList",
  "archive",
  "notebookOverview",
  "chat",
];

// The outermost element of each area (the style sheet zooms the same ones).
const AREA_SELECTORS: Array<[ZoomArea, string]> = [
  ["noteChrome", ".editor-toolbar, .status-bar, .find-bar"],
  ["editor", ".editor-scroll"],
  ["archive", ".explorer.archive"],
  ["explorer", ".explorer"],
  ["notebookList", ".nav"],
  ["notebookOverview", ".home"],
  ["chat", ".ai-panel"],
];

export function zoomAreaOf(element: Element | null): ZoomArea | null {
  for (const [area, selector] of AREA_SELECTORS) if (element?.closest(selector)) return area;
  return null;
}

// The CSS custom properties that carry each area's zoom.
export function zoomProperties(scale: Record<string, number>): Record<string, string> {
  const clean = normaliseInterfaceScale(scale);
  return Object.fromEntries(Object.entries(clean).map(([area, percent]) => [`--zoom-${area}`, String(percent / 100)]));
}

export function steppedScale(
  scale: Record<ZoomArea, number>,
  area: ZoomArea,
  step: number | "reset",
): Record<ZoomArea, number> {
  const current = normaliseInterfaceScale(scale);
  return { ...current, [area]: step === "reset" ? 100 : normaliseZoom(current[area] + step) };
}
