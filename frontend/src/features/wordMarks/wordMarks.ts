// Word marks of a note: words (or patterns) painted wherever they occur, kept per note in local
// storage and never in the note's file. A new mark takes the look used last.
import { create } from "zustand";
import type { NoteEditorHandle } from "../../blockeditor/types";
import type { WordMarkLook } from "../../blockeditor/wordMarks";
import {
  clearLocal,
  LOCAL_KEYS,
  MOST_WORD_MARKS,
  readLocal,
  wordMarksKey,
  writeLocal,
  type StoredWordMark,
} from "../../store/localKeys";

/** The colours offered for marks. */
export const MARK_COLOURS = ["#fde047", "#86efac", "#93c5fd", "#f9a8d4", "#fdba74", "#c4b5fd", "#f87171", "#5eead4"];

export type MarkOptions = Pick<StoredWordMark, "caseSensitive" | "wholeWord" | "useRegex">;
export type MarkLook = Pick<StoredWordMark, "color" | "colorMode" | "mode"> & { formats: string[] };

interface WordMarksState {
  /** A count per note, raised at each change of its marks, so open editors paint them again. */
  changes: Record<string, number>;
  /** The note whose mark dialog is open, with the words it starts with. */
  dialog: { noteId: string; seed: string } | null;
  openDialog(noteId: string, seed: string): void;
  closeDialog(): void;
}

export const useWordMarks = create<WordMarksState>()((set) => ({
  changes: {},
  dialog: null,
  openDialog: (noteId, seed) => set({ dialog: { noteId, seed } }),
  closeDialog: () => set({ dialog: null }),
}));

export const noteWordMarks = (noteId: string): StoredWordMark[] => readLocal(wordMarksKey(noteId));

export function saveNoteWordMarks(noteId: string, marks: StoredWordMark[]): void {
  if (marks.length) writeLocal(wordMarksKey(noteId), marks);
  else clearLocal(wordMarksKey(noteId));
  useWordMarks.setState((s) => ({ changes: { ...s.changes, [noteId]: (s.changes[noteId] ?? 0) + 1 } }));
}

/** The look the next mark starts with. */
export function lastMarkLook(): MarkLook {
  return {
    color: readLocal(LOCAL_KEYS.markColor),
    colorMode: readLocal(LOCAL_KEYS.markColorMode),
    mode: readLocal(LOCAL_KEYS.markMode),
    formats: readLocal(LOCAL_KEYS.markFormats),
  };
}

function rememberLook(look: MarkLook): void {
  writeLocal(LOCAL_KEYS.markColor, look.color);
  writeLocal(LOCAL_KEYS.markColorMode, look.colorMode);
  writeLocal(LOCAL_KEYS.markMode, look.mode);
  writeLocal(LOCAL_KEYS.markFormats, look.formats);
}

const markId = () => `mark-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;

/**
 * Adds a mark for `find` to the note, in `look` (which the next mark starts with); a mark already
 * looking for the same words the same way takes the new look instead. False when the note has
 * as many marks as it keeps.
 */
export function addWordMark(noteId: string, find: string, options: MarkOptions, look: MarkLook): boolean {
  const marks = noteWordMarks(noteId);
  const same = (m: StoredWordMark) =>
    m.find === find &&
    m.caseSensitive === options.caseSensitive &&
    m.wholeWord === options.wholeWord &&
    m.useRegex === options.useRegex;
  rememberLook(look);
  const mark: StoredWordMark = { id: markId(), find, ...options, ...look };
  if (!look.formats.length) delete mark.formats;
  const at = marks.findIndex(same);
  if (at < 0 && marks.length >= MOST_WORD_MARKS) return false;
  saveNoteWordMarks(noteId, at < 0 ? [...marks, mark] : marks.map((m, i) => (i === at ? { ...mark, id: m.id } : m)));
  return true;
}

export const removeWordMark = (noteId: string, id: string): void =>
  saveNoteWordMarks(
    noteId,
    noteWordMarks(noteId).filter((m) => m.id !== id),
  );

/**
 * Marks the whole word `word` (any case) in the look used last, or takes its mark away when it
 * has one; answers which it did.
 */
export function toggleQuickMark(noteId: string, word: string): "added" | "removed" | "full" {
  const existing = noteWordMarks(noteId).find(
    (m) => !m.useRegex && !m.caseSensitive && m.find.toLocaleLowerCase() === word.toLocaleLowerCase(),
  );
  if (existing) {
    removeWordMark(noteId, existing.id);
    return "removed";
  }
  return addWordMark(noteId, word, { caseSensitive: false, wholeWord: true, useRegex: false }, lastMarkLook())
    ? "added"
    : "full";
}

/** How the editor paints a stored mark. */
export const lookOf = (mark: StoredWordMark): WordMarkLook => ({
  find: mark.find,
  caseSensitive: mark.caseSensitive,
  wholeWord: mark.wholeWord,
  useRegex: mark.useRegex,
  color: mark.colorMode === "none" ? null : mark.color,
  mode: mark.mode,
  formats: mark.formats ?? [],
});

/** Paints the note's marks in `editor`, and again whenever they change; answers how to stop. */
export function wireWordMarks(noteId: string, editor: Pick<NoteEditorHandle, "setWordMarks">): () => void {
  const paint = () => editor.setWordMarks(noteWordMarks(noteId).map(lookOf));
  paint();
  return useWordMarks.subscribe((state, before) => {
    if (state.changes[noteId] !== before.changes[noteId]) paint();
  });
}
