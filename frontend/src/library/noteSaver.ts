// Saving an edited note's text: journal first, then the note's queue; a slow save is announced
// after 20 s, a failed one is tried again after 2, 5 and 15 s and reported after the fourth
// failure, its text staying in the journal for the next start. A very long text goes to its file
// first and into the journal only when that write fails: the journal takes several times as long
// as the file for it, and the shell keeps the keys typed into it until either holds them. Typing
// put back into a note waits for the record of its text, so that note keeps the journal first. A
// note larger than the core keeps is never sent: the user is told at once, and the text stays in
// the editor and the journal.
import { failureText } from "../host/failures";
import { dismissNotice, raiseNotice } from "../host/notices";
import type { NoteJournal } from "../store/noteJournal";
import type { SaveQueue } from "./saveQueue";

const SLOW_SAVE_MS = 20_000;
const RETRY_DELAYS_MS = [2_000, 5_000, 15_000];
// The most UTF-8 bytes of a note the core saves and reads back.
const MAX_NOTE_BYTES = 256 * 1024 * 1024;
// From this many characters on, a text goes to its file before the journal.
const FILE_FIRST_CHARS = 4 * 1024 * 1024;

// Whether `text` takes more than `cap` bytes as UTF-8, counted without encoding it.
function longerThan(text: string, cap: number): boolean {
  if (text.length * 3 <= cap) return false;
  let bytes = 0;
  for (let i = 0; i < text.length && bytes <= cap; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    // A surrogate pair is four bytes, two per half.
    else if (unit >= 0xd800 && unit < 0xe000) bytes += 2;
    else bytes += 3;
  }
  return bytes > cap;
}

interface NoteSaverDeps {
  queue: SaveQueue;
  journal: NoteJournal;
  // The note's current title and text, or null when it is gone.
  noteInfo(noteId: string): { title: string; content: string } | null;
  // The note's absolute path as it is now (a rename meanwhile gives the new one).
  notePath(noteId: string): Promise<string | null>;
  // Tells the shell that the note's keys up to `through` are kept (in the journal or the file).
  keysKept?(noteId: string, through: number): Promise<void>;
  // Settles once the page has drawn what was changed before it was called.
  afterPaint?(): Promise<void>;
  // Tests only: a smaller cap than the core's, and a shorter text written to its file first.
  maxNoteBytes?: number;
  fileFirstChars?: number;
}

export type SaveOutcome = "saved" | "superseded" | "failed";

export function createNoteSaver(deps: NoteSaverDeps) {
  // The slow and failed notices shown for each note: a save that succeeds later takes them away.
  const shown = new Map<string, number[]>();
  const show = (noteId: string, id: number) => shown.set(noteId, [...(shown.get(noteId) ?? []), id]);
  const clearShown = (noteId: string) => {
    for (const id of shown.get(noteId) ?? []) dismissNotice(id);
    shown.delete(noteId);
  };
  // Kept in the journal, the text no longer needs the shell's copy of its keys.
  const keep = async (noteId: string, content: string, keys: number | undefined) => {
    if ((await deps.journal.record(noteId, content)) && keys !== undefined) await deps.keysKept?.(noteId, keys);
  };

  const attempt = async (
    noteId: string,
    path: string,
    content: string,
    onSaved: (() => unknown) | undefined,
    failures: number,
    keys: number | undefined,
    // Whether the text went to its file before the journal: it goes there once its file cannot be written.
    fileFirst: boolean,
    ticket: unknown,
  ): Promise<SaveOutcome> => {
    const slow = setTimeout(() => {
      show(
        noteId,
        raiseNotice({
          kind: "warning",
          title: "noticeSlowSaveTitle",
          text: "noticeSlowSaveText",
          params: { title: deps.noteInfo(noteId)?.title ?? "" },
        }),
      );
    }, SLOW_SAVE_MS);
    try {
      await deps.queue.saveNoteQueued(`note:${noteId}`, path, content, ticket);
    } catch (error) {
      clearTimeout(slow);
      console.error(`Failed to save note ${noteId}:`, error);
      // A newer text keeps itself: this one must not take its place in the journal.
      if (fileFirst && failures === 0 && deps.noteInfo(noteId)?.content === content) await keep(noteId, content, keys);
      if (failures >= RETRY_DELAYS_MS.length) {
        show(
          noteId,
          raiseNotice({
            kind: "error",
            title: "noticeSaveFailedTitle",
            text: "noticeSaveFailedText",
            params: { title: deps.noteInfo(noteId)?.title ?? "", error: failureText(error) },
          }),
        );
        return "failed";
      }
      await new Promise((resolve) => setTimeout(resolve, RETRY_DELAYS_MS[failures]));
      const now = deps.noteInfo(noteId);
      if (!now || now.content !== content) return "superseded";
      const nextPath = await deps.notePath(noteId);
      if (!nextPath) return "failed";
      return attempt(noteId, nextPath, content, onSaved, failures + 1, keys, fileFirst, ticket);
    }
    clearTimeout(slow);
    clearShown(noteId);
    if (keys !== undefined) await deps.keysKept?.(noteId, keys);
    // Still the note's text, the file holds what any record of the note holds, or newer: a record
    // left from an earlier text would put that text back at the next start.
    if (fileFirst && deps.noteInfo(noteId)?.content === content) await deps.journal.drop(noteId);
    else await deps.journal.clear(noteId, content);
    await onSaved?.();
    return "saved";
  };

  return {
    async saveNoteWithRetry(
      noteId: string,
      path: string,
      content: string,
      onSaved?: () => unknown,
      // The page's count of keys taken when this text was read from the note's editor.
      keys?: number,
      // The note's queue ticket when the text was made (see saveQueue.ts); by default, now.
      ticket?: unknown,
    ): Promise<SaveOutcome> {
      const tooLarge = longerThan(content, deps.maxNoteBytes ?? MAX_NOTE_BYTES);
      const fileFirst =
        !tooLarge && content.length >= (deps.fileFirstChars ?? FILE_FIRST_CHARS) && !deps.journal.typingToTake(noteId);
      if (!fileFirst) await keep(noteId, content, keys);
      // Sending it holds the page for a moment: what the user did last (another note opened) is drawn first.
      else await deps.afterPaint?.();
      if (tooLarge) {
        clearShown(noteId);
        show(
          noteId,
          raiseNotice({
            kind: "error",
            title: "noticeNoteTooLargeTitle",
            text: "noticeNoteTooLargeText",
            params: { title: deps.noteInfo(noteId)?.title ?? "" },
          }),
        );
        return "failed";
      }
      return attempt(noteId, path, content, onSaved, 0, keys, fileFirst, ticket);
    },
  };
}
