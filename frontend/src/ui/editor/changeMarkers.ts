// Changed-line markers: the lines that differ from the note's checkpoint (its text when the user last
// saved a checkpoint), shown beside them and kept with the editor session, so that both come back
// when the note opens again.
import { lineKey, lineKeysOfHtml } from "../../blockeditor/changeBars";
import type { BlockShapes } from "../../blockeditor/types";
import { findNote } from "../../library/tree";
import { useStore } from "../../store";
import { lineDiff } from "../history/lineDiff";

const MARKERS_DELAY_MS = 300;
// Past this many pairs of differing lines to compare, the whole changed stretch is marked.
const MOST_COMPARED = 4_000_000;

/** The line numbers (from 1) of `after` that are not lines of `before`, compared by their keys. */
export function changedLines(before: string[], after: string[]): number[] {
  let start = 0;
  while (start < before.length && start < after.length && before[start] === after[start]) start++;
  let end = 0;
  while (
    end < before.length - start &&
    end < after.length - start &&
    before[before.length - 1 - end] === after[after.length - 1 - end]
  )
    end++;
  const middle = after.length - start - end;
  if ((before.length - start - end) * middle > MOST_COMPARED)
    return Array.from({ length: middle }, (_, i) => start + i + 1);
  const lines: number[] = [];
  let line = 0;
  for (const d of lineDiff(before, after)) {
    if (d.kind === "removed") continue;
    line++;
    if (d.kind === "added") lines.push(line);
  }
  return lines;
}

/** The stored markers that still name a line of the note, in order and once each. */
export function validMarkers(gutter: unknown, lineCount: number): number[] {
  if (!Array.isArray(gutter)) return [];
  const lines = gutter.filter((n): n is number => Number.isInteger(n) && n >= 1 && n <= lineCount);
  return [...new Set(lines)].sort((a, b) => a - b);
}

/** Makes the note's current text its checkpoint: its markers start again from none. */
export function keepCheckpoint(noteId: string): void {
  const s = useStore.getState();
  const text = findNote(s.notebooks, noteId)?.note.content;
  if (text !== undefined) s.update({ noteCheckpoints: { ...s.noteCheckpoints, [noteId]: text } });
}

interface MarkedEditor {
  blockTexts(): string[];
  blockShapes(): BlockShapes;
  showChangedLines(lines: number[]): void;
}

interface SessionExtras {
  checkpointHtml?: string;
  gutter?: unknown[];
}

export interface ChangeMarkers {
  /** The session was read as the note opened: its checkpoint and markers, or null for none. */
  opened(extras: SessionExtras | null): void;
  /** The note's text changed: its markers follow once the typing pauses. */
  edited(): void;
  dispose(): void;
}

export function wireChangeMarkers(
  noteId: string,
  editor: MarkedEditor,
  session: { changed(extras?: SessionExtras): void },
): ChangeMarkers {
  let checkpoint: string | undefined = useStore.getState().noteCheckpoints[noteId];
  let checkpointKeys: string[] | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const show = (markers: number[]) => {
    editor.showChangedLines(markers);
    const s = useStore.getState();
    s.update({ noteChangeMarkers: { ...s.noteChangeMarkers, [noteId]: markers } });
  };
  const refresh = () => {
    timer = null;
    if (checkpoint === undefined) return;
    checkpointKeys ??= lineKeysOfHtml(checkpoint);
    const kinds = editor.blockShapes().kinds;
    const markers = changedLines(
      checkpointKeys,
      editor.blockTexts().map((text, i) => lineKey(kinds[i], text)),
    );
    show(markers);
    session.changed({ checkpointHtml: checkpoint, gutter: markers });
  };
  // A checkpoint saved by the user (from any pane) takes over.
  const unsubscribe = useStore.subscribe((state) => {
    const next = state.noteCheckpoints[noteId];
    if (next === undefined || next === checkpoint) return;
    checkpoint = next;
    checkpointKeys = null;
    refresh();
  });

  return {
    opened(extras) {
      if (extras?.checkpointHtml === undefined) {
        if (checkpoint !== undefined) refresh();
        return;
      }
      checkpoint = extras.checkpointHtml;
      checkpointKeys = null;
      const s = useStore.getState();
      s.update({ noteCheckpoints: { ...s.noteCheckpoints, [noteId]: checkpoint } });
      show(validMarkers(extras.gutter, editor.blockTexts().length));
    },
    edited() {
      if (checkpoint === undefined) return;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(refresh, MARKERS_DELAY_MS);
    },
    // Closing: markers still waiting for the typing to pause are taken now, before the session is saved.
    dispose() {
      if (timer !== null) {
        clearTimeout(timer);
        refresh();
      }
      unsubscribe();
    },
  };
}
