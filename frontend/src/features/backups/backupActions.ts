// What the backups panel does, without its view: what it shows, "Back up now" and the restore of
// missing notes from the newest daily copy. Each action answers the notice to show.
import type { NoteBackupDay } from "../../host/commandTypes";
import type { NoticeInput } from "../../host/notices";
import { libraryContext, type LibraryContext } from "../../library/context";
import { backUpNotesToday } from "../../library/dailyBackup";
import { missingNoteRestores } from "../../library/noteFolders";
import { placedNotes } from "../../library/notePaths";
import { showDay } from "../../shared/dates";
import type { Language } from "../../strings";
import { failureText } from "../../host/failures";

export interface BackupsOverview {
  folder: string;
  newest: NoteBackupDay | null;
}

export async function loadBackupsOverview(ctx: LibraryContext = libraryContext()): Promise<BackupsOverview> {
  const [folder, days] = await Promise.all([
    ctx.storage.noteBackupsFolder().catch(() => ""),
    ctx.storage.listNoteBackups().catch(() => []),
  ]);
  return { folder: typeof folder === "string" ? folder : "", newest: Array.isArray(days) && days[0] ? days[0] : null };
}

// A day key read at noon local time, so no time zone moves it to the day before or after.
export function backupDayLabel(day: string, language: Language): string {
  return showDay(day, "date", { language });
}

export async function backUpNow(ctx: LibraryContext = libraryContext()): Promise<NoticeInput> {
  try {
    const answer = await backUpNotesToday(ctx);
    if (answer.status === "saved") {
      return {
        kind: "success",
        title: "backupsSavedTitle",
        text: "backupsSavedText",
        params: { count: answer.noteFiles },
      };
    }
    return { kind: "warning", title: "backupsSkippedTitle", text: "backupsSkippedText" };
  } catch (error) {
    return { kind: "error", title: "backupsFailedTitle", detail: failureText(error) };
  }
}

interface RestorePlan {
  // Titles of the missing notes the copy holds; empty means restore without asking.
  available: string[];
  // Missing notes the copy does not hold.
  other: number;
}

export async function planRestore(day: string, ctx: LibraryContext = libraryContext()): Promise<RestorePlan> {
  const state = ctx.main.getState();
  const restores = missingNoteRestores(state);
  if (restores.length === 0) return { available: [], other: 0 };
  const missing = new Set(state.missingNoteIds);
  const titles = placedNotes(state.notebooks, [])
    .filter((p) => missing.has(p.note.id))
    .map((p) => p.note.title);
  const answer = await ctx.storage
    .backupHasNoteFiles(
      day,
      restores.map((r) => r.sources),
    )
    .catch(() => null);
  const flags = restores.map((_, i) => Array.isArray(answer) && answer[i] === true);
  const available = titles.filter((_, i) => flags[i]);
  return { available, other: restores.length - available.length };
}

interface RestoreOutcome {
  notice: NoticeInput;
  // The note texts changed on disk and must be read again.
  reload: boolean;
}

export async function restoreFromBackup(day: string, ctx: LibraryContext = libraryContext()): Promise<RestoreOutcome> {
  try {
    const answer = await ctx.storage.restoreMissingFromBackup(day, missingNoteRestores(ctx.main.getState()));
    const restored = Number(answer?.notes) || 0;
    if (restored > 0) {
      return {
        notice: {
          kind: "success",
          title: "backupsRestoredTitle",
          text: "backupsRestoredText",
          params: { count: restored },
        },
        reload: true,
      };
    }
    const stillMissing = ctx.main.getState().missingNoteIds.length;
    const notice: NoticeInput =
      stillMissing > 0
        ? {
            kind: "warning",
            title: "backupsNothingTitle",
            text: "backupsNothingMissing",
            params: { count: stillMissing },
          }
        : { kind: "info", title: "backupsNothingTitle", text: "backupsNothingNone" };
    return { notice, reload: false };
  } catch (error) {
    return { notice: { kind: "error", title: "backupsRestoreFailedTitle", detail: failureText(error) }, reload: false };
  }
}

// The file manager shows the folder; when it cannot, there is nothing more the panel can do.
export function openBackupsFolder(ctx: LibraryContext = libraryContext()): Promise<void> {
  return ctx.storage.openNoteBackupsFolder().catch(() => undefined);
}
