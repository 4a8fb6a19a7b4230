// How large a note the editor opens for editing; kept apart so the application reads it without
// loading the editor.
/** Notes of more top-level blocks than this draw only what is near the view. */
export const WINDOWED_BLOCKS = 150;
/**
 * File text (characters) above which a note opens read-only showing its beginning only. The editor
 * holds only the blocks near the view, so a keystroke costs the same in a note of any length; what
 * grows is memory: opening a 20 MB note took the web process to about 1.6 GB, most of it reading the
 * file's HTML whole (the page's parser) and the engine's copy.
 */
export const LARGEST_EDITABLE_NOTE_CHARS = 20_000_000;
/** Text shown of a note too large to edit. */
export const PREVIEW_CHARS = 1_000_000;
