// The editors showing notes right now (the main pane and the split pane), so that work on a note
// that is open goes through its editor rather than around it.
import type { NoteEditorHandle as BlockEditorHandle } from "../../blockeditor/types";

const open = new Map<string, BlockEditorHandle[]>();

export function registerOpenEditor(noteId: string, editor: BlockEditorHandle): () => void {
  open.set(noteId, [...(open.get(noteId) ?? []), editor]);
  return () => {
    const rest = (open.get(noteId) ?? []).filter((e) => e !== editor);
    if (rest.length) open.set(noteId, rest);
    else open.delete(noteId);
  };
}

/** One editor for the note: they all hold the same text, and each saves what it changes. */
export function openEditorOf(noteId: string): BlockEditorHandle | null {
  return open.get(noteId)?.[0] ?? null;
}
