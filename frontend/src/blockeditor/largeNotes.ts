// How large a note the editor opens for editing; kept apart so the application reads it without
// loading the editor.
/**
 * File text (characters) above which a note opens read-only showing its beginning only. Measured in
 * the web view: about 120 MB for each MB of note laid out (a 10 MB note passed 1.5 GB; a 50 MB one
 * took the session down), and typing slows with the note's length.
 */
export const LARGEST_EDITABLE_NOTE_CHARS = 5_000_000;
/** Text shown of a note too large to edit. */
export const PREVIEW_CHARS = 1_000_000;
