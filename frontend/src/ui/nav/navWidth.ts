// The navigation column's edge moved from the keyboard: the arrow keys move the edge a step (a
// larger one with Shift) in the direction of the arrow, Home and End take the narrowest and widest.
import { NAV_WIDTH_MAX, NAV_WIDTH_MIN } from "../../store/localKeys";

const STEP = 16;
const BIG_STEP = 64;

/** The width after `key` on the column's edge, or null when the key does not resize. */
export function navWidthAfterKey(width: number, key: string, shift: boolean, rtl: boolean): number | null {
  const clamp = (n: number) => Math.min(NAV_WIDTH_MAX, Math.max(NAV_WIDTH_MIN, Math.round(n)));
  const step = shift ? BIG_STEP : STEP;
  // In right-to-left the column stands on the right, so its edge moves left as it widens.
  const wider = rtl ? "ArrowLeft" : "ArrowRight";
  const narrower = rtl ? "ArrowRight" : "ArrowLeft";
  if (key === wider) return clamp(width + step);
  if (key === narrower) return clamp(width - step);
  if (key === "Home") return NAV_WIDTH_MIN;
  if (key === "End") return NAV_WIDTH_MAX;
  return null;
}
