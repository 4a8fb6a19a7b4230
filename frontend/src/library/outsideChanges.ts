// Notes whose file another program changed (an editor, a sync tool, git): the page never writes
// its older copy over such a file. Each save of a note hands the core the stamp of the file the
// page last read or wrote (knownFiles.ts), and the core refuses a file that is no longer that
// one. The open notes' files are also looked at every few seconds, when one is shown and when the
// window comes back. A note with nothing unsaved then takes the file's text; a note with unsaved
// typing takes it too, and its own text goes into a new note beside it, the person being told so.
import { failureText } from "../host/failures";
import { raiseNotice } from "../host/notices";
import type { ReadNoteStatus } from "../host/commandTypes";
import { arrayOfLength, NOTE_CHANGED_OUTSIDE } from "../host/noteStorage";
import type { Note } from "../store/types";
import type { LibraryContext } from "./contextShape";
import { newId } from "./ids";
import { expectedStamp } from "./knownFiles";
import { joinPath, noteRelativePath, placedNotes, readableNoteFileName } from "./notePaths";
import { findNote, mapNote, mapSection } from "./tree";

const CHECK_EVERY_MS = 2_000;
// How often one save finds the file moved or touched (same text) before it gives up for now.
const SAVE_TRIES = 3;

interface FileNow {
  path: string;
  // null when no file is there.
  text: string | null;
  stamp: string | null;
}

const beforeTaking = new Set<(noteId: string) => void>();

/** Calls `listener` before a note takes its file's text: an editor hands over the typing it still holds. */
export function onBeforeFileText(listener: (noteId: string) => void): () => void {
  beforeTaking.add(listener);
  return () => void beforeTaking.delete(listener);
}

async function readRelative(ctx: LibraryContext, rel: string): Promise<FileNow | null> {
  const answer = arrayOfLength<ReadNoteStatus>(
    await ctx.storage.readNotesRelative([rel], { stamps: true }).catch(() => null),
    1,
  );
  const entry = answer?.[0];
  if (entry?.status === "ok") return { path: rel, text: entry.content, stamp: entry.stamp ?? null };
  if (entry?.status === "missing") return { path: rel, text: null, stamp: "" };
  return null;
}

async function readAbsolute(ctx: LibraryContext, path: string): Promise<FileNow | null> {
  const folder = await ctx.dataFolder();
  const prefix = folder ? `${folder.path}/` : null;
  if (!prefix || !path.startsWith(prefix)) return null;
  const file = await readRelative(ctx, path.slice(prefix.length));
  return file && { ...file, path };
}

// The person's own text, kept as a new note beside the one whose file changed (in its day folder
// too, as made when that note was); answers its title.
async function keepAsNewNote(ctx: LibraryContext, noteId: string, text: string): Promise<string | null> {
  const s = ctx.main.getState();
  const found = findNote(s.notebooks, noteId);
  const folder = await ctx.dataFolder();
  if (!found || !folder) return null;
  const now = Date.now();
  const id = newId();
  const title = `${found.note.title} (your edits)`;
  const fileName = readableNoteFileName(s, placedNotes(s.notebooks, s.trashItems), {
    noteId: id,
    title,
    notebookId: found.notebook.id,
    folderId: found.section.id,
    createdAt: found.note.createdAt,
  });
  const note: Note = {
    ...found.note,
    id,
    title,
    titleSource: "manual",
    content: text,
    updatedAt: now,
    fileName,
  };
  s.update({
    notebooks: mapSection(s.notebooks, found.section.id, (f) => ({ ...f, notes: [...f.notes, note] }), now),
  });
  const rel = noteRelativePath(ctx.main.getState(), found.notebook.id, found.section.id, note);
  await ctx.queue.saveNoteQueued(`note:${note.id}`, joinPath(folder.path, rel), text);
  return title;
}

/**
 * The note takes its file's text in place of its own. Typing it held that its file never had is
 * kept in a new note, and the person is told where.
 */
async function takeFileText(ctx: LibraryContext, noteId: string, file: FileNow & { text: string }): Promise<void> {
  for (const listener of beforeTaking) listener(noteId);
  const s = ctx.main.getState();
  const found = findNote(s.notebooks, noteId);
  const known = ctx.files.get(noteId);
  if (!found) return;
  const own = found.note.content;
  const unsaved = own !== (known ? known.text : file.text) && own !== file.text;
  ctx.files.set(noteId, { path: file.path, stamp: file.stamp, text: file.text });
  ctx.files.took(noteId);
  if (own !== file.text) {
    const now = Date.now();
    s.update({
      notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, content: file.text, updatedAt: now }), now),
    });
  }
  if (!unsaved) return;
  const copy = await keepAsNewNote(ctx, noteId, own);
  if (copy === null) return;
  // The journal's text would be put back over the file's at the next start; the new note keeps it.
  await ctx.journal.drop(noteId);
  raiseNotice({
    kind: "warning",
    title: "noticeChangedOutsideTitle",
    text: "noticeChangedOutsideText",
    params: { title: found.note.title, copy },
  });
}

/**
 * Writes a note's text over the file the page knows, never over one another program changed:
 * then the note takes that file's text instead. `ticket` is the note's count of texts taken from
 * its file when the save was asked for: a text made before the last one was taken was kept then.
 */
export async function saveNoteFile(
  ctx: LibraryContext,
  noteId: string,
  path: string,
  content: string,
  ticket: unknown,
): Promise<void> {
  if (ticket !== undefined && ticket !== ctx.files.taken(noteId)) return;
  for (let tries = 1; ; tries++) {
    const known = ctx.files.get(noteId);
    try {
      const stamp = await ctx.storage.saveNoteChecked(path, content, expectedStamp(known, path));
      ctx.files.set(noteId, { path, stamp, text: content });
      return;
    } catch (error) {
      if (failureText(error) !== NOTE_CHANGED_OUTSIDE || tries >= SAVE_TRIES) throw error;
    }
    const file = await readAbsolute(ctx, path);
    if (!file) throw new Error(NOTE_CHANGED_OUTSIDE);
    if (file.text === content) {
      ctx.files.set(noteId, { path, stamp: file.stamp, text: content });
      return;
    }
    // Gone, or the known text under another stamp (moved, touched): nothing of another program's to keep.
    if (file.text === null || file.text === known?.text) {
      ctx.files.set(noteId, { path, stamp: file.stamp, text: file.text ?? "" });
      continue;
    }
    await takeFileText(ctx, noteId, { ...file, text: file.text });
    return;
  }
}

// Reads the note's file again when it is no longer the known one, inside the note's queue.
async function recheck(ctx: LibraryContext, noteId: string): Promise<void> {
  const s = ctx.main.getState();
  const found = findNote(s.notebooks, noteId);
  const known = ctx.files.get(noteId);
  if (!found || !known?.stamp) return;
  const file = await readRelative(ctx, noteRelativePath(s, found.notebook.id, found.section.id, found.note));
  if (!file || file.text === null || file.stamp === known.stamp) return;
  if (file.text === known.text) ctx.files.set(noteId, { ...file, text: file.text });
  else await takeFileText(ctx, noteId, { ...file, text: file.text });
}

/** Looks at the notes' files and lets each note whose file another program changed take its text. */
export async function checkNoteFiles(ctx: LibraryContext, ids: readonly string[]): Promise<void> {
  const s = ctx.main.getState();
  const folder = await ctx.dataFolder();
  if (!folder || s.storageLoadFailed) return;
  // A note with file work queued is looked at after it: its own save changes the stamp meanwhile.
  const busy = new Set(ctx.queue.pendingKeys());
  const looked = ids.flatMap((id) => {
    const found = findNote(s.notebooks, id);
    if (!found || !ctx.files.get(id)?.stamp || busy.has(`note:${id}`)) return [];
    return [{ id, path: joinPath(folder.path, noteRelativePath(s, found.notebook.id, found.section.id, found.note)) }];
  });
  if (looked.length === 0) return;
  const stamps = arrayOfLength<string | null>(
    await ctx.storage.noteFileStamps(looked.map((n) => n.path)).catch(() => null),
    looked.length,
  );
  await Promise.all(
    looked.map(({ id }, i) => {
      const stamp = stamps?.[i];
      if (!stamp || stamp === ctx.files.get(id)?.stamp) return undefined;
      return ctx.queue
        .enqueueFileWork(`note:${id}`, () => recheck(ctx, id))
        .catch((error) => console.error("Failed to read a note changed by another program:", error));
    }),
  );
}

/** The notes open in tabs and the shown one. */
function openNoteIds(ctx: LibraryContext): string[] {
  const s = ctx.main.getState();
  return [...new Set([s.activeNoteId, ...s.editorTabs.map((t) => t.noteId)])].filter((id): id is string => !!id);
}

/**
 * Looks at the open notes' files every few seconds while the window is shown, at once when
 * another note is shown or opened, and when the window comes back; answers the way to stop.
 */
export function watchOpenNoteFiles(ctx: LibraryContext): () => void {
  let running: Promise<void> | null = null;
  let again = false;
  const check = () => {
    if (typeof document !== "undefined" && document.visibilityState === "hidden") return;
    if (!ctx.main.getState().noteContentsHydrated) return;
    if (running) {
      again = true;
      return;
    }
    running = checkNoteFiles(ctx, openNoteIds(ctx))
      .catch((error) => console.error("Failed to look at the open notes' files:", error))
      .finally(() => {
        running = null;
        if (again) {
          again = false;
          check();
        }
      });
  };
  const timer = setInterval(check, CHECK_EVERY_MS);
  const unsubscribe = ctx.main.subscribe((s, before) => {
    if (s.activeNoteId !== before.activeNoteId || s.editorTabs !== before.editorTabs) check();
  });
  const shown = () => check();
  if (typeof window !== "undefined") {
    window.addEventListener("focus", shown);
    document.addEventListener("visibilitychange", shown);
  }
  return () => {
    clearInterval(timer);
    unsubscribe();
    if (typeof window !== "undefined") {
      window.removeEventListener("focus", shown);
      document.removeEventListener("visibilitychange", shown);
    }
  };
}
