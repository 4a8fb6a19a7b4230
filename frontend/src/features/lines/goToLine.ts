// Go to line: the user types a line number of the open note and the caret goes to the start of
// that line, numbered as line links "[Title#N]" number them.
import type { NoteEditorHandle } from "../../blockeditor/types";
import { currentT } from "../../shared/i18n";
import { ask, toast } from "../../shared/overlays";

/** The line `text` names in a note of `count` lines, or null when it names none. */
export function parseLineNumber(text: string, count: number): number | null {
  const typed = text.trim();
  if (!/^\d{1,9}$/.test(typed)) return null;
  const line = Number(typed);
  return line >= 1 && line <= count ? line : null;
}

/** The line the caret is on, counted from 1; 1 when it is on none. */
function caretLine(editor: NoteEditorHandle, lines: { line: number; id: number }[]): number {
  const caret = editor.caret();
  return lines.find((l) => l.id === caret?.blockId)?.line ?? 1;
}

/** Asks for a line of the note `editor` shows and puts the caret there; Escape leaves it where it was. */
export async function goToLine(editor: NoteEditorHandle): Promise<void> {
  const t = currentT();
  // The whole note is numbered, also the part of a long one not shown yet.
  const lines = editor.lines();
  const answer = await ask({
    title: t("goToLineTitle"),
    label: t("goToLineLabel", { count: lines.length }),
    input: true,
    initial: String(caretLine(editor, lines)),
    confirmLabel: t("goToLineGo"),
  });
  if (answer === null) return editor.focus();
  const line = parseLineNumber(answer, lines.length);
  if (line === null) {
    toast(t("goToLineOutside", { count: lines.length }), { tone: "warning" });
    return editor.focus();
  }
  if (!editor.setCaret({ line })) editor.focus();
}
