// Typing that an earlier run's page lost when its process went (crashed or was ended before it
// saved): the shell kept the text of those keys, and here it goes back, in the order it was typed,
// at the end of the note it went into, as if typed there again; the shell then forgets it.
import { typingInto, typingPutBack, unsavedTyping } from "../../host/bridge";
import type { NoteEditorHandle } from "../../blockeditor/types";
import { findNote } from "../../library/tree";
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

/** Puts back what the shell kept; `open` opens a note in the main pane; `settle` waits for the saves. */
export async function putBackUnsavedTyping(open: (noteId: string) => void, settle: () => Promise<void>): Promise<void> {
  const typing = await unsavedTyping().catch((error) => {
    console.error("Could not read the unsaved typing:", error);
    return [];
  });
  if (!typing.length) return;
  for (const { noteId, text } of typing) {
    // A note gone since (moved to the archive and emptied, say) takes nothing.
    if (!findNote(useStore.getState().notebooks, noteId)) {
      console.error(`Unsaved typing for a note that is gone: ${JSON.stringify(text)}`);
      continue;
    }
    open(noteId);
    const editor = await editorOf(noteId);
    await editor.whenWhole();
    const last = editor.lines().at(-1);
    if (last) editor.setCaret({ blockId: last.id, offset: Number.MAX_SAFE_INTEGER });
    typingInto(noteId);
    editor.insertText(text);
    editor.flushChange();
  }
  await settle();
  await typingPutBack();
}
