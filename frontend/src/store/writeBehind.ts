// Write-behind storage of the main store: a burst of changes is written once, 400 ms after the
// last one, and at once when the page is hidden or unloaded. A full storage keeps the last entry
// written and the state in memory, and warns once until a write succeeds; the next change tries again.
import type { PersistStorage, StorageValue } from "zustand/middleware";
import { raiseNotice } from "../host/notices";
import { isQuotaError, readKey } from "./localStore";

export const WRITE_BEHIND_DELAY_MS = 400;

const WIDE = /[\u0100-\uffff]/g;

// A page string holding any character above U+00FF is kept at two bytes a character as a whole,
// so a large entry with a few such characters (a bullet glyph in the preferences) doubles in size
// when read back. When they are few, writing each UTF-16 unit as a \uXXXX escape keeps the text
// at one byte a character; the JSON value read back is the same. Mostly wide text is kept raw.
export function narrowJson(text: string): string {
  let wide = 0;
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) > 0xff && 5 * ++wide >= text.length) return text;
  }
  if (wide === 0) return text;
  return text.replace(WIDE, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

interface Pending<S> {
  key: string;
  value: StorageValue<S>;
}

export interface WriteBehindStorage<S> extends PersistStorage<S> {
  flush(): void;
  // While loading, writes are held back; finishing the load writes the last one or drops it.
  beginLoad(): void;
  endLoad(write: boolean): void;
  // Stops every write for the rest of the run (the stored entry could not be loaded).
  block(): void;
  dispose(): void;
}

// `encode` turns the state handed to setItem into the form written; it runs when the write is
// made, so a burst of changes builds that form once.
export function createWriteBehindStorage<S>(
  afterWrite?: (value: StorageValue<S>) => void,
  encode?: (state: S) => unknown,
): WriteBehindStorage<S> {
  let pending: Pending<S> | null = null;
  let lastDone: Pending<S> | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let blocked = false;
  let loading = false;
  let heldDuringLoad: Pending<S> | null = null;
  let warned = false;
  const same = (a: Pending<S> | null, key: string, value: StorageValue<S>) =>
    a !== null && a.key === key && a.value.state === value.state && a.value.version === value.version;

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const flush = () => {
    cancel();
    const write = pending;
    pending = null;
    if (!write) return;
    const text = narrowJson(
      JSON.stringify(encode ? { ...write.value, state: encode(write.value.state) } : write.value),
    );
    try {
      // An entry that already holds this text is not written again (after the texts are read at
      // start, the stored form, which holds none, is the same).
      if (readKey(write.key) !== text) globalThis.localStorage.setItem(write.key, text);
    } catch (error) {
      if (!isQuotaError(error)) throw error;
      if (warned) return;
      warned = true;
      console.warn("localStorage quota exceeded — state not persisted for this update.");
      raiseNotice({ kind: "warning", title: "noticeQuotaTitle", text: "noticeQuotaText" });
      return;
    }
    warned = false;
    lastDone = write;
    afterWrite?.(write.value);
  };

  const onHidden = () => {
    if (typeof document === "undefined" || document.visibilityState === "hidden") flush();
  };
  if (typeof window !== "undefined") {
    window.addEventListener("beforeunload", flush);
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", onHidden);
  }

  return {
    getItem(key) {
      if (pending?.key === key) flush();
      lastDone = null;
      const text = readKey(key);
      if (text === null) return null;
      return JSON.parse(text) as StorageValue<S>;
    },
    setItem(key, value) {
      if (loading) {
        heldDuringLoad = { key, value };
        return;
      }
      if (blocked || same(pending, key, value)) return;
      if (same(lastDone, key, value)) {
        if (pending?.key === key) {
          pending = null;
          cancel();
        }
        return;
      }
      pending = { key, value };
      cancel();
      timer = setTimeout(flush, WRITE_BEHIND_DELAY_MS);
    },
    removeItem(key) {
      if (pending?.key === key) {
        pending = null;
        cancel();
      }
      try {
        globalThis.localStorage.removeItem(key);
      } catch {
        // dropped
      }
    },
    flush,
    beginLoad() {
      loading = true;
    },
    endLoad(write) {
      loading = false;
      const held = heldDuringLoad;
      heldDuringLoad = null;
      if (write && held && !blocked) {
        pending = held;
        flush();
      }
    },
    block() {
      blocked = true;
      pending = null;
      cancel();
    },
    dispose() {
      cancel();
      if (typeof window !== "undefined") {
        window.removeEventListener("beforeunload", flush);
        window.removeEventListener("pagehide", flush);
        document.removeEventListener("visibilitychange", onHidden);
      }
    },
  };
}
