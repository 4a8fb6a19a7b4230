// The editors showing notes right now (the main pane and the split pane), so that work on a note
// that is open goes through its editor rather than around it, and where a note's caret should go
// when it opens.
import type { CaretTarget, NoteEditorHandle as BlockEditorHandle } from "../../blockeditor/types";

const open = new Map<string, BlockEditorHandle[]>();
const caretRequests = new Map<string, CaretTarget>();
const listeners = new Set<() => void>();

/** Calls `listener` after an editor opens or closes; answers the stop operation. */
export function onOpenEditorsChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
const changed = () => listeners.forEach((listener) => listener());

export function registerOpenEditor(noteId: string, editor: BlockEditorHandle): () => void {
  open.set(noteId, [...(open.get(noteId) ?? []), editor]);
  const target = caretRequests.get(noteId);
  if (target && editor.setCaret(target)) caretRequests.delete(noteId);
  changed();
  return () => {
    const rest = (open.get(noteId) ?? []).filter((e) => e !== editor);
    if (rest.length) open.set(noteId, rest);
    else open.delete(noteId);
    changed();
  };
}

/** One editor for the note: they all hold the same text, and each saves what it changes. */
export function openEditorOf(noteId: string): BlockEditorHandle | null {
  return open.get(noteId)?.[0] ?? null;
}

/** Hands every open editor's waiting change to the save path now (the window is closing). */
export function flushOpenEditors(): void {
  for (const editors of open.values()) for (const editor of editors) editor.flushChange();
}

// Editors taken off the page with a paste still going in, until it and the keys behind it are in.
const closing = new Map<string, Promise<void>>();

/** Keeps the note's editor, destroyed, until it is gone: the note opens again only then. */
export function editorClosing(noteId: string, editor: BlockEditorHandle): void {
  const gone = editor.settled().finally(() => {
    if (closing.get(noteId) === gone) closing.delete(noteId);
  });
  closing.set(noteId, gone);
}

/** Settles once the note's editor that was closing is gone. */
export function closedEditor(noteId: string): Promise<void> {
  return closing.get(noteId) ?? Promise.resolve();
}

/** Settles once every editor, open or closing, has its pastes in and handed to the save path. */
export async function settleOpenEditors(): Promise<void> {
  const editors = [...open.values()].flat();
  await Promise.all([...editors.map((e) => e.settled()), ...closing.values()]);
}

/** Puts the note's caret at `target` in its open editor, or once an editor opens it. */
export function requestCaret(noteId: string, target: CaretTarget): void {
  const editor = openEditorOf(noteId);
  if (editor?.setCaret(target)) caretRequests.delete(noteId);
  else caretRequests.set(noteId, target);
}

/** True while a caret placement waits for the note's editor (it wins over the last edit location). */
export function caretRequested(noteId: string): boolean {
  return caretRequests.has(noteId);
}
