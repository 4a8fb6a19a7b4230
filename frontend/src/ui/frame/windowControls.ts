// The page's title bar drives the window through the shell's window commands; failures are ignored
// (the window simply stays as it is).
import * as appWindow from "../../host/window";

const quietly = <T>(call: Promise<T>): Promise<T | null> => call.catch(() => null);

export const minimizeWindow = () => quietly(appWindow.minimize());
export const toggleMaximize = () => quietly(appWindow.toggleMaximize());
export const closeWindow = () => quietly(appWindow.close());
export const setCloseButton = (box: DOMRectReadOnly) =>
  quietly(appWindow.setCloseButton({ x: box.x, y: box.y, width: box.width, height: box.height }));
export const startDragging = () => quietly(appWindow.startDragging());
export const isMaximized = async () => (await quietly(appWindow.isMaximized())) === true;
export const isFullscreen = async () => (await quietly(appWindow.isFullscreen())) === true;
export const hideTooltip = () => quietly(appWindow.hideTooltip());
export const setFullscreen = (value: boolean) => quietly(appWindow.setFullscreen(value));
