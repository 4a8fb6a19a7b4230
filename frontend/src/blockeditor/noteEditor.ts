// Placeholder until the block editor lands: shows the note's text read-only and hands it back unchanged.
import type { NoteEditorHandle, NoteEditorOptions } from "./mount";

export function createNoteEditor(element: HTMLElement, options: NoteEditorOptions): NoteEditorHandle {
  let text = options.text;
  const view = document.createElement("div");
  view.className = "note-editor";
  view.textContent = text;
  element.replaceChildren(view);
  return {
    getText: () => text,
    setText: (next) => {
      text = next;
      view.textContent = next;
    },
    isDirty: (saved) => saved !== text,
    undo: () => false,
    redo: () => false,
    exportHistory: () => null,
    importHistory: () => false,
    focus: () => view.focus(),
    destroy: () => view.remove(),
  };
}
