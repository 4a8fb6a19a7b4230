// A file written a pause after the last change (library.json, settings.json): the text is built when
// the pause ends, an unchanged text is not written again, and a failed write lets the next one
// through. Hiding or leaving the page writes a pending change at once.

interface DebouncedFile {
  // The file's name, for the console message of a failed write.
  name: string;
  delayMs: number;
  // What would be written now, or null while nothing may be written: `key` is compared with the
  // last write, `text` builds the file only when it differs.
  contents: () => { key: string; text: () => string } | null;
  save: (text: string) => Promise<unknown>;
}

interface DebouncedWriter {
  // Starts the pause again.
  schedule: () => void;
  // Drops a pending write and the page listeners.
  stop: () => void;
}

export function startDebouncedWriter(file: DebouncedFile): DebouncedWriter {
  let lastKey = "";
  let timer: ReturnType<typeof setTimeout> | null = null;

  const fire = () => {
    timer = null;
    const contents = file.contents();
    if (contents === null || contents.key === lastKey) return;
    lastKey = contents.key;
    const text = contents.text();
    queueMicrotask(() => {
      file.save(text).catch((error) => {
        lastKey = "";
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
