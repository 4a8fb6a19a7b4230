// The user's own bindings over the defaults, kept under the shortcut entries of local storage.
import { create } from "zustand";
import { DEFAULT_SHORTCUTS, sameKeys } from "../shortcuts";

const BINDINGS_KEY = "pemro.shortcut.bindings";
const UNBOUND_KEY = "pemro.shortcut.unbound";

function readJson<T>(key: string, fallback: T, valid: (v: unknown) => boolean): T {
  try {
    const value = JSON.parse(window.localStorage.getItem(key) ?? "null");
    return valid(value) ? (value as T) : fallback;
  } catch {
    return fallback;
  }
}

const isKeyList = (v: unknown) => Array.isArray(v) && v.length > 0 && v.every((k) => typeof k === "string");

function readBindings(): Record<string, string[]> {
  const raw = readJson<Record<string, unknown>>(BINDINGS_KEY, {}, (v) => !!v && typeof v === "object" && !Array.isArray(v));
  return Object.fromEntries(Object.entries(raw).filter(([, keys]) => isKeyList(keys))) as Record<string, string[]>;
}

interface Bindings {
  custom: Record<string, string[]>;
  unbound: string[];
  keysOf(id: string): string[] | null;
  bind(id: string, keys: string[]): void;
  unbind(id: string): void;
  reset(): { custom: Record<string, string[]>; unbound: string[] };
  restore(previous: { custom: Record<string, string[]>; unbound: string[] }): void;
  clashOf(id: string, keys: string[]): string | null;
}

function save(custom: Record<string, string[]>, unbound: string[]): void {
  try {
    window.localStorage.setItem(BINDINGS_KEY, JSON.stringify(custom));
    window.localStorage.setItem(UNBOUND_KEY, JSON.stringify(unbound));
  } catch { /* storage unavailable: the bindings hold for this run */ }
}

export const useBindings = create<Bindings>()((set, get) => ({
  custom: readBindings(),
  unbound: readJson<string[]>(UNBOUND_KEY, [], (v) => Array.isArray(v) && v.every((x) => typeof x === "string")),
  keysOf(id) {
    const { custom, unbound } = get();
    if (unbound.includes(id)) return null;
    return custom[id] ?? DEFAULT_SHORTCUTS.find((s) => s.id === id)?.keys ?? null;
  },
  bind(id, keys) {
    // A binding taken from another action leaves that action without one.
    const clash = get().clashOf(id, keys);
    const custom = { ...get().custom, [id]: keys };
    const unbound = get().unbound.filter((x) => x !== id);
    if (clash) {
      delete custom[clash];
      unbound.push(clash);
    }
    save(custom, unbound);
    set({ custom, unbound });
  },
  unbind(id) {
    const custom = { ...get().custom };
    delete custom[id];
    const unbound = [...get().unbound.filter((x) => x !== id), id];
    save(custom, unbound);
    set({ custom, unbound });
  },
  reset() {
    const previous = { custom: get().custom, unbound: get().unbound };
    save({}, []);
    set({ custom: {}, unbound: [] });
    return previous;
  },
  restore(previous) {
    save(previous.custom, previous.unbound);
    set(previous);
  },
  clashOf(id, keys) {
    for (const def of DEFAULT_SHORTCUTS) {
      if (def.id === id) continue;
      const current = get().keysOf(def.id);
      if (current && sameKeys(current, keys)) return def.id;
    }
    return null;
  },
}));
