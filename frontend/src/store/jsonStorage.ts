// Storage adapters of the smaller stores: plain JSON written at once, and a write-through form
// that skips a write equal (same state object and version) to the last one.
import type { PersistStorage, StorageValue } from "zustand/middleware";
import { readKey, removeKey, writeKey } from "./localStore";

export function plainJsonStorage<S>(): PersistStorage<S> {
  return {
    getItem: (key) => {
      const text = readKey(key);
      return text === null ? null : (JSON.parse(text) as StorageValue<S>);
    },
    setItem: (key, value) => void writeKey(key, JSON.stringify(value)),
    removeItem: (key) => removeKey(key),
  };
}

export function writeThroughStorage<S>(): PersistStorage<S> {
  const plain = plainJsonStorage<S>();
  let last: { key: string; value: StorageValue<S> } | null = null;
  return {
    ...plain,
    setItem: (key, value) => {
      if (last && last.key === key && last.value.state === value.state && last.value.version === value.version) return;
      last = { key, value };
      plain.setItem(key, value);
    },
  };
}

// Memoises a partialize step so one state object always gives the same stored object.
export function memoPartialize<S, P>(build: (state: S) => P): (state: S) => P {
  let last: { state: S; stored: P } | null = null;
  return (state) => {
    if (last?.state !== state) last = { state, stored: build(state) };
    return last.stored;
  };
}
