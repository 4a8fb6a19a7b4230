// Which shortcut a key press is, and what already uses a key list.
import type { BulletPreset } from "../store/preferences";
import {
  primaryKeys,
  QUICK_NOTES_WINDOW_SHORTCUTS,
  sameKeys,
  secondaryKeys,
  SHORTCUTS,
  type KeyList,
  type ShortcutProfile,
} from "./shortcutCatalogue";
import { activeProfile } from "./shortcutProfiles";

type Clash = { kind: "shortcut"; id: string; action: string } | { kind: "bullet"; presetId: string; name: string };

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

interface KeyPress {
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

interface MatchContext {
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
