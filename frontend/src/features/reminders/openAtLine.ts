// Opens a note at one of its lines (a block by its id) or at one task of a Tasks block: the note
// opens, and once its editor shows the block, the block is brought into view with the caret in it.
export type OpenNote = (noteId: string) => void;

interface LineTarget {
  noteId: string;
  blockId: number | string | null;
  taskId?: string | null;
}

const WAIT_MS = 5_000;

function frame(noteId: string): string {
  return `.editor-frame[data-note-id="${CSS.escape(noteId)}"] .note-body[data-ready="true"]`;
}

// The caret at the start of the block's text; the editor takes the page's selection as its own.
function placeCaret(block: HTMLElement): void {
  const editor = block.closest<HTMLElement>("[contenteditable=true]");
  editor?.focus({ preventScroll: true });
  const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  const text = walker.nextNode();
  const selection = window.getSelection();
  if (!selection) return;
  if (text) selection.collapse(text, 0);
  else selection.collapse(block, 0);
}

function reach(target: LineTarget): boolean {
  const within = document.querySelector<HTMLElement>(frame(target.noteId));
  if (!within) return false;
  if (target.blockId === null || target.blockId === "") return true;
  const block = within.querySelector<HTMLElement>(`[data-block-id="${CSS.escape(String(target.blockId))}"]`);
  if (!block) return false;
  block.scrollIntoView({ block: "center" });
  if (target.taskId) {
    const title = block.querySelector<HTMLInputElement>(
      `.be-task-row[data-task-id="${CSS.escape(target.taskId)}"] .be-task-title`,
    );
    if (!title) return false;
    title.focus();
  } else {
    placeCaret(block);
  }
  return true;
}

/** Opens the note and, once it shows, puts the caret at the line or focuses the task. */
export function openAtLine(target: LineTarget, openNote: OpenNote): void {
  openNote(target.noteId);
  const until = Date.now() + WAIT_MS;
  const look = () => {
    if (!reach(target) && Date.now() < until) setTimeout(look, 50);
  };
  // The note's editor mounts after the tab changes; look on the next frames until it shows.
  requestAnimationFrame(look);
}
