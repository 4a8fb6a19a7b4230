// Keyboard shortcuts of the whole window. Bindings are key lists such as ["Ctrl", "Shift", "N"].
export interface ShortcutDef {
  id: string;
  keys: string[];
}

export const DEFAULT_SHORTCUTS: ShortcutDef[] = [
  { id: "newNote", keys: ["Ctrl", "N"] },
  { id: "find", keys: ["Ctrl", "F"] },
  { id: "closeTab", keys: ["Ctrl", "W"] },
  { id: "saveVersion", keys: ["Ctrl", "S"] },
  { id: "settings", keys: ["Ctrl", ","] },
  { id: "zoomIn", keys: ["Ctrl", "="] },
  { id: "zoomOut", keys: ["Ctrl", "-"] },
  { id: "zoomReset", keys: ["Ctrl", "0"] },
  { id: "focusMode", keys: ["F11"] },
  { id: "quit", keys: ["Ctrl", "Q"] },
];

// The key list an event presses, modifiers first in a fixed order.
export function eventKeys(event: Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "key" | "code">): string[] {
  const keys: string[] = [];
  if (event.ctrlKey || event.metaKey) keys.push("Ctrl");
  if (event.altKey) keys.push("Alt");
  if (event.shiftKey) keys.push("Shift");
  let key = event.key;
  if (["Control", "Meta", "Alt", "Shift"].includes(key)) return keys;
  if (event.code.startsWith("Key")) key = event.code.slice(3);
  else if (event.code.startsWith("Digit")) key = event.code.slice(5);
  else if (key === "+") key = "=";
  else if (key.length === 1) key = key.toUpperCase();
  keys.push(key);
  return keys;
}

export function sameKeys(a: string[], b: string[]): boolean {
  return a.length === b.length && a.every((k, i) => k.toLowerCase() === b[i].toLowerCase());
}

export function formatKeys(keys: string[]): string {
  return keys.join("+");
}
