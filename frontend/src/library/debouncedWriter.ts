// A file written a pause after the last change (library.json, settings.json): the text is built when
// the pause ends, an unchanged text is not written again, and a failed write lets the next one
// through. Hiding or leaving the page writes a pending change at once.

// `T` is what is handed to `save`: the file's text, or its bytes.
interface DebouncedFile<T = string> {
  // The file's name, for the console message of a failed write.
  name: string;
  delayMs: number;
  // What would be written now, or null while nothing may be written: `key` is compared with the
  // last write, piece by piece, and `text` builds the file only when it differs. A large file
  // gives its text in the pieces it is built from, which its builder keeps anyway, so the last
  // write's text is not held a second time.
  contents: () => { key: string | readonly string[]; text: () => T } | null;
  save: (text: T) => Promise<unknown>;
}

interface DebouncedWriter {
  // Starts the pause again.
  schedule: () => void;
  // Writes the file again after the pause even when its text is unchanged: the file is gone.
  rewrite: () => void;
  // Drops a pending write and the page listeners.
  stop: () => void;
}

function sameKey(a: string | readonly string[] | null, b: string | readonly string[]): boolean {
  if (a === null || typeof a === "string" || typeof b === "string") return a === b;
  return a.length === b.length && a.every((piece, i) => piece === b[i]);
}

export function startDebouncedWriter<T>(file: DebouncedFile<T>): DebouncedWriter {
  let lastKey: string | readonly string[] | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const fire = () => {
    timer = null;
    const contents = file.contents();
    if (contents === null || sameKey(lastKey, contents.key)) return;
    lastKey = contents.key;
    const text = contents.text();
    queueMicrotask(() => {
      file.save(text).catch((error) => {
        lastKey = null;
        console.error(`Failed to save ${file.name}:`, error);
      });
    });
  };
  const schedule = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(fire, file.delayMs);
  };
  const flushNow = () => {
    if (timer === null) return;
    clearTimeout(timer);
    fire();
  };
  const onVisibility = () => {
    if (document.visibilityState === "hidden") flushNow();
  };

  if (typeof document !== "undefined") {
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pagehide", flushNow);
  }
  return {
    schedule,
    rewrite: () => {
      lastKey = null;
      schedule();
    },
    stop: () => {
      if (typeof document !== "undefined") {
        document.removeEventListener("visibilitychange", onVisibility);
        window.removeEventListener("pagehide", flushNow);
      }
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
