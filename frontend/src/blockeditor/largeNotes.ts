// How large a note the editor opens for editing; kept apart so the application reads it without
// loading the editor.
/** Notes of more top-level blocks than this draw only what is near the view. */
export const WINDOWED_BLOCKS = 3_000;
/**
 * File text (characters) above which a note opens read-only showing its beginning only. A long note
 * is drawn only near the view, but the editor's document still holds every block and each change
 * walks them all: measured in the web view, a 20 MB note opened and typed in passed 3.5 GB and took
 * most of a second a keystroke.
 */
export const LARGEST_EDITABLE_NOTE_CHARS = 5_000_000;
/** Text shown of a note too large to edit. */
export const PREVIEW_CHARS = 1_000_000;
