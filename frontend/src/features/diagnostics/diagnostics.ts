// Diagnostics for someone chasing a fault on their own machine, all off by default: the editor's
// console output, switched on by a stored key or by the same name in the page's address with the
// value 1, and a layout for window resizing that leaves parts of the window out, cycled by a key.
import { decideDebugSwitches, type DebugSwitch } from "../../blockeditor/diagnostics";
import { LOCAL_KEYS, readLocal } from "../../store/localKeys";

export function debugSwitchOn(name: DebugSwitch, search: string = globalThis.location?.search ?? ""): boolean {
  return new URLSearchParams(search).get(name) === "1" || readLocal(LOCAL_KEYS[name]);
}

/** Lets the editor's diagnostic switches follow the stored keys and the page's address. */
export function startDebugSwitches(): void {
  decideDebugSwitches((name) => debugSwitchOn(name));
}

export type ResizeDiagnosticMode = ReturnType<typeof LOCAL_KEYS.resizeDiagnosticMode.read>;

const MODES: readonly ResizeDiagnosticMode[] = ["off", "no-chrome", "no-panels", "minimal"];

export const nextResizeMode = (mode: ResizeDiagnosticMode): ResizeDiagnosticMode =>
  MODES[(MODES.indexOf(mode) + 1) % MODES.length];

/** Ctrl+Alt+Shift+R, by the key's place so that it works with any keyboard layout. */
export const isResizeDiagnosticKey = (e: Pick<KeyboardEvent, "ctrlKey" | "altKey" | "shiftKey" | "metaKey" | "code">) =>
  e.ctrlKey && e.altKey && e.shiftKey && !e.metaKey && e.code === "KeyR";

export const RESIZE_DIAGNOSTIC_KEYS = "Ctrl+Alt+Shift+R";
