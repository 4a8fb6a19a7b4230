// Notes whose files vanish while Tovrin runs (the notes folder deleted or moved away, a day folder
// or a file removed in the file manager) are written back from the text the page holds (or, for a
// note whose text it never read, from the daily copy made in this run), through
// the notes' save queues with their retries, and with them the library and settings files and the
// reminders, so no second, partial library is left behind. Their pictures are brought back from
// where the folder was renamed to, when it was renamed beside itself. The user is told once per
// time it happens: where the folder went (with a button to open it) and which notes lost pictures.
// A file renamed in its own folder is not written back: its note takes it (see renamedFiles.ts).
import type { ReadNoteStatus } from "../host/commandTypes";
import { raiseNotice } from "../host/notices";
import type { StringKey } from "../strings";
import { arrayOfLength } from "../host/noteStorage";
import { libraryContext, type LibraryContext } from "./context";
import { backupOfThisRun } from "./dailyBackup";
import { noteRestorePaths } from "./noteFolders";
import {
  folderDir,
  joinPath,
  noteDayFolder,
  notebookDir,
  noteRelativePath,
  placedNotes,
  type PlacedNote,
} from "./notePaths";
import { noteKey } from "./noteFileWork";
import { textHeld } from "./noteTexts";
import { findRenamedFiles, takeRenamedFiles, type LostFile } from "./renamedFiles";
import type { MainStore } from "../store/mainStore";

const writeBacks = new Set<() => unknown>();

/** Adds what else is written back when note files vanish; answers the way to stop. */
export function alsoWriteBack(write: () => unknown): () => void {
  const entry = () => write();
  writeBacks.add(entry);
  return () => writeBacks.delete(entry);
}

// The stored pictures a note shows, by file name.
const STORED_PICTURE = /\ssrc="asset:\/\/([0-9a-f]{16,128}\.[a-z0-9]{1,8})"/g;

interface PicturesAnswer {
  movedTo: string | null;
  missing: string[];
}

function picturesAnswer(value: unknown): PicturesAnswer | null {
  const v = value as Partial<PicturesAnswer> | null;
  if (!v || !Array.isArray(v.missing) || !(v.movedTo === null || typeof v.movedTo === "string")) return null;
  return { movedTo: v.movedTo, missing: v.missing.filter((n): n is string => typeof n === "string") };
}

// What the notice says of where the notes came back from: the page's own texts, today's copy, or both.
function writtenBackText(fromText: number, fromBackup: number): StringKey {
  if (fromBackup === 0) return "noticeNotesWrittenBack";
  return fromText === 0 ? "noticeNotesPutBackFromBackup" : "noticeNotesWrittenBackBoth";
}

// Brings back the pictures of the written-back notes and tells the user what happened.
async function tellWrittenBack(ctx: LibraryContext, fromText: HeldNote[], fromBackup: HeldNote[]): Promise<void> {
  const gone = [...fromText, ...fromBackup];
  const byPicture = new Map<string, string[]>();
  for (const n of gone) {
    for (const m of (n.content ?? "").matchAll(STORED_PICTURE))
      byPicture.set(m[1], [...(byPicture.get(m[1]) ?? []), n.id]);
  }
  let answer: PicturesAnswer | null = null;
  try {
    answer = picturesAnswer(await ctx.storage.restoreVanishedPictures([...byPicture.keys()]));
  } catch (error) {
    console.error("Bringing back the pictures of the written-back notes failed:", error);
  }
  const lost = new Set((answer?.missing ?? []).flatMap((name) => byPicture.get(name) ?? []));
  const titles = gone.filter((n) => lost.has(n.id)).map((n) => `“${n.title || "…"}”`);
  const movedTo = answer?.movedTo ?? null;
  raiseNotice({
    kind: "warning",
    title: "noticeNotesWrittenBackTitle",
    text: movedTo ? "noticeNotesFolderRenamed" : writtenBackText(fromText.length, fromBackup.length),
    params: movedTo ? { path: movedTo } : { count: gone.length },
    ...(titles.length
      ? {
          more: {
            text: "noticePicturesNotBack",
            params: { count: answer?.missing.length ?? 0, notes: titles.join(", ") },
          },
        }
      : {}),
    ...(movedTo
      ? { action: { label: "noticeOpenRenamedFolder", run: () => void ctx.storage.openMovedNotesFolder() } }
      : {}),
    // What went where stays on screen until the user has read it.
    durationMs: 60_000,
  });
}

/** How often the folders of the held notes are checked. */
export const FOLDER_CHECK_MS = 10_000;
/** Every file is checked at most this often, when the window comes back into view. */
const FILE_CHECK_MS = 30_000;
const FOLDERS_PER_CHECK = 500;

interface HeldNote {
  id: string;
  title: string;
  rel: string;
  dir: string;
  // Null when the page left the note's text in its file (see noteTexts.ts).
  content: string | null;
  placed: PlacedNote;
}

// Whether the page may write back: it holds the library it loaded.
function watching(s: MainStore): boolean {
  return s.noteContentsHydrated && !s.storageLoadFailed;
}

// Notes missing since start-up have no text here to write back, and a note whose file work is
// still queued (a note just made or imported, its save waiting behind the check) has no file yet.
function unchecked(ctx: LibraryContext, s: MainStore): (noteId: string) => boolean {
  const missing = new Set(s.missingNoteIds);
  const queued = new Set(ctx.queue.pendingKeys());
  return (noteId) => missing.has(noteId) || queued.has(noteKey(noteId));
}

function heldNotes(ctx: LibraryContext): HeldNote[] {
  const s = ctx.main.getState();
  if (!watching(s)) return [];
  const skipped = unchecked(ctx, s);
  return placedNotes(s.notebooks, [], (note) => !skipped(note.id)).map((placed) => {
    const rel = noteRelativePath(s, placed.notebookId, placed.folderId, placed.note);
    return {
      id: placed.note.id,
      title: placed.note.title,
      rel,
      dir: rel.slice(0, rel.lastIndexOf("/")),
      content: textHeld(placed.note, ctx) ? placed.note.content : null,
      placed,
    };
  });
}

// The day folders of the held notes. The check every few seconds looks at these alone, so it makes
// one path for each section and day, not a record for each of thousands of notes.
function heldFolders(ctx: LibraryContext): string[] {
  const s = ctx.main.getState();
  if (!watching(s)) return [];
  const skipped = unchecked(ctx, s);
  const dirs: string[] = [];
  for (const notebook of s.notebooks) {
    for (const section of notebook.folders) {
      const days = new Set<string>();
      for (const note of section.notes) if (!skipped(note.id)) days.add(noteDayFolder(note.createdAt));
      const base = `${notebookDir(s, notebook.id)}/${folderDir(s, section.id)}`;
      for (const day of days) dirs.push(`${base}/${day}`);
    }
  }
  return dirs;
}

/**
 * Notes whose text the page never read are put back from the daily copy made in this run: the page
 * has written none of them since it started, so that copy holds what their files held. Without
 * such a copy nothing is written for them; they are listed as missing, for a restore from an older
 * copy. Answers the ids put back.
 */
async function restoreUnread(ctx: LibraryContext, gone: HeldNote[]): Promise<Set<string>> {
  if (gone.length === 0) return new Set();
  const day = backupOfThisRun(ctx);
  if (day) {
    try {
      await ctx.storage.restoreMissingFromBackup(
        day,
        gone.map((n) => ({ target: n.rel, sources: noteRestorePaths(ctx.main.getState(), n.placed) })),
      );
    } catch (error) {
      console.error("Putting back notes from today's copy failed:", error);
    }
  }
  const answer = arrayOfLength<ReadNoteStatus>(
    await ctx.storage.readNotesRelative(gone.map((n) => n.rel)).catch(() => null),
    gone.length,
  );
  const back = new Set(gone.filter((_, k) => answer?.[k]?.status === "ok").map((n) => n.id));
  const lost = gone.filter((n) => !back.has(n.id)).map((n) => n.id);
  if (lost.length > 0) {
    ctx.main.getState().update((s) => ({ missingNoteIds: [...new Set([...s.missingNoteIds, ...lost])] }));
    raiseNotice({
      kind: "warning",
      title: "noticeNotesNotBackTitle",
      text: "noticeNotesNotBack",
      params: { count: lost.length },
      durationMs: 60_000,
    });
  }
  return back;
}

/** The folders among `dirs` that are gone (none when the core's answer is not one). */
async function missingFolders(ctx: LibraryContext, dirs: string[]): Promise<Set<string>> {
  const gone = new Set<string>();
  for (let i = 0; i < dirs.length; i += FOLDERS_PER_CHECK) {
    const batch = dirs.slice(i, i + FOLDERS_PER_CHECK);
    const answer = arrayOfLength<boolean>(await ctx.storage.noteFoldersExist(batch), batch.length);
    if (!answer) return new Set();
    batch.forEach((dir, k) => {
      if (answer[k] === false) gone.add(dir);
    });
  }
  return gone;
}

/**
 * The held notes whose file is gone from a folder that is still there, and the files of those
 * folders that no note names (relative paths).
 */
async function missingFiles(
  ctx: LibraryContext,
  root: string,
  notes: HeldNote[],
): Promise<{ gone: HeldNote[]; strays: string[] }> {
  const byDir = new Map<string, HeldNote[]>();
  for (const n of notes) byDir.set(n.dir, [...(byDir.get(n.dir) ?? []), n]);
  const gone: HeldNote[] = [];
  const listings = new Map<string, string[]>();
  for (const [dir, held] of byDir) {
    const listed = await ctx.storage.listNotes(joinPath(root, dir));
    if (!Array.isArray(listed)) continue;
    const names = listed.map((p) => String(p).slice(String(p).lastIndexOf("/") + 1));
    const present = new Set(names);
    const lost = held.filter((n) => !present.has(n.rel.slice(n.rel.lastIndexOf("/") + 1)));
    gone.push(...lost);
    if (lost.length > 0) listings.set(dir, names);
  }
  if (gone.length === 0) return { gone, strays: [] };
  const s = ctx.main.getState();
  const named = new Set(
    placedNotes(s.notebooks, s.trashItems).map((p) =>
      noteRelativePath(s, p.notebookId, p.folderId, p.note).toLowerCase(),
    ),
  );
  const strays = [...listings].flatMap(([dir, names]) =>
    names
      .filter((name) => !name.startsWith(".") && name.toLowerCase().endsWith(".md"))
      .map((name) => `${dir}/${name}`)
      .filter((rel) => !named.has(rel.toLowerCase())),
  );
  return { gone, strays };
}

/** The notes of `gone` whose file was not renamed in its folder; those renamed take their file. */
async function notRenamed(ctx: LibraryContext, root: string, gone: HeldNote[], strays: string[]): Promise<HeldNote[]> {
  const lost: LostFile[] = gone.map((n) => ({ id: n.id, rel: n.rel, text: n.content }));
  const pairs = await findRenamedFiles(ctx, lost, strays);
  takeRenamedFiles(ctx, root, lost, pairs);
  return gone.filter((n) => !pairs.has(n.id));
}

/**
 * One check: writes back the held notes whose files are gone and answers how many. The check runs
 * on the folder chain behind the save barrier, so it never sees a folder halfway through a move.
 */
export function writeBackVanishedNotes(ctx: LibraryContext = libraryContext(), everyFile = false): Promise<number> {
  const run = ctx.folderChain.tail.then(() =>
    ctx.queue.runWithSavesHeld(async () => {
      const folder = await ctx.dataFolder();
      if (!folder) return [];
      const goneFolders = await missingFolders(ctx, heldFolders(ctx));
      if (goneFolders.size === 0 && !everyFile) return [];
      const notes = heldNotes(ctx);
      const gone = notes.filter((n) => goneFolders.has(n.dir));
      if (!everyFile) return gone;
      const goneIds = new Set(gone.map((n) => n.id));
      const files = await missingFiles(
        ctx,
        folder.path,
        notes.filter((n) => !goneIds.has(n.id)),
      );
      return [...gone, ...(await notRenamed(ctx, folder.path, files.gone, files.strays))];
    }),
  );
  ctx.folderChain.tail = run.catch(() => undefined);
  // The saves start after the barrier ends; each note's queue orders them with any edit meanwhile.
  return run.then(async (gone) => {
    if (gone.length === 0) return 0;
    const folder = await ctx.dataFolder();
    if (!folder) return 0;
    const now = new Map(heldNotes(ctx).map((h) => [h.id, h]));
    const fromText: HeldNote[] = [];
    const unread: HeldNote[] = [];
    for (const n of gone) {
      const held = now.get(n.id);
      if (!held) continue;
      if (held.content === null) {
        unread.push(held);
        continue;
      }
      fromText.push(held);
      void ctx.saver.saveNoteWithRetry(n.id, joinPath(folder.path, held.rel), held.content);
    }
    for (const write of writeBacks) {
      Promise.resolve()
        .then(write)
        .catch((error) => console.error("Writing back after the notes vanished failed:", error));
    }
    const back = await restoreUnread(ctx, unread);
    const fromBackup = unread.filter((n) => back.has(n.id));
    if (fromText.length + fromBackup.length > 0) await tellWrittenBack(ctx, fromText, fromBackup);
    return fromText.length + fromBackup.length;
  });
}

/** Calls `listener` each time the window is shown or focused again; answers the way to stop. */
type ShownEvents = (listener: () => void) => () => void;

const windowShown: ShownEvents = (listener) => {
  const visible = () => {
    if (document.visibilityState === "visible") listener();
  };
  document.addEventListener("visibilitychange", visible);
  window.addEventListener("focus", listener);
  return () => {
    document.removeEventListener("visibilitychange", visible);
    window.removeEventListener("focus", listener);
  };
};

/** Checks the held notes' folders every few seconds and every file when the window is shown again. */
export function startVanishWatch(ctx: LibraryContext = libraryContext(), shown: ShownEvents = windowShown): () => void {
  let running = false;
  let lastFileCheck = 0;
  const check = (everyFile: boolean) => {
    if (running) return;
    running = true;
    if (everyFile) lastFileCheck = Date.now();
    writeBackVanishedNotes(ctx, everyFile)
      .catch((error) => console.error("Checking the note files failed:", error))
      .finally(() => (running = false));
  };
  const timer = setInterval(() => check(false), FOLDER_CHECK_MS);
  const stopShown = shown(() => {
    if (Date.now() - lastFileCheck >= FILE_CHECK_MS) check(true);
  });
  return () => {
    clearInterval(timer);
    stopShown();
  };
}
