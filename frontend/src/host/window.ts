// The app's one window, labelled "main", from the page: its own title bar, focus mode and the
// read-only queries. Sizes and positions are in device pixels.
import { invoke } from "./bridge";

const label = "main";

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface Monitor {
  name: string | null;
  size: PhysicalSize;
  position: PhysicalPosition;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:window|${command}`, { label, ...args });
}

// The state-changing calls resolve once the window reports the new state, so a query right
// after sees it.
export const minimize = (): Promise<void> => call("minimize");
export const toggleMaximize = (): Promise<void> => call("toggle_maximize");
export const close = (): Promise<void> => call("close");
export const setFullscreen = (value: boolean): Promise<void> => call("set_fullscreen", { value });
// From a mouse-down on a drag region of the page's title bar: the window follows the pointer.
export const startDragging = (): Promise<void> => call("start_dragging");

export const isMaximized = (): Promise<boolean> => call("is_maximized");
export const isMinimized = (): Promise<boolean> => call("is_minimized");
export const isFullscreen = (): Promise<boolean> => call("is_fullscreen");
export const isFocused = (): Promise<boolean> => call("is_focused");
export const isVisible = (): Promise<boolean> => call("is_visible");
export const title = (): Promise<string> => call("title");
export const theme = (): Promise<"light" | "dark"> => call("theme");
export const scaleFactor = (): Promise<number> => call("scale_factor");
export const innerSize = (): Promise<PhysicalSize> => call("inner_size");
export const outerSize = (): Promise<PhysicalSize> => call("outer_size");
export const innerPosition = (): Promise<PhysicalPosition> => call("inner_position");
export const outerPosition = (): Promise<PhysicalPosition> => call("outer_position");
export const currentMonitor = (): Promise<Monitor | null> => call("current_monitor");

// The window's resize event, for the page's own title bar (whether maximised after a resize).
export function onResized(handler: () => void): () => void {
  window.addEventListener("resize", handler);
  return () => window.removeEventListener("resize", handler);
}

// Zoom of the page, 1 for 100 %.
export const setZoom = (value: number): Promise<void> => invoke("plugin:webview|set_webview_zoom", { value });
