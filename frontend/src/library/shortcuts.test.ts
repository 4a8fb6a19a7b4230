// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../store/memoryStorage";
import { BUILTIN_BULLET_PRESETS } from "../store/preferences";
import { keymapFileName, keymapFromText } from "./keymapFiles";
import { normaliseBindings, SHORTCUTS, type ShortcutProfile } from "./shortcutCatalogue";
import { findClash, keysOfPress, matchesShortcut } from "./shortcutMatching";
import { createProfile, deleteProfile, loadProfiles, updateActiveBindings } from "./shortcutProfiles";

// The stored names are a contract with earlier versions and with settings files.
const BINDINGS_KEY = "pemro.shortcut.bindings";
const PROFILES_KEY = "pemro.shortcut.profiles.v1";
const UNBOUND_KEY = "pemro.shortcut.unbound";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

const profileWith = (bindings: Record<string, string[]> = {}): ShortcutProfile => ({
  id: "p",
  name: "P",
  createdAt: 0,
  updatedAt: 0,
  bindings: normaliseBindings(bindings),
  bindings2: {},
});

describe("shortcut catalogue", () => {
  it("has 102 shortcuts with valid defaults", () => {
    expect(SHORTCUTS).toHaveLength(102);
    expect(SHORTCUTS.find((s) => s.id === "redo")!.keys2).toEqual(["Ctrl", "Shift", "Z"]);
  });
});

describe("normalising stored bindings", () => {
  it.each([
    ["a retired default", { find: ["Ctrl", "F"] }, [], "find", ["Ctrl", "Shift", "F"]],
    ["an empty indent", { indent: [] }, [], "indent", ["Tab"]],
    ["an empty indent the user cleared", { indent: [] }, ["indent"], "indent", []],
    ["Shift alone", { bold: ["Shift"] }, [], "bold", ["Ctrl", "B"]],
    ["a single letter", { bold: ["K"] }, [], "bold", ["Ctrl", "B"]],
    ["modifier symbols", { bold: ["⌃", "⇧", "B"] }, [], "bold", ["Ctrl", "Shift", "B"]],
    ["an old direction key", { "dir-rtl": ["Ctrl", "Shift", "→"] }, [], "dir-rtl", []],
    ["blockquote on copy-formatting's keys", { blockquote: ["Ctrl", "Shift", "C"] }, [], "blockquote", []],
  ])("%s", (_name, stored, unbound, id, expected) => {
    expect(normaliseBindings(stored, new Set(unbound))[id]).toEqual(expected);
  });

  it("drops ids outside the catalogue", () => {
    expect(normaliseBindings({ nonsense: ["Ctrl", "Q"] })).not.toHaveProperty("nonsense");
  });
});

describe("profiles", () => {
  it("makes the default profile from an old bindings entry and replaces an unreadable list", () => {
    storage.setItem(BINDINGS_KEY, JSON.stringify({ bold: ["Ctrl", "Alt", "B"] }));
    storage.setItem(PROFILES_KEY, "not json");
    const { profiles, activeId } = loadProfiles();
    expect(activeId).toBe("default");
    expect(profiles[0].bindings.bold).toEqual(["Ctrl", "Alt", "B"]);
    expect(JSON.parse(storage.getItem(PROFILES_KEY)!)).toHaveLength(1);
  });

  it("never deletes the only profile, and makes the first remaining one active", () => {
    loadProfiles();
    expect(deleteProfile("default")).toBe(false);
    const custom = createProfile();
    expect(custom.name).toBe("Custom Profile 1");
    expect(loadProfiles().activeId).toBe(custom.id);
    expect(deleteProfile(custom.id)).toBe(true);
    expect(loadProfiles().activeId).toBe("default");
  });

  it("records cleared shortcuts as unbound and keeps the mirror in step", () => {
    loadProfiles();
    updateActiveBindings({ ...loadProfiles().profiles[0].bindings, indent: [] });
    expect(JSON.parse(storage.getItem(UNBOUND_KEY)!)).toEqual(["indent"]);
    expect(JSON.parse(storage.getItem(BINDINGS_KEY)!).indent).toEqual([]);
  });
});

describe("clashes", () => {
  const profile = profileWith();
  it.each([
    ["an ordinary shortcut's keys", ["Ctrl", "B"], { shortcutId: "italic" }, "bold"],
    ["a secondary key", ["Ctrl", "Shift", "Z"], { shortcutId: "italic" }, "redo"],
    ["a quick-notes key for an ordinary shortcut", ["Ctrl", "Shift", "D"], { shortcutId: "italic" }, null],
    ["an ordinary key for a quick-notes shortcut", ["Ctrl", "B"], { shortcutId: "search-quick-notes" }, null],
    ["a bullet preset's keys", ["Ctrl", "Alt", "1"], { shortcutId: "italic" }, "circle"],
    ["a quick-notes key for a bullet preset", ["Ctrl", "Shift", "D"], { presetId: "star" }, null],
  ])("%s", (_name, keys, target, expected) => {
    const presets = BUILTIN_BULLET_PRESETS.map((p) =>
      p.id === "circle" ? { ...p, shortcut: ["Ctrl", "Alt", "1"] } : p,
    );
    const clash = findClash(keys, target as never, profile, presets);
    expect(clash ? ("id" in clash ? clash.id : clash.presetId) : null).toBe(expected);
  });
});

describe("matching key presses", () => {
  const press = (
    key: string,
    code: string,
    mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>> = {},
  ) => keysOfPress({ key, code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods });

  it.each([
    [press("f", "KeyF", { ctrlKey: true }), ["Ctrl", "F"]],
    [press("ف", "KeyF", { ctrlKey: true }), ["Ctrl", "F"]],
    [press(">", "Period", { ctrlKey: true, shiftKey: true }), ["Ctrl", "Shift", ">"]],
    [press("Enter", "Enter", { ctrlKey: true }), ["Ctrl", "↵"]],
    [press("Control", "ControlLeft", { ctrlKey: true }), []],
    [press("1", "Numpad1"), ["Num1"]],
  ])("names a press by its physical key", (keys, expected) => {
    expect(keys).toEqual(expected);
  });

  it("lets the quick-notes library take Ctrl+F from Find", () => {
    const profile = profileWith();
    expect(matchesShortcut("replace", ["Ctrl", "F"], profile)).toBe(true);
    expect(matchesShortcut("replace", ["Ctrl", "F"], profile, { quickNotesLibraryShown: true })).toBe(false);
    expect(matchesShortcut("search-quick-notes", ["Ctrl", "F"], profile, { quickNotesLibraryShown: true })).toBe(true);
    expect(matchesShortcut("redo", ["Ctrl", "Shift", "Z"], profile)).toBe(true);
    expect(matchesShortcut("bold", ["Ctrl", "B"], profile, { capturing: true })).toBe(false);
  });
});

describe("keymap files", () => {
  it.each([
    ["My Keys!", "pemro-keymap-my-keys.json"],
    ["عربي", "pemro-keymap-profile.json"],
  ])("names the export of %j", (name, expected) => {
    expect(keymapFileName(name)).toBe(expected);
  });

  it.each([
    ["not json", "{", "notJson"],
    ["no known shortcut", JSON.stringify({ bindings: { nothing: ["Ctrl", "Q"] } }), "invalid"],
    ["an array", "[]", "invalid"],
  ])("refuses %s", (_name, text, reason) => {
    expect(keymapFromText(text, [])).toEqual({ ok: false, reason });
  });

  it("imports a bare bindings object under a unique name", () => {
    const existing = [profileWith()];
    existing[0].name = "Imported Profile";
    const result = keymapFromText(JSON.stringify({ bold: ["Ctrl", "Alt", "B"] }), existing);
    expect(result.ok && [result.profile.name, result.profile.bindings.bold]).toEqual([
      "Imported Profile (2)",
      ["Ctrl", "Alt", "B"],
    ]);
  });
});

describe("keymap round trip", () => {
  it("exports the active profile and imports it back as a new active profile", async () => {
    const { exportKeymap, importKeymap } = await import("./keymapTransfer");
    const files = new Map<string, string>();
    const host = {
      saveFile: async () => "/home/u/Downloads/keys",
      openFile: async () => "/home/u/Downloads/keys.json",
      writeText: async (path: string, text: string) => void files.set(path, text),
      readText: async (path: string) => files.get(path)!,
      downloadDir: async () => "/home/u/Downloads",
    };
    updateActiveBindings({ ...loadProfiles().profiles[0].bindings, bold: ["Ctrl", "Alt", "B"] });
    expect(await exportKeymap(host)).toEqual({
      ok: true,
      message: "keymapExported",
      params: { name: "Default", path: "/home/u/Downloads/keys.json" },
    });
    expect(await importKeymap(host)).toEqual({ ok: true, message: "keymapImported", params: { name: "Default (2)" } });
    const { profiles, activeId } = loadProfiles();
    expect(profiles.map((p) => p.name)).toEqual(["Default", "Default (2)"]);
    expect(profiles.find((p) => p.id === activeId)!.bindings.bold).toEqual(["Ctrl", "Alt", "B"]);
  });
});

describe("keymap export where only the named file may be written", () => {
  it("writes under the name given when the name with .json is refused", async () => {
    const { exportKeymap } = await import("./keymapTransfer");
    const written: string[] = [];
    const host = {
      saveFile: async () => "/home/u/keys",
      openFile: async () => null,
      writeText: async (path: string) => {
        if (path !== "/home/u/keys") throw `forbidden path: ${path}`;
        written.push(path);
      },
      readText: async () => "",
      downloadDir: async () => "/home/u/Downloads",
    };
    expect(await exportKeymap(host)).toMatchObject({ ok: true, params: { path: "/home/u/keys" } });
    expect(written).toEqual(["/home/u/keys"]);
  });
});
