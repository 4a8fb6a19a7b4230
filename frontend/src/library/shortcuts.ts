// Keyboard shortcuts: the catalogue of shortcut ids with their default keys, the profiles kept in
// local storage, the normalisation every read applies, clash checks, keymap files and matching.
import { LOCAL_KEYS, readLocal, writeLocal } from "../store/localKeys";
import { isPlainObject } from "../store/localStore";
import type { BulletPreset } from "../store/preferences";

export type KeyList = string[];
export type Bindings = Record<string, KeyList>;

export interface ShortcutProfile {
  id: string;
  name: string;
  createdAt: number;
  updatedAt: number;
  bindings: Bindings;
  bindings2: Bindings;
}

// The shortcut entries, in the order the settings file lists them.
export const SHORTCUT_KEYS = [
  LOCAL_KEYS.shortcutBindings,
  LOCAL_KEYS.shortcutUnbound,
  LOCAL_KEYS.shortcutProfiles,
  LOCAL_KEYS.activeShortcutProfile,
].map((spec) => spec.key);
export const SHORTCUTS_UPDATED_EVENT = "shortcuts-updated";

// id, default keys, default secondary keys, action label
const CATALOGUE_ROWS: [string, string, string, string][] = [
  ["save", "Ctrl+S", "", "Save checkpoint"],
  ["save-as", "Ctrl+Shift+S", "", "Save As (Markdown)"],
  ["save-as-html", "", "", "Save As (HTML)"],
  ["undo", "Ctrl+Z", "", "Undo"],
  ["redo", "Ctrl+Y", "Ctrl+Shift+Z", "Redo"],
  ["paste-plain", "Ctrl+Alt+V", "", "Paste without formatting"],
  ["copy-markdown", "", "", "Copy Markdown"],
  ["copy-formatting", "Ctrl+Shift+C", "", "Copy formatting"],
  ["paste-formatting", "Ctrl+Shift+V", "", "Paste formatting"],
  ["bold", "Ctrl+B", "", "Bold"],
  ["italic", "Ctrl+I", "", "Italic"],
  ["underline", "Ctrl+U", "", "Underline / inline code"],
  ["strike", "", "", "Strikethrough"],
  ["inline-code", "", "", "Inline code"],
  ["increase-font-size", "Ctrl+Shift+>", "", "Increase font size"],
  ["decrease-font-size", "Ctrl+Shift+<", "", "Decrease font size"],
  ["open-font-family-menu", "", "", "Open Font Family menu"],
  ["open-font-size-menu", "", "", "Open Font Size presets"],
  ["paragraph", "", "", "Paragraph"],
  ["heading1", "", "", "Heading 1"],
  ["heading2", "", "", "Heading 2"],
  ["heading3", "", "", "Heading 3"],
  ["heading4", "", "", "Heading 4"],
  ["heading5", "", "", "Heading 5"],
  ["heading6", "", "", "Heading 6"],
  ["open-heading-menu", "", "", "Open Heading menu"],
  ["clear-formatting", "", "", "Clear formatting"],
  ["clear-everything", "", "", "Clear everything (marks + blocks)"],
  ["open-format-menu", "", "", "Open Format menu"],
  ["alignleft", "Ctrl+L", "", "Align left"],
  ["aligncenter", "", "", "Align center"],
  ["alignright", "Ctrl+R", "", "Align right"],
  ["alignjustify", "", "", "Align justify"],
  ["open-alignment-menu", "Ctrl+E", "", "Open Alignment menu"],
  ["bullet-list", "", "", "Bullet list"],
  ["ordered-list", "", "", "Ordered list"],
  ["task-list", "", "", "Checklist"],
  ["open-list-menu", "", "", "Open List menu"],
  ["outdent", "Shift+Tab", "", "Outdent"],
  ["indent", "Tab", "", "Indent"],
  ["blockquote", "", "", "Blockquote"],
  ["code-block", "", "", "Code block"],
  ["insert-image", "", "", "Insert image"],
  ["add-edit-link", "Ctrl+Shift+K", "", "Add / edit link"],
  ["horizontal-divider", "", "", "Horizontal divider"],
  ["insert-date", "Alt+Shift+D", "Ctrl+;", "Insert date"],
  ["insert-time", "Alt+Shift+T", "", "Insert time"],
  ["insert-date-time", "Alt+Shift+M", "", "Insert date & time"],
  ["open-date-time-customize", "", "", "Open Date & Time customization"],
  ["open-insert-menu", "Ctrl+Shift+A", "", "Open Insert menu"],
  ["apply-text-color", "", "", "Apply last text color"],
  ["apply-highlight-color", "", "", "Apply last highlight color"],
  ["open-text-color-palette", "", "", "Open Text Color Palette"],
  ["open-highlight-color-palette", "", "", "Open Highlight Color Palette"],
  ["open-tags-menu", "", "", "Open Tags menu"],
  ["open-view-menu", "", "", "Open View menu"],
  ["toggle-spellcheck", "", "", "Toggle spellcheck"],
  ["toggle-line-numbers", "", "", "Toggle line numbers"],
  ["toggle-status-bar", "", "", "Toggle status bar"],
  ["toggle-minimap", "", "", "Toggle minimap"],
  ["toggle-breadcrumb", "", "", "Toggle breadcrumb"],
  ["toggle-theme", "", "", "Toggle light / dark theme"],
  ["version-history", "", "", "Open version history"],
  ["palette", "Ctrl+P", "", "Command palette"],
  ["find", "Ctrl+Shift+F", "", "Find in all notes"],
  ["gotoline", "Ctrl+G", "", "Go to line"],
  ["closetab", "Ctrl+W", "", "Close active tab"],
  ["nexttab", "Ctrl+Tab", "", "Cycle tabs forward"],
  ["lefttab", "Ctrl+PgUp", "", "Switch to left tab"],
  ["righttab", "Ctrl+PgDn", "", "Switch to right tab"],
  ["reopen", "Ctrl+Shift+T", "", "Reopen closed tab"],
  ["acceptai", "Ctrl+↵", "", "Accept all pending AI changes"],
  ["rejectai", "Ctrl+Shift+⌫", "", "Reject all pending AI changes"],
  ["rename", "F2", "", "Rename selected note or section"],
  ["replace", "Ctrl+F", "", "Find"],
  ["mark", "Ctrl+M", "", "Open Mark tab"],
  ["quick-mark", "", "", "Mark word under cursor"],
  ["recolor", "", "", "Open Recolor tab"],
  ["open-settings", "F4", "", "Open Settings"],
  ["open-home", "Alt+Home", "", "Open Home"],
  ["open-my-pemro", "", "", "Open My Tovrin"],
  ["dir-rtl", "", "", "Set editor direction to RTL"],
  ["dir-ltr", "", "", "Set editor direction to LTR"],
  ["toggle-sidebar", "Ctrl+J", "", "Toggle left sidebar (Explorer)"],
  ["toggle-ai-chat", "Ctrl+K", "", "Toggle AI chat panel"],
  ["reference-ai", "Alt+K", "", "Reference selection in AI chat"],
  ["focus-mode", "F11", "", "Enter / exit focus mode"],
  ["new-notebook", "", "", "New notebook"],
  ["new-section", "", "", "New section"],
  ["new-note", "Ctrl+N", "", "New note"],
  ["open-quick-notes", "Ctrl+Q", "", "Open Quick Notes"],
  ["new-quick-note", "Ctrl+Shift+A", "", "New Quick Note"],
  ["open-quick-note-drafts", "Ctrl+Shift+D", "", "Open Quick Note Drafts"],
  ["search-quick-notes", "Ctrl+F", "", "Search Quick Notes"],
  ["open-calendar", "", "", "Open calendar"],
  ["back-overview", "Alt+←", "", "Back to notebook overview"],
  ["prev-change", "Ctrl+[", "", "Previous AI change"],
  ["next-change", "Ctrl+]", "", "Next AI change"],
  ["zoom-in", "Ctrl+=", "", "Zoom in focused panel"],
  ["zoom-out", "Ctrl+-", "", "Zoom out focused panel"],
  ["zoom-reset", "Ctrl+0", "", "Reset focused panel zoom"],
  ["reuse-last-action", "Alt+R", "", "Reuse last command-palette action"],
];

export function parseKeys(text: string): KeyList {
  if (!text) return [];
  const parts = text.split("+");
  // A trailing "+" is the plus key itself.
  if (parts.at(-1) === "" && parts.length > 1) {
    parts.pop();
    parts[parts.length - 1] += "+";
  }
  return parts;
}

export interface ShortcutDefinition {
  id: string;
  keys: KeyList;
  keys2: KeyList;
  action: string;
}

export const SHORTCUTS: ShortcutDefinition[] = CATALOGUE_ROWS.map(([id, keys, keys2, action]) => ({
  id,
  keys: parseKeys(keys),
  keys2: parseKeys(keys2),
  action,
}));
const BY_ID = new Map(SHORTCUTS.map((s) => [s.id, s]));
export const QUICK_NOTES_WINDOW_SHORTCUTS = ["new-quick-note", "open-quick-note-drafts", "search-quick-notes"];

const RETIRED: Record<string, string[][]> = {
  "open-quick-note-drafts": [["Ctrl+D", "Ctrl+Shift+D"]],
  "insert-date": [["Ctrl+Shift+D", "Alt+Shift+D"]],
  "insert-time": [["Ctrl+Shift+T", "Alt+Shift+T"]],
  "insert-date-time": [["Ctrl+Shift+M", "Alt+Shift+M"]],
  find: [["Ctrl+F", "Ctrl+Shift+F"]],
  mark: [["Ctrl+H", "Ctrl+M"]],
  "toggle-sidebar": [["Ctrl+K", "Ctrl+J"]],
  "toggle-ai-chat": [["Ctrl+L", "Ctrl+K"]],
  acceptai: [["Ctrl+J", "Ctrl+↵"]],
  "open-settings": [["Ctrl+,", "F4"]],
  "open-insert-menu": [["", "Ctrl+Shift+A"]],
  outdent: [["", "Shift+Tab"]],
  indent: [["", "Tab"]],
  "paste-plain": [
    ["", "Ctrl+Alt+V"],
    ["Ctrl+Shift+V", "Ctrl+Alt+V"],
  ],
  "dir-ltr": [
    ["Ctrl+Alt+L", ""],
    ["Ctrl+Shift+←", ""],
  ],
  "dir-rtl": [
    ["Ctrl+Alt+R", ""],
    ["Ctrl+Shift+→", ""],
  ],
  aligncenter: [["Ctrl+E", ""]],
  "open-alignment-menu": [["", "Ctrl+E"]],
  "add-edit-link": [["", "Ctrl+Shift+K"]],
};

const MODIFIERS = ["Ctrl", "Alt", "Shift", "⌘"];
const SYMBOLS: Record<string, string> = { "⌃": "Ctrl", "⌥": "Alt", "⇧": "Shift" };
const sameKeys = (a: KeyList, b: KeyList) => a.length === b.length && a.every((k, i) => k === b[i]);
export const keysText = (keys: KeyList) => keys.join("+");

export function isValidKeyList(keys: KeyList): boolean {
  if (keys.length === 0) return true;
  const last = keys[keys.length - 1];
  if (MODIFIERS.includes(last)) return false;
  return (
    keys.some((k) => k === "Ctrl" || k === "Alt" || k === "Shift") || /^F([1-9]|1[0-2])$/.test(last) || last === "Tab"
  );
}

function readKeyList(value: unknown): KeyList {
  if (!Array.isArray(value)) return [];
  return value.filter((k): k is string => typeof k === "string").map((k) => SYMBOLS[k] ?? k);
}

export function normaliseBindings(stored: unknown, unbound: Set<string> = new Set()): Bindings {
  const source = isPlainObject(stored) ? stored : {};
  const result: Bindings = Object.fromEntries(SHORTCUTS.map((s) => [s.id, [...s.keys]]));
  for (const shortcut of SHORTCUTS) {
    if (!(shortcut.id in source)) continue;
    let keys = readKeyList(source[shortcut.id]);
    const keepEmpty = keys.length === 0 && unbound.has(shortcut.id);
    if (!keepEmpty) {
      for (const [from, to] of RETIRED[shortcut.id] ?? []) {
        if (sameKeys(keys, parseKeys(from))) {
          keys = parseKeys(to);
          break;
        }
      }
    }
    result[shortcut.id] = isValidKeyList(keys) ? keys : [...shortcut.keys];
  }
  if (result.blockquote.length > 0 && sameKeys(result.blockquote, result["copy-formatting"])) result.blockquote = [];
  return result;
}

export function normaliseSecondaryBindings(stored: unknown): Bindings {
  const source = isPlainObject(stored) ? stored : {};
  const result: Bindings = {};
  for (const shortcut of SHORTCUTS) {
    if (!(shortcut.id in source)) continue;
    const keys = readKeyList(source[shortcut.id]);
    result[shortcut.id] = isValidKeyList(keys) ? keys : [...shortcut.keys2];
  }
  return result;
}

export const primaryKeys = (profile: ShortcutProfile, id: string): KeyList =>
  profile.bindings[id] ?? BY_ID.get(id)?.keys ?? [];
export const secondaryKeys = (profile: ShortcutProfile, id: string): KeyList =>
  profile.bindings2[id] ?? BY_ID.get(id)?.keys2 ?? [];

// ---- Storage -----------------------------------------------------------------------------------

export function readUnbound(): Set<string> {
  return readLocal(LOCAL_KEYS.shortcutUnbound);
}

export function writeUnbound(set: Set<string>): void {
  writeLocal(LOCAL_KEYS.shortcutUnbound, set);
}

const base36 = (n: number) => n.toString(36);
export function newProfileId(now = Date.now()): string {
  let random = "";
  for (let i = 0; i < 6; i++) random += base36(Math.floor(Math.random() * 36));
  return `profile-${base36(now)}-${random}`;
}

function defaultProfile(bindings: Bindings, now = Date.now()): ShortcutProfile {
  return { id: "default", name: "Default", createdAt: now, updatedAt: now, bindings, bindings2: {} };
}

function profileFrom(raw: Record<string, unknown>, unbound: Set<string>, now: number): ShortcutProfile {
  return {
    id: typeof raw.id === "string" && raw.id.trim() ? raw.id : newProfileId(now),
    name: typeof raw.name === "string" && raw.name.trim() ? raw.name : "Imported Profile",
    createdAt: typeof raw.createdAt === "number" ? raw.createdAt : now,
    updatedAt: typeof raw.updatedAt === "number" ? raw.updatedAt : now,
    bindings: normaliseBindings(raw.bindings, unbound),
    bindings2: normaliseSecondaryBindings(raw.bindings2),
  };
}

let cachedActive: ShortcutProfile | null = null;

export function loadProfiles(now = Date.now()): { profiles: ShortcutProfile[]; activeId: string } {
  const unbound = readUnbound();
  const stored = readLocal(LOCAL_KEYS.shortcutProfiles);
  const profiles = Array.isArray(stored)
    ? stored.filter(isPlainObject).map((raw) => profileFrom(raw, unbound, now))
    : [];
  if (profiles.length === 0) {
    const profile = defaultProfile(normaliseBindings(readLocal(LOCAL_KEYS.shortcutBindings), unbound), now);
    saveProfiles([profile], profile.id);
    return { profiles: [profile], activeId: profile.id };
  }
  const storedActive = readLocal(LOCAL_KEYS.activeShortcutProfile);
  const activeId = profiles.some((p) => p.id === storedActive) ? storedActive! : profiles[0].id;
  return { profiles, activeId };
}

export function saveProfiles(profiles: ShortcutProfile[], activeId: string): void {
  const list = profiles.length > 0 ? profiles : [defaultProfile(normaliseBindings(null))];
  const active = list.find((p) => p.id === activeId) ?? list[0];
  writeLocal(LOCAL_KEYS.shortcutProfiles, list);
  writeLocal(LOCAL_KEYS.activeShortcutProfile, active.id);
  writeLocal(LOCAL_KEYS.shortcutBindings, active.bindings);
  cachedActive = null;
  if (typeof window !== "undefined") window.dispatchEvent(new Event(SHORTCUTS_UPDATED_EVENT));
}

export function activeProfile(): ShortcutProfile {
  if (!cachedActive) {
    const { profiles, activeId } = loadProfiles();
    cachedActive = profiles.find((p) => p.id === activeId)!;
  }
  return cachedActive;
}

export function forgetActiveProfile(): void {
  cachedActive = null;
}

if (typeof window !== "undefined") {
  window.addEventListener(SHORTCUTS_UPDATED_EVENT, forgetActiveProfile);
  // Another window of the same profile changed the shortcut entries.
  window.addEventListener("storage", (event) => {
    if (event.key === null || SHORTCUT_KEYS.includes(event.key)) forgetActiveProfile();
  });
}

export function setActiveProfile(id: string): void {
  const { profiles } = loadProfiles();
  saveProfiles(profiles, id);
}

export function uniqueProfileName(name: string, profiles: ShortcutProfile[]): string {
  const taken = new Set(profiles.map((p) => p.name));
  if (!taken.has(name)) return name;
  for (let n = 2; ; n++) if (!taken.has(`${name} (${n})`)) return `${name} (${n})`;
}

export function createProfile(now = Date.now()): ShortcutProfile {
  const { profiles, activeId } = loadProfiles(now);
  const active = profiles.find((p) => p.id === activeId)!;
  const profile: ShortcutProfile = {
    id: newProfileId(now),
    name: uniqueProfileName(`Custom Profile ${profiles.length}`, profiles),
    createdAt: now,
    updatedAt: now,
    bindings: { ...active.bindings },
    bindings2: { ...active.bindings2 },
  };
  saveProfiles([...profiles, profile], profile.id);
  return profile;
}

export function renameProfile(id: string, name: string): void {
  if (!name.trim()) return;
  const { profiles, activeId } = loadProfiles();
  saveProfiles(
    profiles.map((p) => (p.id === id ? { ...p, name, updatedAt: Date.now() } : p)),
    activeId,
  );
}

export function deleteProfile(id: string): boolean {
  const { profiles, activeId } = loadProfiles();
  if (profiles.length <= 1 || !profiles.some((p) => p.id === id)) return false;
  const rest = profiles.filter((p) => p.id !== id);
  saveProfiles(rest, activeId === id ? rest[0].id : activeId);
  return true;
}

export function updateUnbound(oldBindings: Bindings, newBindings: Bindings): void {
  const unbound = readUnbound();
  for (const id of Object.keys(newBindings)) {
    if ((oldBindings[id]?.length ?? 0) > 0 && newBindings[id].length === 0) unbound.add(id);
    if (newBindings[id].length > 0) unbound.delete(id);
  }
  writeUnbound(unbound);
}

export function updateActiveBindings(bindings: Bindings, bindings2?: Bindings): void {
  const { profiles, activeId } = loadProfiles();
  const active = profiles.find((p) => p.id === activeId)!;
  updateUnbound(active.bindings, bindings);
  const unbound = readUnbound();
  const next: ShortcutProfile = {
    ...active,
    bindings: normaliseBindings(bindings, unbound),
    bindings2: bindings2 ? normaliseSecondaryBindings(bindings2) : active.bindings2,
    updatedAt: Date.now(),
  };
  saveProfiles(
    profiles.map((p) => (p.id === activeId ? next : p)),
    activeId,
  );
}

// Resetting answers the bindings it replaced, so that they can be put back for a while.
export function resetActiveBindings(): { bindings: Bindings; bindings2: Bindings } {
  const { profiles, activeId } = loadProfiles();
  const active = profiles.find((p) => p.id === activeId)!;
  const next = {
    ...active,
    bindings: Object.fromEntries(SHORTCUTS.map((s) => [s.id, [...s.keys]])),
    bindings2: {},
    updatedAt: Date.now(),
  };
  saveProfiles(
    profiles.map((p) => (p.id === activeId ? next : p)),
    activeId,
  );
  return { bindings: active.bindings, bindings2: active.bindings2 };
}

// ---- Clashes -----------------------------------------------------------------------------------

export type Clash =
  { kind: "shortcut"; id: string; action: string } | { kind: "bullet"; presetId: string; name: string };

// What already uses these keys, when giving them to `target` (a shortcut id, or a bullet preset).
export function findClash(
  keys: KeyList,
  target: { shortcutId: string } | { presetId: string },
  profile: ShortcutProfile,
  presets: BulletPreset[],
): Clash | null {
  if (keys.length === 0) return null;
  const targetId = "shortcutId" in target ? target.shortcutId : null;
  const targetQuick = targetId !== null && QUICK_NOTES_WINDOW_SHORTCUTS.includes(targetId);
  for (const shortcut of SHORTCUTS) {
    if (shortcut.id === targetId) continue;
    const quick = QUICK_NOTES_WINDOW_SHORTCUTS.includes(shortcut.id);
    // The quick-notes window has its own keys; a bullet preset is not checked against them.
    if (targetId !== null ? quick !== targetQuick : quick) continue;
    if (sameKeys(primaryKeys(profile, shortcut.id), keys) || sameKeys(secondaryKeys(profile, shortcut.id), keys)) {
      return { kind: "shortcut", id: shortcut.id, action: shortcut.action };
    }
  }
  if (targetQuick) return null;
  for (const preset of presets) {
    if ("presetId" in target && preset.id === target.presetId) continue;
    if (
      (preset.shortcut && sameKeys(preset.shortcut, keys)) ||
      (preset.shortcut2 && sameKeys(preset.shortcut2, keys))
    ) {
      return { kind: "bullet", presetId: preset.id, name: preset.name };
    }
  }
  return null;
}

// ---- Key presses -------------------------------------------------------------------------------

const CODE_KEYS: Record<string, [string, string]> = {
  Semicolon: [";", ":"],
  Quote: ["'", '"'],
  Comma: [",", "<"],
  Period: [".", ">"],
  Slash: ["/", "?"],
  Backslash: ["\\", "|"],
  BracketLeft: ["[", "{"],
  BracketRight: ["]", "}"],
  Backquote: ["`", "~"],
  Minus: ["-", "_"],
  Equal: ["=", "+"],
};
const NAMED: Record<string, string> = {
  " ": "Space",
  Spacebar: "Space",
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  Backspace: "⌫",
  Enter: "↵",
  Escape: "Esc",
  PageUp: "PgUp",
  PageDown: "PgDn",
};
const NUMPAD: Record<string, string> = {
  NumpadAdd: "Num+",
  NumpadSubtract: "Num-",
  NumpadMultiply: "Num*",
  NumpadDivide: "Num/",
  NumpadDecimal: "Num.",
  NumpadEnter: "NumEnter",
};

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

// The key list of a press, named by the physical key so that shortcuts work with any layout.
export function keysOfPress(event: KeyPress): KeyList {
  if (["Control", "Alt", "Shift", "Meta", "OS"].includes(event.key)) return [];
  const keys: KeyList = [];
  if (event.ctrlKey) keys.push("Ctrl");
  if (event.altKey) keys.push("Alt");
  if (event.shiftKey) keys.push("Shift");
  if (event.metaKey) keys.push("⌘");
  let name: string;
  const letter = /^Key([A-Z])$/.exec(event.code);
  const digit = /^Digit([0-9])$/.exec(event.code);
  const numpad = /^Numpad([0-9])$/.exec(event.code);
  if (letter) name = letter[1];
  else if (digit) name = digit[1];
  else if (numpad) name = `Num${numpad[1]}`;
  else if (NUMPAD[event.code]) name = NUMPAD[event.code];
  else if (CODE_KEYS[event.code]) name = CODE_KEYS[event.code][event.shiftKey ? 1 : 0];
  else if (NAMED[event.key]) name = NAMED[event.key];
  else name = event.key.length === 1 ? event.key.toUpperCase() : event.key;
  keys.push(name);
  return keys;
}

export interface MatchContext {
  capturing?: boolean;
  quickNotesLibraryShown?: boolean;
}

export function matchesShortcut(
  id: string,
  keys: KeyList,
  profile: ShortcutProfile = activeProfile(),
  context: MatchContext = {},
): boolean {
  if (context.capturing || keys.length === 0) return false;
  const hit = (sid: string) =>
    sameKeys(primaryKeys(profile, sid), keys) ||
    (secondaryKeys(profile, sid).length > 0 && sameKeys(secondaryKeys(profile, sid), keys));
  if (!hit(id)) return false;
  if (context.quickNotesLibraryShown && !QUICK_NOTES_WINDOW_SHORTCUTS.includes(id)) {
    if (QUICK_NOTES_WINDOW_SHORTCUTS.some(hit)) return false;
  }
  return true;
}

// ---- Keymap files ------------------------------------------------------------------------------

export function keymapFileName(profileName: string): string {
  const slug = profileName
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return `pemro-keymap-${slug || "profile"}.json`;
}

export const withJsonExtension = (path: string) => (path.endsWith(".json") ? path : `${path}.json`);

export function keymapFileText(profile: ShortcutProfile): string {
  return JSON.stringify(profile, null, 2);
}

export type KeymapImport = { ok: true; profile: ShortcutProfile } | { ok: false; reason: "notJson" | "invalid" };

// Reads a keymap file as a new profile (not yet saved).
export function keymapFromText(text: string, existing: ShortcutProfile[], now = Date.now()): KeymapImport {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, reason: "notJson" };
  }
  if (!isPlainObject(value)) return { ok: false, reason: "invalid" };
  const bindings = "bindings" in value ? value.bindings : value;
  if (!isPlainObject(bindings) || !Object.keys(bindings).some((id) => BY_ID.has(id)))
    return { ok: false, reason: "invalid" };
  const name = typeof value.name === "string" && value.name.trim() ? value.name : "Imported Profile";
  return {
    ok: true,
    profile: {
      id: newProfileId(now),
      name: uniqueProfileName(name, existing),
      createdAt: typeof value.createdAt === "number" ? value.createdAt : now,
      updatedAt: typeof value.updatedAt === "number" ? value.updatedAt : now,
      bindings: normaliseBindings(bindings, readUnbound()),
      bindings2: normaliseSecondaryBindings(value.bindings2),
    },
  };
}

export function addProfile(profile: ShortcutProfile, makeActive: boolean): void {
  const { profiles, activeId } = loadProfiles();
  saveProfiles([...profiles, profile], makeActive ? profile.id : activeId);
}
