import { describe, expect, it } from "vitest";
import { eventKeys, sameKeys } from "./shortcuts";

const key = (k: string, code: string, mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>> = {}) =>
  ({ key: k, code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods });

describe("shortcut keys", () => {
  it.each([
    [key("n", "KeyN", { ctrlKey: true }), ["Ctrl", "N"]],
    [key("N", "KeyN", { ctrlKey: true, shiftKey: true }), ["Ctrl", "Shift", "N"]],
    // The key's place on the keyboard counts, so Arabic layouts keep the same shortcuts.
    [key("ى", "KeyN", { ctrlKey: true }), ["Ctrl", "N"]],
    [key("+", "Equal", { ctrlKey: true, shiftKey: true }), ["Ctrl", "Shift", "="]],
    [key("F11", "F11"), ["F11"]],
    [key("Control", "ControlLeft", { ctrlKey: true }), ["Ctrl"]],
  ])("%j", (event, keys) => {
    expect(eventKeys(event)).toEqual(keys);
  });

  it("compares key lists without regard to case", () => {
    expect(sameKeys(["Ctrl", "n"], ["ctrl", "N"])).toBe(true);
    expect(sameKeys(["Ctrl", "N"], ["Ctrl", "Shift", "N"])).toBe(false);
  });
});
