// The note editor as a component: the application mounts it on an element with a note's file text
// and gets the writer's text back on every change. The editor and its engine load lazily.
import type { TextFormat } from "./formatMarks";
import type { EditorTexts } from "./editorTexts";
import type { RecolourOptions } from "./storedNotes";
import type { TextMatch } from "./findText";

export interface NoteEditorOptions {
  /** The note's file text (note HTML) to open. Opening never rewrites it. */
  text: string;
  /** Called shortly after the document changes (typing is gathered) with the writer's text. */
  onChange?: (text: string) => void;
  /** The note's default direction; each block may still carry its own. */
  dir?: "ltr" | "rtl";
  /** Turns asset references ("asset://…") into addresses the page can show. */
  resolveAsset?: (ref: string) => Promise<string>;
  readOnly?: boolean;
  /** Timers on the tasks of this note's Tasks blocks; without it the blocks offer none. */
  taskTimers?: TaskTimerPort;
  /** The editor's own words in the interface's language (English when absent). */
  texts?: EditorTexts;
  /** How the line tags look in the gutter beside the blocks that carry them. */
  lineTags?: LineTagLook[];
  /** Called when the user clicks a block's line tags, with where a menu for them should open. */
  onTagGutter?: (at: { x: number; y: number }) => void;
}

/** The timer of a task as a Tasks block shows it. */
export interface TaskTimerView {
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

export interface NoteEditorHandle {
  /** The writer's text of the current document. */
  getText(): string;
  /** Opens another text in the same editor; the undo history starts empty. */
  setText(text: string): void;
  /** True when the writer's text differs from `savedText`. */
  isDirty(savedText: string): boolean;
  undo(): boolean;
  redo(): boolean;
  /** True when the engine has a step to undo or to redo. */
  hasHistory(): boolean;
  /** The undo history as text, or null when it is longer than `maxChars`. */
  exportHistory(maxChars?: number): string | null;
  /** False when the history does not belong to the current document. */
  importHistory(history: string): boolean;
  /**
   * Runs an editing command on the selection: "paragraph", "heading:1"…"heading:6", "bullet",
   * "bullet:GLYPH" (a bullet showing GLYPH, "alpha:lower" and "alpha:upper" for letters),
   * "ordered", "task", "quote", "callout", "code", "indent", "outdent", "align:0"…"align:4",
   * "dir:0"…"dir:2", "fold", "tag:ID" (puts the line tag on or takes it off); "mark:NAME" toggles bold, italic, underline, strike or code, and
   * "mark:NAME:VALUE" sets bold (weight), link, color, highlight, fontSize or fontFamily;
   * "divider", "table", "tasks", "image:SRC" and "video:youtube|vimeo:ID" insert a block after
   * the selection; "text:TEXT" types TEXT at the selection; "link:HREF" links the selection (a
   * blank HREF unlinks it); "clear:marks" and "clear:all" clear the selection's marks, the latter
   * turning its blocks into paragraphs too; "emoji" opens the callout's emoji picker ("emoji:X"
   * sets it) and "marker-style" the list item's marker-style editor; "text-color:C",
   * "highlight:C", "font-family:KEY" and "font-size:N" set a value on the selection (an empty
   * value removes it), "font-size:+" and "font-size:-" step the size, and "format:JSON" gives the
   * selection the formatting formatAtCaret() returned. False when it does not apply.
   */
  command(name: string): boolean;
  /** The formatting of the caret's text (links left out), for pasting onto other text. */
  formatAtCaret(): TextFormat[];
  /** The line tags of the first selected block. */
  selectedTags(): string[];
  /**
   * Recolours the colour and highlight marks of the open note (passes in order) in one undo step
   * of its own; false when nothing matched.
   */
  recolour(options: RecolourOptions | RecolourOptions[]): boolean;
  /** Every place `query` is found in the note's texts (tables and Tasks blocks too), in reading order. */
  find(query: string, matchCase: boolean): TextMatch[];
  /** Shows found texts, `current` among them as the current one, without moving the selection. */
  showFound(matches: TextMatch[], current: number): void;
  /** Replaces found texts (from find on the current document) in one undo step; answers how many. */
  replace(matches: TextMatch[], replacement: string): number;
  /** The text of each block in order ("" for blocks without text), as the spell checker reads lines. */
  blockTexts(): string[];
  /** Underlines the misspelled ranges of each block (UTF-16 offsets of blockTexts()); edits map them. */
  setMisspellings(ranges: { start: number; end: number }[][]): void;
  focus(): void;
  /** Shows the editor's own words in another language. */
  setTexts(texts: EditorTexts): void;
  destroy(): void;
}

/** Mounts the note editor on `element`; resolves once the engine is loaded and the note is shown. */
export async function mountNoteEditor(element: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  const { createNoteEditor } = await import("./noteEditor");
  return createNoteEditor(element, options);
}
