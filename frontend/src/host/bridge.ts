// The page's side of the command channel. The shell injects `window.__TOVRIN__` into the app's
// own top-level page before any of its scripts run; everything here goes through it.

type Unlisten = () => void;

interface InvokeOptions {
  headers?: Record<string, string>;
  // With a body of bytes: the command's other arguments, sent beside them.
  args?: Record<string, unknown>;
}

type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

// How the page runs a command: the shell's channel, or a test's fake host.
export type Invoke = <T>(command: string, args?: InvokeArgs, options?: InvokeOptions) => Promise<T>;

interface HostBridge {
  invoke<T>(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): Unlisten;
  convertFileSrc(path: string): string;
  // Absent from test hosts.
  beforeClose?(work: () => Promise<void> | void): Unlisten;
  typing?: TypingJournal;
}

// The shell's journal of typing no save holds yet (see the functions below).
interface TypingJournal {
  taken(): number;
  into(target: string | null): Promise<null>;
  kept(through: number, target: string): Promise<null>;
  unsaved(): Promise<UnsavedTypingFound>;
  putBack(): Promise<null>;
}

/**
 * Where in its note typing goes: a numbered line of its text and the offset in it (with the end of
 * the part selected from there), a place in a cell of the table on that line (the cell counted from
 * 0 row by row, its line from 0, and the offset in that line), or the part of its title it replaces.
 */
export type TypingPlace =
  | { line: number; offset: number; end?: { line: number; offset: number } }
  | { line: number; cell: { index: number; line: number; offset: number } }
  | { title: { start: number; end: number } };

/**
 * One step of the typing, made again in order: text typed (a line break in it is the Enter key) or
 * pasted, `softBreak` Shift+Enters (a break within the line), or `count` Backspaces, Deletes, their
 * word-wise forms or those that reach a line's end.
 */
export type TypingStep =
  { text: string } | { paste: string } | { softBreak: number } | { erase: Erasure; count: number };

/** What an erasing key takes, on the caret's side: a character, a word, or up to the line's start or end. */
export type Erasure = "before" | "after" | "word-before" | "word-after" | "line-before" | "line-after";

export interface UnsavedTyping {
  // The entry's own, to tell it was put back already.
  id: string;
  noteId: string;
  field: "body" | "title";
  // In the text: the numbered line (0: not known, the note's end) and offset, and where the part
  // selected there ends (endLine 0: none); in a table's cell (cell 0: none; else from 1), the line in
  // it (from 0) and the offset in that; in the title: the part replaced, from offset to end.
  line: number;
  offset: number;
  endLine: number;
  end: number;
  cell: number;
  cellLine: number;
  steps: TypingStep[];
}

/**
 * What the journal held at start: the runs of typing to put back, how many of its entries were
 * damaged and left out, and where the journal as it was found is kept (it could not be used whole).
 */
export interface UnsavedTypingFound {
  entries: UnsavedTyping[];
  leftOut: number;
  setAside: string[];
}

declare global {
  interface Window {
    __TOVRIN__?: HostBridge;
  }
}

function bridge(): HostBridge {
  const host = window.__TOVRIN__;
  if (!host) throw new Error("The Tovrin shell is not available in this page.");
  return host;
}

// Runs a command; resolves with its JSON answer, rejects with its error text. Only host/ calls it:
// the rest of the page uses the typed functions of commands.ts and the host wrappers.
export function invoke<T>(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  return bridge().invoke<T>(command, args, options);
}

export function listen<T>(event: string, handler: (payload: T) => void): Unlisten {
  return bridge().listen<T>(event, handler);
}

// Work the shell waits for when the window is closed, before the application ends (nothing to
// wait for outside the shell).
export function beforeWindowCloses(work: () => Promise<void> | void): Unlisten {
  return window.__TOVRIN__?.beforeClose?.(work) ?? (() => undefined);
}

// The address under which the page can load a file of the asset scope (note images).
export function convertFileSrc(path: string): string {
  return bridge().convertFileSrc(path);
}

// How many keys the page has taken so far (null outside the shell). A note's text read from its
// editor holds every key taken before it was read.
export function keysTaken(): number | null {
  return window.__TOVRIN__?.typing?.taken() ?? null;
}

function targetOf(noteId: string, place: TypingPlace | null | undefined): string {
  const whole = (n: number) => Math.max(0, Math.floor(n));
  let where = "";
  if (place && "title" in place) where = `/title/${whole(place.title.start)}/${whole(place.title.end)}`;
  else if (place && "cell" in place)
    where = `/cell/${whole(place.line)}/${whole(place.cell.index)}/${whole(place.cell.line)}/${whole(place.cell.offset)}`;
  else if (place)
    where =
      `/body/${whole(place.line)}/${whole(place.offset)}` +
      (place.end ? `/${whole(place.end.line)}/${whole(place.end.offset)}` : "");
  return encodeURIComponent(noteId) + where;
}

// Tells the shell that the keys from now on go into this note, at this place in it when known
// (null: into no note).
export function typingInto(noteId: string | null, place?: TypingPlace | null): void {
  window.__TOVRIN__?.typing
    ?.into(noteId === null ? null : targetOf(noteId, place))
    .catch((error) => console.error("Could not report the typing's note:", error));
  // The shell puts the keys after a kept save where the save says, even past a move reported at
  // the same count: a caret moved with no key since the text was read is where they go.
  const keys = noteId !== null && place && !("title" in place) ? keysTaken() : null;
  if (noteId !== null && place && keys !== null) textReadAt(noteId, keys, () => place);
}

// Where the caret of each note was when its text was read with a count of keys taken (or moved
// to with no key since), until a save of that text is kept: the keys after it go in there. Only
// the last read at each count can be asked for, so a caret moved often between saves keeps one.
const placesRead = new Map<string, { keys: number; place: () => TypingPlace | null }[]>();

export function textReadAt(noteId: string, keys: number, place: () => TypingPlace | null): void {
  const reads = (placesRead.get(noteId) ?? []).filter((read) => read.keys !== keys);
  reads.push({ keys, place });
  placesRead.set(noteId, reads);
}

// Tells the shell that a note's saved (or journalled) text holds its keys up to `through`.
export async function keysKept(noteId: string, through: number): Promise<void> {
  const reads = placesRead.get(noteId) ?? [];
  // Read again with no key between (a click, a toolbar change), the text a save holds is the last read's.
  const read = reads.filter((r) => r.keys === through).pop();
  // Kept twice (in the journal, then in the file): the read stays until a later one is kept.
  const later = reads.filter((r) => r.keys >= through);
  if (later.length) placesRead.set(noteId, later);
  else placesRead.delete(noteId);
  await keptAt(noteId, through, read?.place() ?? null);
}

// Tells the shell that a note's saved text or title holds the keys typed into it up to `through`.
export async function keptAt(noteId: string, through: number, place: TypingPlace | null): Promise<void> {
  await window.__TOVRIN__?.typing
    ?.kept(through, targetOf(noteId, place))
    .catch((error) => console.error("Could not report the kept keys:", error));
}

// The typing an earlier run lost with its page, to put back into its notes; then forgotten.
export async function unsavedTyping(): Promise<UnsavedTypingFound> {
  return (await window.__TOVRIN__?.typing?.unsaved()) ?? { entries: [], leftOut: 0, setAside: [] };
}

export async function typingPutBack(): Promise<void> {
  await window.__TOVRIN__?.typing?.putBack();
}
