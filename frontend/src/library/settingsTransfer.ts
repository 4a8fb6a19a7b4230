// settings.json and the settings export file: the preferences of the main store and of the quick
// notes, and the shortcut entries as stored. Rewritten 3 s after changes and every minute.
import { openFile, saveFile } from "../host/dialog";
import { raiseNotice } from "../host/notices";
import { LOCAL_KEYS } from "../store/localKeys";
import { isPlainObject, readKey, writeKey } from "../store/localStore";
import type { MainStore } from "../store/mainStore";
import { normaliseTextStyles } from "../store/preferenceRules";
import { APP_SETTING_KEYS } from "../store/preferences";
import {
  normaliseAppearance,
  normaliseWindowPreferences,
  QUICK_NOTE_SETTING_KEYS,
  type QuickNotesState,
} from "../store/quickNotesStore";
import { parseVersionedJson } from "./versionedJson";
import { libraryContext, type LibraryContext } from "./context";
import { startDebouncedWriter } from "./debouncedWriter";
import { alsoWriteBack } from "./vanishedNotes";
import { localDayKey } from "./dayKeys";
import { normaliseBindings, normaliseSecondaryBindings, type ShortcutProfile } from "./shortcutCatalogue";
import {
  loadProfiles,
  newProfileId,
  readUnbound,
  saveProfiles,
  SHORTCUT_KEYS,
  SHORTCUTS_UPDATED_EVENT,
  uniqueProfileName,
  writeUnbound,
} from "./shortcutProfiles";
import { failureText } from "../host/failures";

const SETTINGS_FORMAT = "pemro-settings";
const SETTINGS_VERSION = 1;
const SETTINGS_WRITE_DELAY_MS = 3000;
const SETTINGS_REARM_MS = 60_000;

type Json = Record<string, unknown>;

export interface SettingsSnapshot {
  format: string;
  version: number;
  savedAt?: string;
  app: Json;
  quickNotes: Json;
  shortcuts: Json;
}

// Quick-note preferences are normalised whenever they are written.
function quickNotePreferences(q: QuickNotesState): Json {
  return {
    appearance: normaliseAppearance(q.appearance),
    startupView: q.startupView,
    windowPreferences: normaliseWindowPreferences(q.windowPreferences),
    libraryLayout: q.libraryLayout,
    sortConfig: q.sortConfig,
  };
}

export function buildSettingsSnapshot(ctx: LibraryContext = libraryContext()): SettingsSnapshot {
  const state = ctx.main.getState();
  const app: Json = {};
  for (const key of APP_SETTING_KEYS) app[key] = state[key];
  const shortcuts: Json = {};
  for (const key of SHORTCUT_KEYS) {
    const text = readKey(key);
    if (text !== null) shortcuts[key] = text;
  }
  return {
    format: SETTINGS_FORMAT,
    version: SETTINGS_VERSION,
    app,
    quickNotes: quickNotePreferences(ctx.quickNotes.getState()),
    shortcuts,
  };
}

export function settingsFileText(snapshot: SettingsSnapshot = buildSettingsSnapshot(), savedAt = new Date()): string {
  const { savedAt: _old, ...rest } = snapshot;
  return JSON.stringify({ ...rest, savedAt: savedAt.toISOString() }, null, 1);
}

export function parseSettingsSnapshot(text: string | null | undefined): SettingsSnapshot | null {
  const value = parseVersionedJson(text, SETTINGS_FORMAT, SETTINGS_VERSION);
  if (!value || !isPlainObject(value.app)) return null;
  return {
    format: value.format,
    version: value.version,
    savedAt: value.savedAt === undefined ? "" : String(value.savedAt),
    app: value.app,
    quickNotes: isPlainObject(value.quickNotes) ? value.quickNotes : {},
    shortcuts: isPlainObject(value.shortcuts) ? value.shortcuts : {},
  };
}

const basicType = (v: unknown) => (v === null ? "null" : Array.isArray(v) ? "array" : typeof v);

function compatible(current: unknown, incoming: unknown): boolean {
  if (incoming === undefined) return false;
  if (current === null || current === undefined) return typeof incoming !== "function";
  const a = basicType(current);
  const b = basicType(incoming);
  if (a === "array" || b === "array") return a === b;
  return a === b && ["boolean", "number", "string", "object"].includes(a);
}

function addImportedShortcutProfiles(shortcuts: Json, now = Date.now()): number {
  const parse = ({ key }: { key: string }): unknown => {
    const text = shortcuts[key];
    if (typeof text !== "string") return undefined;
    try {
      return JSON.parse(text);
    } catch {
      return undefined;
    }
  };
  const unbound = parse(LOCAL_KEYS.shortcutUnbound);
  if (Array.isArray(unbound)) {
    const set = readUnbound();
    for (const id of unbound) set.add(String(id));
    writeUnbound(set);
  }
  let incoming: unknown[] = [];
  const profiles = parse(LOCAL_KEYS.shortcutProfiles);
  if (Array.isArray(profiles)) incoming = profiles;
  if (incoming.length === 0) {
    const bindings = parse(LOCAL_KEYS.shortcutBindings);
    if (isPlainObject(bindings)) incoming = [{ name: "Imported shortcuts", bindings }];
  }
  const { profiles: existing, activeId } = loadProfiles(now);
  const list = [...existing];
  const known = new Set(Object.keys(normaliseBindings(null)));
  const sameAs = (p: ShortcutProfile) =>
    list.some(
      (o) =>
        JSON.stringify(o.bindings) === JSON.stringify(p.bindings) &&
        JSON.stringify(o.bindings2) === JSON.stringify(p.bindings2),
    );
  let added = 0;
  for (const raw of incoming) {
    if (!isPlainObject(raw)) continue;
    const bindings = "bindings" in raw ? raw.bindings : raw;
    if (!isPlainObject(bindings) || !Object.keys(bindings).some((id) => known.has(id))) continue;
    let name = typeof raw.name === "string" && raw.name.trim() ? raw.name.trim() : "Imported shortcuts";
    if (list.some((p) => p.name === name)) name = `${name} (imported)`;
    const profile: ShortcutProfile = {
      id: newProfileId(now),
      name: uniqueProfileName(name, list),
      createdAt: typeof raw.createdAt === "number" ? raw.createdAt : now,
      updatedAt: typeof raw.updatedAt === "number" ? raw.updatedAt : now,
      bindings: normaliseBindings(bindings, readUnbound()),
      bindings2: normaliseSecondaryBindings(raw.bindings2),
    };
    if (sameAs(profile)) continue;
    list.push(profile);
    added++;
  }
  if (added > 0) saveProfiles(list, activeId);
  return added;
}

export function applySettingsSnapshot(
  snapshot: SettingsSnapshot,
  mode: "replace" | "addAsProfiles" = "replace",
  ctx: LibraryContext = libraryContext(),
): number {
  let count = 0;
  const state = ctx.main.getState();
  const app: Json = {};
  for (const key of APP_SETTING_KEYS) {
    const incoming = snapshot.app[key];
    if (!compatible(state[key], incoming)) continue;
    app[key] = key === "textStyles" ? normaliseTextStyles(incoming) : incoming;
    count++;
  }
  if (count > 0) state.update(app as Partial<MainStore>);
  const quick = ctx.quickNotes.getState();
  const quickValues: Json = {};
  for (const key of QUICK_NOTE_SETTING_KEYS) {
    if (!compatible(quick[key], snapshot.quickNotes[key])) continue;
    quickValues[key] = snapshot.quickNotes[key];
    count++;
  }
  if (Object.keys(quickValues).length > 0) quick.update(quickValues as Partial<QuickNotesState>);
  if (mode === "addAsProfiles") return count + addImportedShortcutProfiles(snapshot.shortcuts);
  for (const key of SHORTCUT_KEYS) {
    const value = snapshot.shortcuts[key];
    if (typeof value === "string" && writeKey(key, value)) count++;
  }
  return count;
}

// `read` is the file's text when it was asked for already.
export async function restoreSettingsFromDisk(
  ctx: LibraryContext = libraryContext(),
  read?: Promise<string | null>,
): Promise<boolean> {
  let text: string | null;
  try {
    text = await (read ?? ctx.storage.readSettingsFile());
  } catch {
    return false;
  }
  const snapshot = parseSettingsSnapshot(text);
  if (!snapshot) return false;
  return applySettingsSnapshot(snapshot, "replace", ctx) > 0;
}

export function startSettingsFile(ctx: LibraryContext = libraryContext()): () => void {
  const writer = startDebouncedWriter({
    name: "settings.json",
    delayMs: SETTINGS_WRITE_DELAY_MS,
    contents: () => {
      const state = ctx.main.getState();
      if (!state.noteContentsHydrated || state.storageLoadFailed) return null;
      const snapshot = buildSettingsSnapshot(ctx);
      return { key: JSON.stringify(snapshot), text: () => settingsFileText(snapshot) };
    },
    save: (text) => ctx.storage.saveSettingsFile(text),
  });
  const schedule = writer.schedule;
  const rearm = setInterval(schedule, SETTINGS_REARM_MS);
  const unsubscribers = [
    alsoWriteBack(writer.rewrite),
    ctx.main.subscribe((state, prev) => {
      if (!state.noteContentsHydrated) return;
      if (!prev.noteContentsHydrated || APP_SETTING_KEYS.some((key) => state[key] !== prev[key])) schedule();
    }),
    ctx.quickNotes.subscribe((state, prev) => {
      if (QUICK_NOTE_SETTING_KEYS.some((key) => state[key] !== prev[key])) schedule();
    }),
  ];
  // The shortcut entries live in local storage, outside the stores; their saves announce themselves.
  if (typeof window !== "undefined") {
    window.addEventListener(SHORTCUTS_UPDATED_EVENT, schedule);
    unsubscribers.push(() => window.removeEventListener(SHORTCUTS_UPDATED_EVENT, schedule));
  }
  if (ctx.main.getState().noteContentsHydrated) schedule();
  return () => {
    unsubscribers.forEach((u) => u());
    clearInterval(rearm);
    writer.stop();
  };
}

// ---- Export and import through the file dialogs ------------------------------------------------

interface SettingsDialogs {
  saveFile: typeof saveFile;
  openFile: typeof openFile;
}

const shellDialogs: SettingsDialogs = { saveFile, openFile };
const SETTINGS_FILTER = () => [{ name: "Tovrin settings", extensions: ["json"] }];

export async function exportSettings(
  ctx: LibraryContext = libraryContext(),
  dialogs: SettingsDialogs = shellDialogs,
): Promise<string | null> {
  let path: string | null;
  try {
    path = await dialogs.saveFile({ defaultPath: `Tovrin settings ${localDayKey()}.json`, filters: SETTINGS_FILTER() });
  } catch (error) {
    raiseNotice({ kind: "error", title: "settingsExportFailedTitle", detail: failureText(error) });
    return null;
  }
  if (!path) return null;
  try {
    await ctx.storage.writeChosenTextFile(path, settingsFileText(buildSettingsSnapshot(ctx)));
  } catch (error) {
    raiseNotice({ kind: "error", title: "settingsExportFailedTitle", detail: failureText(error) });
    return null;
  }
  raiseNotice({ kind: "success", title: "settingsExportedTitle", text: "settingsExportedText" });
  return path;
}

type SettingsImportChoice = { kind: "cancelled" } | { kind: "failed" } | { kind: "ready"; snapshot: SettingsSnapshot };

// Picks and reads a settings file; the interface asks "Replace your settings?" before applying it.
export async function chooseSettingsImport(
  ctx: LibraryContext = libraryContext(),
  dialogs: SettingsDialogs = shellDialogs,
): Promise<SettingsImportChoice> {
  let text: string;
  try {
    const path = await dialogs.openFile({ filters: SETTINGS_FILTER() });
    if (!path) return { kind: "cancelled" };
    text = await ctx.storage.readChosenTextFile(path);
  } catch (error) {
    raiseNotice({ kind: "error", title: "settingsImportFailedTitle", detail: failureText(error) });
    return { kind: "failed" };
  }
  const snapshot = parseSettingsSnapshot(text);
  if (!snapshot) {
    raiseNotice({ kind: "error", title: "settingsImportFailedTitle", text: "settingsImportNotSettings" });
    return { kind: "failed" };
  }
  return { kind: "ready", snapshot };
}

// Applies a confirmed import (the file's shortcuts become extra profiles); the page then reloads.
export function applySettingsImport(snapshot: SettingsSnapshot, ctx: LibraryContext = libraryContext()): number {
  return applySettingsSnapshot(snapshot, "addAsProfiles", ctx);
}
