// Today's whole-library copy: one request at a time (a second request shares the pending one),
// first 20 s after the note texts are loaded, then every 3 hours.
import type { BackupNowAnswer } from "../host/noteStorage";
import { libraryContext, type LibraryContext } from "./context";
import { missingNoteRestores } from "./noteFolders";

export const FIRST_BACKUP_MS = 20_000;
export const BACKUP_PERIOD_MS = 10_800_000;

export function localDayKey(date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const pending = new WeakMap<LibraryContext, Promise<BackupNowAnswer>>();

export function backUpNotesToday(ctx: LibraryContext = libraryContext()): Promise<BackupNowAnswer> {
  const current = pending.get(ctx);
  if (current) return current;
  const call = ctx.storage.backupNotesNow(localDayKey());
  pending.set(ctx, call);
  const clear = () => pending.delete(ctx);
  call.then(clear, clear);
  return call;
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

export interface MissingInBackup {
  day: string | null;
  // One flag per missing note, in the order of missingNoteRestores.
  available: boolean[];
}

// Which missing notes the newest daily copy holds (none when there is no copy or a call fails).
export async function missingNotesInNewestBackup(ctx: LibraryContext = libraryContext()): Promise<MissingInBackup> {
  const restores = missingNoteRestores(ctx.main.getState());
  const days = await ctx.storage.listNoteBackups().catch(() => []);
  const day = Array.isArray(days) && days[0] ? days[0].name : null;
  if (!day || restores.length === 0) return { day, available: restores.map(() => false) };
  const answer = await ctx.storage.backupHasNoteFiles(day, restores.map((r) => r.sources)).catch(() => null);
  return { day, available: restores.map((_, i) => (Array.isArray(answer) ? answer[i] === true : false)) };
}

// Puts missing notes back from the newest daily copy; answers how many note files came back.
export async function restoreMissingNotes(day: string, ctx: LibraryContext = libraryContext()): Promise<number> {
  const answer = await ctx.storage.restoreMissingFromBackup(day, missingNoteRestores(ctx.main.getState()));
  return answer.notes;
}
