// Today's whole-library copy: one request at a time (a second request shares the pending one),
// first 20 s after the note texts are loaded, then every 3 hours.
import type { BackupNowAnswer } from "../host/commandTypes";
import { libraryContext, type LibraryContext } from "./context";
import { localDayKey } from "./dayKeys";

const FIRST_BACKUP_MS = 20_000;
const BACKUP_PERIOD_MS = 10_800_000;

const pending = new WeakMap<LibraryContext, Promise<BackupNowAnswer>>();
// The copy this run has made, by library: it holds every note file as it stood when it was made.
const madeThisRun = new WeakMap<object, string>();

export function backUpNotesToday(ctx: LibraryContext = libraryContext()): Promise<BackupNowAnswer> {
  const current = pending.get(ctx);
  if (current) return current;
  const call = ctx.storage.backupNotesNow(localDayKey());
  pending.set(ctx, call);
  const clear = () => pending.delete(ctx);
  call.then((answer) => {
    clear();
    if (answer?.status === "saved" && typeof answer.name === "string") madeThisRun.set(ctx.main, answer.name);
  }, clear);
  return call;
}

/** The name of the daily copy this run has made, or null before the first. */
export function backupOfThisRun(ctx: LibraryContext = libraryContext()): string | null {
  return madeThisRun.get(ctx.main) ?? null;
}

export function startDailyBackups(ctx: LibraryContext = libraryContext()): () => void {
  let once: ReturnType<typeof setTimeout> | null = null;
  let every: ReturnType<typeof setInterval> | null = null;
  const run = () => void backUpNotesToday(ctx).catch((error) => console.error("Daily backup failed:", error));
  const start = () => {
    if (once !== null || every !== null) return;
    once = setTimeout(run, FIRST_BACKUP_MS);
    every = setInterval(run, BACKUP_PERIOD_MS);
  };
  const unsubscribe = ctx.main.subscribe((state) => {
    if (state.noteContentsHydrated) start();
  });
  if (ctx.main.getState().noteContentsHydrated) start();
  return () => {
    unsubscribe();
    if (once !== null) clearTimeout(once);
    if (every !== null) clearInterval(every);
  };
}
