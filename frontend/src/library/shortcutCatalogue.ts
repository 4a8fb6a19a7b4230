// The shortcut catalogue: every shortcut id with its default keys, and the normalisation every
// read of stored bindings applies (retired defaults moved on, invalid key lists replaced).
import { isPlainObject } from "../store/localStore";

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

interface ShortcutDefinition {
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
export const BY_ID = new Map(SHORTCUTS.map((s) => [s.id, s]));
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
export const sameKeys = (a: KeyList, b: KeyList) => a.length === b.length && a.every((k, i) => k === b[i]);
export const keysText = (keys: KeyList) => keys.join("+");

function isValidKeyList(keys: KeyList): boolean {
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
