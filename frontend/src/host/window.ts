// The app's one window, labelled "main", from the page: its own title bar and focus mode.
import { invoke } from "./bridge";

const label = "main";

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:window|${command}`, { label, ...args });
}

// The state-changing calls resolve once the window reports the new state, so a query right
// after sees it.
export const minimize = (): Promise<void> => call("minimize");
export const toggleMaximize = (): Promise<void> => call("toggle_maximize");
export const close = (): Promise<void> => call("close");
// Where the title bar's close button is (client pixels, all 0 when hidden): the shell takes its
// clicks itself, so that a close acts at once even while the page is busy.
export const setCloseButton = (box: { x: number; y: number; width: number; height: number }): Promise<void> =>
  call("set_close_button", box);
export const setFullscreen = (value: boolean): Promise<void> => call("set_fullscreen", { value });
// From a mouse-down on a drag region of the page's title bar: the window follows the pointer.
export const startDragging = (): Promise<void> => call("start_dragging");

// Takes down the tooltip of the control under the pointer, which would stay drawn over a dialog
// the page opens by itself.
export const hideTooltip = (): Promise<void> => call("hide_tooltip");

export const isMaximized = (): Promise<boolean> => call("is_maximized");
export const isFullscreen = (): Promise<boolean> => call("is_fullscreen");

// Zoom of the page, 1 for 100 %.
export const setZoom = (value: number): Promise<void> => invoke("plugin:webview|set_webview_zoom", { value });
/** Prints the page through the system's print dialog, the job named `title`: true once printed, false when cancelled. */
export const printPage = (title: string): Promise<boolean> => invoke("plugin:webview|print", { title });
