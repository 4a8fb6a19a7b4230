// Reminders set from a note: "Remind me about this line" in the note's menu, and a task's own
// reminder button. Both open the reminders screen with a new reminder on that line or task.
import { lineReminder, taskReminder, type NoteRef } from "../../features/reminders/lineReminder";
import { composeReminder } from "../../features/reminders/reminders";
import { findNote } from "../../library/tree";
import { currentT } from "../../shared/i18n";
import type { MenuItem } from "../../shared/overlays";
import { useStore } from "../../store";
import type { NoteEditorHandle } from "./editorSurface";

function noteRef(noteId: string): NoteRef | null {
  const found = findNote(useStore.getState().notebooks, noteId);
  return found ? { id: noteId, title: found.note.title } : null;
}

/** The note menu's reminder item for the line under the pointer, if it is one. */
export function lineReminderItems(
  noteId: string,
  event: React.MouseEvent,
  editor: NoteEditorHandle | null,
): MenuItem[] {
  const block = (event.target as HTMLElement).closest<HTMLElement>(".be-editor [data-block-id]");
  const note = noteRef(noteId);
  const blockId = Number(block?.dataset.blockId);
  if (!editor || !note || !Number.isInteger(blockId) || blockId <= 0) return [];
  const request = lineReminder(note, editor.editor.lines(), blockId, block?.textContent ?? "");
  if (!request) return [];
  return [{ label: currentT()("reminderOnLine"), action: () => composeReminder(request) }];
}

export function remindAboutTask(noteId: string, blockId: number, taskId: string, taskTitle: string): void {
  const note = noteRef(noteId);
  if (note) composeReminder(taskReminder(note, blockId, taskId, taskTitle));
}
