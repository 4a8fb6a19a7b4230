// Saving an edited note's text: journal first, then the note's queue; a slow save is announced
// after 20 s, a failed one is tried again after 2, 5 and 15 s and reported after the fourth
// failure, its text staying in the journal for the next start. A note larger than the core keeps
// is never sent: the user is told at once, and the text stays in the editor and the journal.
import { failureText } from "../host/failures";
import { dismissNotice, raiseNotice } from "../host/notices";
import type { NoteJournal } from "../store/noteJournal";
import type { SaveQueue } from "./saveQueue";

const SLOW_SAVE_MS = 20_000;
const RETRY_DELAYS_MS = [2_000, 5_000, 15_000];
// The most UTF-8 bytes of a note the core saves and reads back.
const MAX_NOTE_BYTES = 256 * 1024 * 1024;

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
  // Tests only: a smaller cap than the core's.
  maxNoteBytes?: number;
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

  const attempt = async (
    noteId: string,
    path: string,
    content: string,
    onSaved: (() => unknown) | undefined,
    failures: number,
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
      await deps.queue.saveNoteQueued(`note:${noteId}`, path, content);
    } catch (error) {
      clearTimeout(slow);
      console.error(`Failed to save note ${noteId}:`, error);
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
      return attempt(noteId, nextPath, content, onSaved, failures + 1);
    }
    clearTimeout(slow);
    clearShown(noteId);
    await deps.journal.clear(noteId, content);
    await onSaved?.();
    return "saved";
  };

  return {
    async saveNoteWithRetry(
      noteId: string,
      path: string,
      content: string,
      onSaved?: () => unknown,
    ): Promise<SaveOutcome> {
      await deps.journal.record(noteId, content);
      if (longerThan(content, deps.maxNoteBytes ?? MAX_NOTE_BYTES)) {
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
      return attempt(noteId, path, content, onSaved, 0);
    },
  };
}
