// Diagnostic console output of the editor, for finding out what a table, a picture or a drag did on
// someone's machine. Off unless the page switches a name on (see features/diagnostics).
export type DebugSwitch =
  | "imageAssetDebug"
  | "tableRowDebug"
  | "tableColFitDebug"
  | "tableHistoryDebug"
  | "dragScrollDebug"
  | "tableScrollJumpDebug";

let switchedOn: (name: DebugSwitch) => boolean = () => false;

/** Sets what decides whether a switch is on; asked at every message, so a switch takes effect at once. */
export function decideDebugSwitches(isOn: (name: DebugSwitch) => boolean): void {
  switchedOn = isOn;
}

export const isDebugOn = (name: DebugSwitch): boolean => switchedOn(name);

/** Writes `details` to the console under the switch's name while it is on; `details` runs only then. */
export function debugLog(name: DebugSwitch, details: () => Record<string, unknown>): void {
  if (switchedOn(name)) console.debug(`[${name}]`, details());
}
