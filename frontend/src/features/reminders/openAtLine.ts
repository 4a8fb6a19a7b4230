// Opens a note at one of its lines (a block by its id) or at one task of a Tasks block: the note
// opens with its caret at the line, and a task's title takes the focus once the block shows.
import type { CaretTarget } from "../../blockeditor/types";

export type OpenNote = (noteId: string, options?: { at?: CaretTarget }) => void;

interface LineTarget {
  noteId: string;
  blockId: number | string | null;
  taskId?: string | null;
}

const WAIT_MS = 5_000;

function focusTask(noteId: string, blockId: number, taskId: string): boolean {
  const title = document.querySelector<HTMLInputElement>(
    `.editor-frame[data-note-id="${CSS.escape(noteId)}"] .be-tasks[data-block-id="${blockId}"]` +
      ` .be-task-row[data-task-id="${CSS.escape(taskId)}"] .be-task-title`,
  );
  if (!title) return false;
  title.scrollIntoView({ block: "center" });
  title.focus();
  return true;
}

/** Opens the note with the caret at the line, or with the task's title focused. */
export function openAtLine(target: LineTarget, openNote: OpenNote): void {
  const blockId = Number(target.blockId);
  if (!Number.isInteger(blockId) || blockId <= 0) {
    openNote(target.noteId);
    return;
  }
  openNote(target.noteId, { at: { blockId } });
  const taskId = target.taskId;
  if (!taskId) return;
  // The task's own field is no place for the editor's caret: it is focused once the block shows.
  const until = Date.now() + WAIT_MS;
  const look = () => {
    if (!focusTask(target.noteId, blockId, taskId) && Date.now() < until) setTimeout(look, 50);
  };
  requestAnimationFrame(look);
}
