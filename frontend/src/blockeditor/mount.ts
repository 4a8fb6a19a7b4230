// The note editor as a component: the application mounts it on an element with a note's file text
// and gets the writer's text back on every change. The editor and its engine load lazily.
import type { NoteEditorHandle, NoteEditorOptions } from "./types";

/** Mounts the note editor on `element`; resolves once the engine is loaded and the note is shown. */
export async function mountNoteEditor(element: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  const { createNoteEditor } = await import("./noteEditor");
  return createNoteEditor(element, options);
}
