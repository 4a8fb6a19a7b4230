// A new reminder on a line or on a task of a note: the line is named by its label among the note's
// numbered lines, as the reminders screen shows it.
import type { StoredLine } from "../../blockeditor/storedNotes";
import type { ComposeRequest } from "./reminders";
import { cutText } from "../../blockeditor/cutText";

const DRAFT_LINE_TEXT = 120;

export interface NoteRef {
  id: string;
  title: string;
}

/** The reminder asked for on the line with id `blockId` among the note's numbered lines; a block the
 * stored form does not count as a line of its own is named by its shown text, and without text it has none. */
export function lineReminder(
  note: NoteRef,
  lines: StoredLine[],
  blockId: number,
  shownText = "",
): ComposeRequest | null {
  const text = shownText.replace(/\s+/g, " ").trim();
  const label = lines.find((l) => l.id === blockId)?.label ?? (text.length > 90 ? `${cutText(text, 87)}...` : text);
  if (!label) return null;
  return {
    title: cutText(label, 256),
    source: {
      type: "note",
      id: note.id,
      title: note.title,
      sourceBlockId: blockId,
      sourceLineText: cutText(label, DRAFT_LINE_TEXT),
    },
  };
}

/** The reminder asked for on one task of a Tasks block. */
export function taskReminder(note: NoteRef, blockId: number, taskId: string, taskTitle: string): ComposeRequest {
  const text = taskTitle.replace(/\s+/g, " ").trim();
  return {
    title: cutText(text, 256),
    source: {
      type: "note",
      id: note.id,
      title: note.title,
      sourceBlockId: blockId,
      sourceLineText: text ? cutText(text, DRAFT_LINE_TEXT) : undefined,
      sourceTaskId: taskId,
    },
  };
}
