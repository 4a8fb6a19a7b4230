// Where the next key typed into a note's editor goes, as the shell keeps it with the keys no save
// holds yet: the caret's numbered line (block ids are made anew each time a note opens; the line
// numbers of its saved text are not) and its offset in that line, and where a selection there ends.
import { textReadAt, type TypingPlace } from "../../host/bridge";
import type { NoteEditorHandle } from "../../blockeditor/types";

type Editor = Pick<NoteEditorHandle, "caret" | "selected" | "lineOf">;

/**
 * The caret's line and offset now (with where a selection from there ends), as the note's text read
 * now has them: lines put in or taken out above it later move it in the editor, not in that text.
 * The caret's block is a drawn one, whose line costs that block, not a pass over the note.
 */
export function caretPlace(editor: Editor): TypingPlace | null {
  const selected = editor.selected();
  const caret = selected?.from ?? editor.caret();
  const line = caret && editor.lineOf(caret.blockId);
  if (!caret || !line) return null;
  const endLine = selected && editor.lineOf(selected.to.blockId);
  return endLine && selected
    ? { line, offset: caret.offset, end: { line: endLine, offset: selected.to.offset } }
    : { line, offset: caret.offset };
}

/**
 * Tells the shell that the note's text just read holds its first `keys` keys, with the caret's
 * place then: the keys after them go there once a save of that text is kept, whatever the note
 * became meanwhile.
 */
export function textReadWithCaret(noteId: string, keys: number, editor: Editor): void {
  const place = caretPlace(editor);
  textReadAt(noteId, keys, () => place);
}

// Keys that move the caret or the selection without typing: after them, the typing goes somewhere else.
const caretKeys = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

export function movesCaret(key: { key: string; ctrlKey: boolean }): boolean {
  return caretKeys.has(key.key) || (key.ctrlKey && key.key.toLowerCase() === "a");
}
