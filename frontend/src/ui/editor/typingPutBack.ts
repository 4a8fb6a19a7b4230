// Typing that an earlier run's page lost when its process went (crashed or was ended before it
// saved): the shell kept the text of those keys, and here it goes back, in the order it was typed,
// where it was typed (the note's end when that place is gone), as if typed there again; the shell
// then forgets it. Each entry put back is marked taken in the note journal in the step that keeps
// the note's new text, so a crash before the shell forgets it does not put it back twice.
import { typingInto, typingPutBack, unsavedTyping, type UnsavedTyping } from "../../host/bridge";
import type { NoteEditorHandle } from "../../blockeditor/types";
import { findNote } from "../../library/tree";
import { noteJournal, type NoteJournal } from "../../store/noteJournal";
import { useStore } from "../../store";
import { onOpenEditorsChange, openEditorOf } from "./openEditors";

function editorOf(noteId: string): Promise<NoteEditorHandle> {
  const now = openEditorOf(noteId);
  if (now) return Promise.resolve(now);
  return new Promise((resolve) => {
    const stop = onOpenEditorsChange(() => {
      const editor = openEditorOf(noteId);
      if (!editor) return;
      stop();
      resolve(editor);
    });
  });
}

/** Where a run of typing goes back into the note's text: its line and offset, else the note's end. */
function placeCaret(editor: NoteEditorHandle, run: UnsavedTyping): void {
  const lines = editor.lines();
  const at = run.line > 0 ? lines.find((l) => l.line === run.line) : undefined;
  if (at && editor.setCaret({ blockId: at.id, offset: run.offset })) return;
  const last = lines.at(-1);
  if (last) editor.setCaret({ blockId: last.id, offset: Number.MAX_SAFE_INTEGER });
}

/** UTF-16 length of the last `count` characters of `text`. */
function lastCharacters(text: string, count: number): number {
  return count > 0 ? [...text].slice(-count).join("").length : 0;
}

/** UTF-16 length of the first `count` characters of `text`. */
function firstCharacters(text: string, count: number): number {
  return [...text].slice(0, count).join("").length;
}

/** Removes the saved characters the run erased on either side of the caret, within its line. */
function eraseAroundCaret(editor: NoteEditorHandle, run: UnsavedTyping): void {
  const caret = editor.caret();
  if (!caret || (!run.eraseBefore && !run.eraseAfter)) return;
  editor.setCaret({ blockId: caret.blockId, offset: Number.MAX_SAFE_INTEGER }, { focus: false });
  const line = editor.textBeforeCaret() ?? "";
  const from = caret.offset - lastCharacters(line.slice(0, caret.offset), run.eraseBefore);
  const to = caret.offset + firstCharacters(line.slice(caret.offset), run.eraseAfter);
  editor.setCaret({ blockId: caret.blockId, offset: to }, { focus: false });
  if (to > from) editor.deleteBeforeCaret(to - from);
}

/** A title with a run of typing in place of the part it replaced and erased (a title is one line). */
export function titleWithTyping(
  title: string,
  run: Pick<UnsavedTyping, "text" | "offset" | "end" | "eraseBefore" | "eraseAfter">,
): string {
  const at = Math.min(run.offset, title.length);
  const replacedEnd = Math.min(Math.max(run.end, at), title.length);
  const start = at - lastCharacters(title.slice(0, at), run.eraseBefore);
  const end = replacedEnd + firstCharacters(title.slice(replacedEnd), run.eraseAfter);
  return title.slice(0, start) + run.text.replace(/[\r\n]+/g, "") + title.slice(end);
}

/**
 * Puts back what the shell kept; `open` opens a note in the main pane, `rename` gives it a title,
 * `settle` waits for the saves.
 */
export async function putBackUnsavedTyping(
  open: (noteId: string) => void,
  rename: (noteId: string, title: string) => Promise<void>,
  settle: () => Promise<void>,
  journal: NoteJournal = noteJournal(),
): Promise<void> {
  const typing = await unsavedTyping().catch((error) => {
    console.error("Could not read the unsaved typing:", error);
    return [];
  });
  if (!typing.length) return;
  const taken = new Map((await journal.readTaken()).map((t) => [t.id, t]));
  for (const run of typing) {
    const { noteId, text } = run;
    // A note gone since (moved to the archive and emptied, say) takes nothing.
    const found = findNote(useStore.getState().notebooks, noteId);
    if (!found) {
      console.error(`Unsaved typing for a note that is gone: ${JSON.stringify(text)}`);
      continue;
    }
    const before = taken.get(run.id);
    if (run.field === "title") {
      // The title it gave is kept first: set again, it is the same title.
      const title = before?.title ?? titleWithTyping(found.note.title, run);
      if (!before) await journal.markTaken({ id: run.id, title });
      if (found.note.title !== title) await rename(noteId, title);
      continue;
    }
    if (before) continue;
    open(noteId);
    const editor = await editorOf(noteId);
    await editor.whenWhole();
    placeCaret(editor, run);
    typingInto(noteId);
    eraseAroundCaret(editor, run);
    if (text) editor.insertText(text);
    journal.takeWithRecord(noteId, editor.getText(), [run.id]);
    editor.flushChange();
  }
  await settle();
  await typingPutBack();
  await journal.clearTaken();
}
