import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { debugLog } from "../../blockeditor/diagnostics";
import { installMemoryStorage, type MemoryStorage } from "../../store/memoryStorage";
import { debugSwitchOn, isResizeDiagnosticKey, nextResizeMode, startDebugSwitches } from "./diagnostics";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});
afterEach(() => vi.restoreAllMocks());

describe("the editor's diagnostic switches", () => {
  it.each([
    // stored value, page address, on
    [null, "", false],
    ["1", "", true],
    ["0", "", false],
    ["true", "", false],
    [null, "?tableRowDebug=1", true],
    [null, "?tableRowDebug=true", false],
    [null, "?imageAssetDebug=1", false],
    ["0", "?x=2&tableRowDebug=1", true],
  ])("tableRowDebug stored as %j in a page at %j is on: %s", (stored, search, on) => {
    if (stored !== null) storage.setItem("tableRowDebug", stored);
    expect(debugSwitchOn("tableRowDebug", search)).toBe(on);
  });

  it("writes to the console only while its switch is on, and reads nothing otherwise", () => {
    const console = vi.spyOn(globalThis.console, "debug").mockImplementation(() => {});
    startDebugSwitches();
    const details = vi.fn(() => ({ rows: [2, 3] }));
    debugLog("tableRowDebug", details);
    expect(details).not.toHaveBeenCalled();
    storage.setItem("tableRowDebug", "1");
    debugLog("tableRowDebug", details);
    debugLog("tableColFitDebug", details);
    expect(console.mock.calls).toEqual([["[tableRowDebug]", { rows: [2, 3] }]]);
  });
});

describe("the resize-diagnostic layout", () => {
  it("cycles through its layouts back to off", () => {
    const seen = ["off" as const];
    for (let i = 0; i < 4; i++) seen.push(nextResizeMode(seen[seen.length - 1]) as never);
    expect(seen).toEqual(["off", "no-chrome", "no-panels", "minimal", "off"]);
  });

  it.each([
    [{ ctrlKey: true, altKey: true, shiftKey: true, metaKey: false, code: "KeyR" }, true],
    [{ ctrlKey: true, altKey: false, shiftKey: true, metaKey: false, code: "KeyR" }, false],
    [{ ctrlKey: true, altKey: true, shiftKey: false, metaKey: false, code: "KeyR" }, false],
    [{ ctrlKey: true, altKey: true, shiftKey: true, metaKey: true, code: "KeyR" }, false],
    [{ ctrlKey: true, altKey: true, shiftKey: true, metaKey: false, code: "KeyT" }, false],
  ])("%j is its key: %s", (event, is) => {
    expect(isResizeDiagnosticKey(event)).toBe(is);
  });
});
