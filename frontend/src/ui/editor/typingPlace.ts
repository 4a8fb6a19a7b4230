// Where the next key typed into a note's editor goes, as the shell keeps it with the keys no save
// holds yet: the caret's numbered line (block ids are made anew each time a note opens; the line
// numbers of its saved text are not) and its offset in that line.
import type { TypingPlace } from "../../host/bridge";
import type { NoteEditorHandle } from "../../blockeditor/types";

type Editor = Pick<NoteEditorHandle, "caret" | "lineOf">;

/**
 * The caret's line and offset now, as the note's text read now has them: lines put in or taken out
 * above it later move it in the editor, not in that text. The caret's block is a drawn one, whose
 * line costs that block, not a pass over the note.
 */
export function caretPlace(editor: Editor): TypingPlace | null {
  const caret = editor.caret();
  const line = caret && editor.lineOf(caret.blockId);
  return caret && line ? { line, offset: caret.offset } : null;
}

// Keys that move the caret without typing: after them, the typing goes somewhere else.
const caretKeys = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

export function movesCaret(key: string): boolean {
  return caretKeys.has(key);
}
