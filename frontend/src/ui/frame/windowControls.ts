// The page's title bar drives the window through the shell's window commands; failures are ignored
// (the window simply stays as it is).
import { invoke } from "../../host/bridge";

const call = <T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T | null> =>
  invoke<T>(`plugin:window|${command}`, { label: "main", ...args }).catch(() => null);

export const minimizeWindow = () => call("minimize");
export const toggleMaximize = () => call("toggle_maximize");
export const closeWindow = () => call("close");
export const startDragging = () => call("start_dragging");
export const isMaximized = async () => (await call<boolean>("is_maximized")) === true;
export const isFullscreen = async () => (await call<boolean>("is_fullscreen")) === true;
export const setFullscreen = (value: boolean) => call("set_fullscreen", { value });
