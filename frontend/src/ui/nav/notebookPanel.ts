// The notebook panel's height in whole rows: dragged, or stepped with the keyboard, between the
// stored bounds.
import { NOTEBOOK_PANEL_ROWS_MAX, NOTEBOOK_PANEL_ROWS_MIN } from "../../store/localKeys";

const clamp = (rows: number) => Math.min(NOTEBOOK_PANEL_ROWS_MAX, Math.max(NOTEBOOK_PANEL_ROWS_MIN, rows));

/** The rows after a drag of the panel's lower edge by `dy` pixels from `startRows`, rows `rowHeight` high. */
export function rowsAfterDrag(startRows: number, dy: number, rowHeight: number): number {
  return clamp(startRows + Math.round(dy / rowHeight));
}

/** The rows after a key on the edge (Up and Down step one, Home and End go to the bounds); null for other keys. */
export function rowsAfterKey(rows: number, key: string): number | null {
  if (key === "ArrowDown") return clamp(rows + 1);
  if (key === "ArrowUp") return clamp(rows - 1);
  if (key === "Home") return NOTEBOOK_PANEL_ROWS_MIN;
  if (key === "End") return NOTEBOOK_PANEL_ROWS_MAX;
  return null;
}
