// The daily summary: once the reminders are loaded, the summary of them opens by itself when the
// store's switch for it is on and something is due. Once per page, not at every load.
import { isDue } from "./dueCheck";
import type { ReminderState } from "./reminderClient";

export function opensDailySummary(
  state: Pick<ReminderState, "loadState" | "dailySummaryEnabled" | "items">,
  now: number,
): boolean {
  return state.loadState === "ready" && state.dailySummaryEnabled && state.items.some((r) => isDue(r, now));
}

let offered = false;

/** Opens the summary through `open` the first time the loaded list calls for it in this page. */
export function offerDailySummary(state: Parameters<typeof opensDailySummary>[0], now: number, open: () => void) {
  if (offered || state.loadState !== "ready") return;
  offered = true;
  if (opensDailySummary(state, now)) open();
}
