// How large a note the editor opens for editing; kept apart so the application reads it without
// loading the editor.
/** Notes of more top-level blocks than this draw only what is near the view. */
export const WINDOWED_BLOCKS = 150;
/**
 * Size (see `editingSize`) above which a note opens read-only showing its beginning only. The editor
 * holds only the blocks near the view, so a keystroke costs the same in a note of any length; what
 * grows is memory: the engine's copy of the note, its file text as the page holds it, and the text
 * of each save. Opened and typed in, a 51 MB note took the web process to a peak of about 1.1 GB and
 * a 103 MB one to 1.85 GB: past about 75 MB it would pass 1.5 GB.
 */
export const LARGEST_EDITABLE_NOTE_CHARS = 50_000_000;
const BLOCK_ID = / data-pemro-block-id="\d+"/g;
/**
 * A note's file characters less the block ids the writer gives every line: what the memory of
 * editing it grows with, and a size its own saves do not take past the limit by writing those ids.
 */
export function editingSize(text: string): number {
  let ids = 0;
  for (const m of text.matchAll(BLOCK_ID)) ids += m[0].length;
  return text.length - ids;
}
/** Text shown of a note too large to edit. */
export const PREVIEW_CHARS = 1_000_000;
