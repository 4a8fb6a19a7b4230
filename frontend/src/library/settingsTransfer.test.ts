// @vitest-environment happy-dom
import { readFileSync, writeFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import { APP_SETTING_KEYS } from "../store/preferences";
import {
  applySettingsSnapshot,
  buildSettingsSnapshot,
  chooseSettingsImport,
  exportSettings,
  parseSettingsSnapshot,
  restoreSettingsFromDisk,
  settingsFileText,
  startSettingsFile,
  type SettingsSnapshot,
} from "./settingsTransfer";
import { createProfile, loadProfiles } from "./shortcutProfiles";
import { testLibrary } from "../../test/testLibrary";

const BINDINGS_KEY = "pemro.shortcut.bindings";
const PROFILES_KEY = "pemro.shortcut.profiles.v1";

const golden = `${__dirname}/fixtures/settings.golden.json`;
let lib: ReturnType<typeof testLibrary>;

beforeEach(() => {
  lib = testLibrary();
  noticeStore.setState({ notices: [] });
});
afterEach(() => vi.useRealTimers());

const snapshot = (app: Record<string, unknown>, extra: Partial<SettingsSnapshot> = {}): SettingsSnapshot => ({
  format: "pemro-settings",
  version: 1,
  app,
  quickNotes: {},
  shortcuts: {},
  ...extra,
});

describe("settings.json form", () => {
  it("matches the golden file byte for byte", () => {
    lib.localStorage.setItem(BINDINGS_KEY, '{"save":["Ctrl","S"]}');
    lib.store.getState().update({ theme: "light", customDictionaryWords: ["Tovrin"] });
    const text = settingsFileText(buildSettingsSnapshot(lib.ctx), new Date(Date.UTC(2026, 0, 31, 8, 15)));
    if (process.env.UPDATE_GOLDEN) writeFileSync(golden, text);
    expect(text).toBe(readFileSync(golden, "utf8"));
    expect(Object.keys(JSON.parse(text).app)).toEqual(APP_SETTING_KEYS);
    expect(APP_SETTING_KEYS).toHaveLength(65);
  });

  it.each([
    ["app as an array", { format: "pemro-settings", version: 1, app: [] }, false],
    ["a newer version", { format: "pemro-settings", version: 2, app: {} }, false],
    ["no savedAt", { format: "pemro-settings", version: 1, app: {} }, true],
    ["another format", { format: "pemro-library", version: 1, app: {} }, false],
  ])("parses a file with %s: %s", (_name, value, accepted) => {
    const parsed = parseSettingsSnapshot(JSON.stringify(value));
    expect(parsed !== null).toBe(accepted);
    if (parsed) expect(parsed.savedAt).toBe("");
  });
});

describe("applying settings", () => {
  it("skips values of the wrong type one by one and takes any value where the current one is null", () => {
    const count = applySettingsSnapshot(
      snapshot({
        theme: 7,
        language: "ar",
        dateTimeLocaleOverride: "fr",
        appScale: "big",
        customDictionaryWords: ["x"],
        textStyles: { h1: { size: 500 } },
      }),
      "replace",
      lib.ctx,
    );
    const s = lib.store.getState();
    expect(count).toBe(4);
    expect([s.theme, s.language, s.dateTimeLocaleOverride, s.appScale, s.customDictionaryWords]).toEqual([
      "dark",
      "ar",
      "fr",
      100,
      ["x"],
    ]);
    expect(s.textStyles.h1.size).toBe(128);
  });

  it("writes shortcut entries given as text in replace mode only", () => {
    const count = applySettingsSnapshot(
      snapshot({}, { shortcuts: { [BINDINGS_KEY]: '{"bold":["Ctrl","B"]}', [PROFILES_KEY]: 5 } }),
      "replace",
      lib.ctx,
    );
    expect(count).toBe(1);
    expect(lib.localStorage.getItem(BINDINGS_KEY)).toBe('{"bold":["Ctrl","B"]}');
    expect(lib.localStorage.getItem(PROFILES_KEY)).toBeNull();
  });

  it.each([
    ["the same bindings as the default profile", [{ name: "Mine", bindings: {} }], []],
    [
      "a profile named Default",
      [{ name: "Default", bindings: { bold: ["Ctrl", "Alt", "B"] } }],
      ["Default (imported)"],
    ],
    ["no known shortcut", [{ name: "X", bindings: { nothing: ["Ctrl", "Q"] } }], []],
  ])("adds imported profiles: %s", (_name, profiles, added) => {
    loadProfiles();
    const count = applySettingsSnapshot(
      snapshot({}, { shortcuts: { [PROFILES_KEY]: JSON.stringify(profiles) } }),
      "addAsProfiles",
      lib.ctx,
    );
    expect(count).toBe(added.length);
    expect(loadProfiles().profiles.map((p) => p.name)).toEqual(["Default", ...added]);
  });

  it("turns a bindings entry without profiles into one profile", () => {
    const count = applySettingsSnapshot(
      snapshot({}, { shortcuts: { [BINDINGS_KEY]: '{"bold":["Ctrl","Alt","B"]}' } }),
      "addAsProfiles",
      lib.ctx,
    );
    expect(count).toBe(1);
    const { profiles, activeId } = loadProfiles();
    expect(profiles.map((p) => p.name)).toEqual(["Default", "Imported shortcuts"]);
    expect(activeId).toBe("default");
  });

  it("restores from settings.json and answers whether anything was applied", async () => {
    lib.host.answerNext("read_settings_file", () => JSON.stringify(snapshot({ language: "ar" })));
    expect(await restoreSettingsFromDisk(lib.ctx)).toBe(true);
    expect(lib.store.getState().language).toBe("ar");
    lib.host.answerNext("read_settings_file", () => JSON.stringify(snapshot({ language: 1 })));
    expect(await restoreSettingsFromDisk(lib.ctx)).toBe(false);
    lib.host.failNext("read_settings_file", "Failed to read settings.json: Is a directory (os error 21)");
    expect(await restoreSettingsFromDisk(lib.ctx)).toBe(false);
  });
});

describe("settings.json writer", () => {
  it("writes 3 s after a change or a profile save, skips unchanged text and picks up other shortcut changes within a minute", async () => {
    vi.useFakeTimers();
    const stop = startSettingsFile(lib.ctx);
    const writes = () => lib.host.callsOf("save_settings_file") as { content: string }[];
    lib.store.getState().update({ noteContentsHydrated: true });
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toHaveLength(1);
    lib.store.getState().update({ notebooks: [] });
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toHaveLength(1);
    lib.localStorage.setItem(BINDINGS_KEY, '{"bold":["Ctrl","Alt","B"]}');
    await vi.advanceTimersByTimeAsync(63_000);
    expect(writes()).toHaveLength(2);
    expect(parseSettingsSnapshot(writes()[1].content)!.shortcuts[BINDINGS_KEY]).toBe('{"bold":["Ctrl","Alt","B"]}');
    const profile = createProfile();
    await vi.advanceTimersByTimeAsync(3000);
    expect(writes()).toHaveLength(3);
    expect(parseSettingsSnapshot(writes()[2].content)!.shortcuts["pemro.shortcut.activeProfileId"]).toBe(profile.id);
    stop();
  });
});

describe("settings export and import", () => {
  it("round-trips through a chosen file", async () => {
    const written = new Map<string, string>();
    lib.ctx.storage.writeChosenTextFile = async (path, text) => void written.set(path, text);
    lib.ctx.storage.readChosenTextFile = async (path) => written.get(path) ?? Promise.reject("forbidden path: " + path);
    lib.store.getState().update({ theme: "light", noteWidth: "wide" });
    const offered: (string | undefined)[] = [];
    const dialogs = {
      saveFile: async (options?: { defaultPath?: string }) => (offered.push(options?.defaultPath), "/tmp/out.json"),
      openFile: async () => "/tmp/out.json",
    };
    expect(await exportSettings(lib.ctx, dialogs)).toBe("/tmp/out.json");
    expect(offered[0]).toMatch(/^Tovrin settings \d{4}-\d\d-\d\d\.json$/);
    lib.store.getState().update({ theme: "dark", noteWidth: "full" });
    const choice = await chooseSettingsImport(lib.ctx, dialogs);
    expect(choice.kind).toBe("ready");
    if (choice.kind === "ready") applySettingsSnapshot(choice.snapshot, "addAsProfiles", lib.ctx);
    expect([lib.store.getState().theme, lib.store.getState().noteWidth]).toEqual(["light", "wide"]);
    expect(currentNotices().map((n) => n.title)).toEqual(["settingsExportedTitle"]);
  });

  it("refuses a file that is not a settings file", async () => {
    lib.ctx.storage.readChosenTextFile = async () => '{"format":"pemro-library"}';
    const choice = await chooseSettingsImport(lib.ctx, { saveFile: async () => null, openFile: async () => "/x.json" });
    expect(choice.kind).toBe("failed");
    expect(currentNotices().map((n) => n.text)).toEqual(["settingsImportNotSettings"]);
  });
});
