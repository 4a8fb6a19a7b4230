// The types the editor's modules share and the application sees: what it mounts the editor with,
// the handle it gets back, and the ports through which the editor reaches the application.
import type { TextFormat, ValueMark } from "./formatMarks";
import type { ImageData } from "./mediaData";
import type { TextMatch } from "./findText";
import type { EditorTexts } from "./editorTexts";
import type { RecolourOptions, RunRecolouring, StoredLine } from "./storedNotes";
import type { OrderedLabel } from "./listMarkers";
import type { WordMarkLook } from "./wordMarks";
import type { AiChangeLabels, AiChangeMarker } from "./aiChanges";
import type { BlockRecord } from "./model";

export interface NoteEditorOptions {
  /** The note's file text (note HTML) to open. Opening never rewrites it. */
  text: string;
  /** Called shortly after the document changes (typing is gathered) with the writer's text. */
  onChange?: (text: string) => void;
  /** The note's default direction; each block may still carry its own. */
  dir?: "ltr" | "rtl";
  /** Turns asset references ("asset://…") into addresses the page can show. */
  resolveAsset?: (ref: string) => Promise<string>;
  /**
   * Stores the pictures pasted note HTML carries inline as data ("data:image/…") and answers the
   * HTML with the stored references in their place; without it they stay inline.
   */
  storePictures?: (noteHtml: string) => Promise<string>;
  readOnly?: boolean;
  /**
   * A note whose `editingSize` is larger than this opens read-only and shows its beginning only (the
   * first PREVIEW_CHARS of its text, or this many if fewer); getText then answers the text as given.
   */
  largestEditable?: number;
  /**
   * A note of more top-level blocks than this is drawn only near the view; without it every note
   * is drawn whole.
   */
  windowedBlocks?: number;
  /** Timers on the tasks of this note's Tasks blocks; without it the blocks offer none. */
  taskTimers?: TaskTimerPort;
  /** Asked when the user wants a reminder on one task of a Tasks block (the block by its id). */
  onTaskReminder?: (blockId: number, taskId: string, taskTitle: string) => void;
  /** Asked when the user saves a Tasks block as a template, with the block's data (JSON text). */
  onTasksTemplate?: (attr: string) => void;
  /** The interface's date field, for the due dates of Tasks blocks; a plain text field without it. */
  dateField?: DateFieldPort;
  /** The editor's own words in the interface's language (English when absent). */
  texts?: EditorTexts;
  /** How the line tags look in the gutter beside the blocks that carry them. */
  lineTags?: LineTagLook[];
  /** Called when the user clicks a block's line tags, with where a menu for them should open. */
  onTagGutter?: (at: { x: number; y: number }) => void;
  /** Called when the user clicks a link to a step of the guide ("pemro://guide/<id>"), with the id. */
  onGuideLink?: (id: string) => void;
  /** Called when the user follows a link written "[Note title#3]" (Ctrl+click). */
  onLineLink?: (title: string, line: number) => void;
}

/** The date field every form of the interface uses: typed in the language's order, with its calendar. */
export interface DateFieldPort {
  /**
   * Shows a field in `host` holding `value` ("YYYY-MM-DD" or ""); `commit` gets each whole day typed
   * or picked, and "" when the field is emptied. Answers the way to take the field away.
   */
  mount(host: HTMLElement, value: string, label: string, commit: (value: string) => void): () => void;
}

/** The timer of a task as a Tasks block shows it. */
interface TaskTimerView {
  taskId: string;
  startedAt: number;
  pausedAt: number | null;
  pausedMs: number;
  plannedMs: number | null;
  alertedAt: number | null;
}

/** The application's task timers, as one note's Tasks blocks reach them (blocks by their id). */
export interface TaskTimerPort {
  /** The timer running on one of the block's tasks, or null. */
  running(blockId: number): TaskTimerView | null;
  start(blockId: number, taskId: string, title: string, plannedMs: number | null): void;
  pause(): void;
  resume(): void;
  stop(): void;
  /** Takes the timer steps queued for the block, which writes them into its data. */
  take(blockId: number): { taskId: string; action: string; at: number }[];
  /** Length text as typed to milliseconds: null for no limit, undefined when refused. */
  parseLength(text: string): number | null | undefined;
  formatClock(ms: number): string;
  subscribe(listener: () => void): () => void;
  now(): number;
}

export interface LineTagLook {
  id: string;
  name: string;
  icon: string;
  color: string;
}

/** A form the selected blocks can take. */
export type BlockForm = "paragraph" | "heading" | "bullet" | "ordered" | "task" | "quote" | "callout" | "code";
/** Marks switched on and off as they are. */
export type ToggleMark = "bold" | "italic" | "underline" | "strike" | "code";
/** Marks set with a value: bold with its weight, link with its address, the others with theirs. */
export type SetMark = "bold" | "link" | ValueMark;
/** Blocks inserted after the selection. */
type InsertedBlock = "divider" | "table" | "tasks";

/** What the editor does to the selection; each is false when it does not apply there. */
export interface EditorActions {
  /** Turns the selected blocks into `form`; a heading has a `level` from 1 to 6. */
  setBlockKind(form: BlockForm, level?: number): boolean;
  /** Bullets showing `glyph` ("alpha:lower" and "alpha:upper" for letters). */
  setBullet(glyph: string): boolean;
  /** Numbered lines labelled "1.", "1-", "1)" or "(1)". */
  setOrderedStyle(label: OrderedLabel): boolean;
  indent(step: 1 | -1): boolean;
  /** 0 (none) to 4 (justified). */
  setAlign(align: number): boolean;
  /** 0 (from the text), 1 (left to right) or 2 (right to left). */
  setDirection(dir: number): boolean;
  toggleFold(): boolean;
  /** Puts the line tag on the selected blocks or takes it off. */
  toggleLineTag(tagId: string): boolean;
  toggleMark(name: ToggleMark): boolean;
  setMark(name: SetMark, value: string): boolean;
  /** Sets a colour, highlight, font or size on the selection; an empty value removes it. */
  setValueMark(name: ValueMark, value: string | null): boolean;
  stepFontSize(step: 1 | -1): boolean;
  /** Gives the selection the formatting formatAtCaret() returned. */
  applyFormat(format: TextFormat[]): boolean;
  /** A table has `size` columns and rows (two of each when absent). */
  insertBlock(block: InsertedBlock, size?: { cols: number; rows: number }): boolean;
  /** A Tasks block holding `data` (Tasks data as JSON text, normalised on the way in). */
  insertTasks(data: string): boolean;
  /** A picture by its address, or with its stored size and layout. */
  insertImage(image: string | ImageData): boolean;
  insertVideo(provider: "youtube" | "vimeo", videoId: string): boolean;
  /** Types `text` at the selection (several lines become paragraphs, except in code). */
  insertText(text: string): boolean;
  /** Links the selection; a blank address unlinks it. */
  setLink(href: string): boolean;
  /** Clears the selection's marks; `all` turns its blocks into paragraphs too. */
  clearFormatting(all: boolean): boolean;
  openEmojiPicker(): boolean;
  setCalloutEmoji(emoji: string): boolean;
  /** Opens the list item's marker-style editor. */
  openMarkerStyle(): boolean;
  /** The text of the caret's block before the caret; null while text is selected or the caret is not in text. */
  textBeforeCaret(): string | null;
  /** The selected words (within one block), else the word the caret touches; null when none. */
  wordAtCaret(): string | null;
  /** Deletes the `count` characters before the caret, within its block. */
  deleteBeforeCaret(count: number): boolean;
  /**
   * Does what Enter, Shift+Enter, Backspace or Delete does at the caret, as the key typed there
   * would; Backspace and Delete reach a word with Ctrl, the line's start or end with Ctrl and Shift;
   * false when the key does nothing.
   */
  typeKey(key: "Enter" | "Shift-Enter" | "Backspace" | "Delete", reach?: KeyReach): boolean;
}

/** How far an erasing key reaches: a character, a word (Ctrl) or the line's start or end (Ctrl+Shift). */
export type KeyReach = "character" | "word" | "line";

/** A place in one of a table's cells: the cell (from 0, row by row), its line (from 0) and the offset in it. */
export interface CellCaret {
  index: number;
  line: number;
  offset: number;
}

/** Where the caret is: the block by its id, and the offset in that block's text or the place in its cell. */
export interface EditorCaret {
  blockId: number;
  offset: number;
  cell?: CellCaret;
}

/** Where to put the caret: a block by its id (at an offset, the start when absent) or a numbered line. */
/** Pasted content: HTML (else text); `own` when the HTML is this page's own copy, note HTML already. */
export interface PastedContent {
  html: string;
  text: string;
  own?: boolean;
}

export type CaretTarget = { blockId: number; offset?: number; cell?: CellCaret } | { line: number };

export interface NoteEditorHandle extends EditorActions {
  /** The writer's text of the current document. */
  getText(): string;
  /** Opens another text in the same editor; the undo history starts empty. */
  setText(text: string): void;
  /** True when the writer's text differs from `savedText`. */
  isDirty(savedText: string): boolean;
  undo(): boolean;
  redo(): boolean;
  /** Runs `change`, whose edits undo then takes back in one step. */
  asOneStep(change: () => void): void;
  /** True when the engine has a step to undo or to redo. */
  hasHistory(): boolean;
  /** The undo history as text, or null when it is longer than `maxChars`. */
  exportHistory(maxChars?: number): string | null;
  /** False when the history does not belong to the current document. */
  importHistory(history: string): boolean;
  /** An action by name, as the development sandbox and tests type it (see runCommand). */
  command(name: string): boolean;
  /** The formatting of the caret's text (links left out), for pasting onto other text. */
  formatAtCaret(): TextFormat[];
  /** The line tags of the first selected block. */
  selectedTags(): string[];
  /**
   * Recolours the colour and highlight marks of the open note (passes in order, or run by run by
   * what each is drawn on) in one undo step of its own; false when nothing matched.
   */
  recolour(options: RecolourOptions | RecolourOptions[] | RunRecolouring): boolean;
  /** Every place `query` is found in the note's texts (tables and Tasks blocks too), in reading order. */
  find(query: string, matchCase: boolean): TextMatch[];
  /** Shows found texts, `current` among them as the current one, without moving the selection. */
  showFound(matches: TextMatch[], current: number): void;
  /** Replaces found texts (from find on the current document) in one undo step; answers how many. */
  replace(matches: TextMatch[], replacement: string): number;
  /** The text of each block in order ("" for blocks without text), as the spell checker reads lines. */
  blockTexts(): string[];
  /** The texts of the drawn blocks by their indexes in blockTexts() when the note is drawn in part (it is long); else null. */
  drawnTexts(): Map<number, string> | null;
  /** The kind, indent and text length of every block of the note, read from the engine in one pass. */
  blockShapes(): BlockShapes;
  /** Underlines the misspelled ranges of each block (UTF-16 offsets of blockTexts()); edits map them. */
  setMisspellings(ranges: { start: number; end: number }[][]): void;
  focus(): void;
  /**
   * Takes the selection the page shows as the editor's own now, rather than when the page's
   * "selectionchange" comes a task later: for a key the editor never sees acting on it at once.
   */
  readSelection(): void;
  /**
   * Resolves once the whole note is read: a long note shows its first screen as soon as that is read
   * and is read-only until the rest is in.
   */
  whenWhole(): Promise<void>;
  /** Draws every block, as printing needs, until the answered call goes back to drawing what is near the view. */
  drawWhole(): () => void;
  /** The caret's block and offset, or null when the document has no block. */
  caret(): EditorCaret | null;
  /** Where the selected part of the note starts and ends, or null when nothing is selected. */
  selected(): { from: EditorCaret; to: EditorCaret } | null;
  /**
   * Puts the caret at a block or a numbered line, scrolls it into view and focuses the editor
   * (unless `focus` is false); false when the note has no such block or line. With `to`, the text
   * from there to `to` is selected (false when `to` is not in the note's text). A block with no
   * text of its own (a table, a picture) is selected whole, unless `inText`: then it is false.
   */
  setCaret(target: CaretTarget, options?: { focus?: boolean; to?: EditorCaret; inText?: boolean }): boolean;
  /**
   * Puts pasted content in place of the selection as a paste does: HTML (from another program or
   * our own copy), else text; false when both are empty or the note is read-only.
   */
  pasteContent(html: string, text: string): boolean;
  /**
   * A paste whose content comes later (read from the desktop's clipboard): the keys typed into the
   * note from now on go in after it, in order; a long one is read a piece at a time with its
   * progress shown, and one that would take the note past what the editor edits is refused in words.
   */
  pasteLater(content: Promise<PastedContent | null>): Promise<void>;
  /** Puts the caret where a drop at the window point (client coordinates) lands; false off the text. */
  caretToPoint(x: number, y: number): boolean;
  /** The note's numbered lines as reminders and line links count them. */
  lines(): StoredLine[];
  /** The numbered line of the block with this id (as `lines` counts), without reading the note's texts; null when none. */
  lineOf(blockId: number): number | null;
  /** The block with this id as the editor draws it (the caret's is), without reading the note; null when not drawn. */
  drawnBlock(blockId: number): BlockRecord | null;
  /** Paints every place the marks find, without changing the note; an empty list clears them. */
  setWordMarks(marks: WordMarkLook[]): void;
  /** Puts a bar beside each numbered line (from 1) changed since the checkpoint; an empty list clears them. */
  showChangedLines(lines: number[]): void;
  /** Shows the editor's own words in another language. */
  setTexts(texts: EditorTexts): void;
  /** Hands a change still waiting for the typing to pause to onChange at once (the window closing). */
  flushChange(): void;
  /**
   * Settles once the pastes going in and the keys held behind them are in the note and handed to
   * onChange; after destroy, once the editor is gone.
   */
  settled(): Promise<void>;
  /** Shows proposed changes over their blocks (indexes of blockTexts()); an empty list clears them. */
  showAiChanges(
    markers: AiChangeMarker[],
    labels: AiChangeLabels,
    act: (id: string, action: "accept" | "reject") => void,
  ): void;
  /** The blocks the selection touches, by index [from, to); null for a caret. */
  selectedBlockRange(): { from: number; to: number } | null;
  /** Puts note HTML in place of blocks [from, to) as one undo step; false when it cannot. */
  applyAiChange(from: number, to: number, html: string): boolean;
  /** Takes the editor away; one with a paste still going in goes once that and its held keys are in. */
  destroy(): void;
}

/** Every block of a note by position: its kind (BlockKind), indent and text length. */
export interface BlockShapes {
  kinds: Uint8Array;
  indents: Uint8Array;
  lengths: Uint32Array;
}
