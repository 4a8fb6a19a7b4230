// Where the user left off in each note: the note as it was at its first edit in this run is kept as
// its "auto" baseline, and the caret's place at each edit is written 1.5 s after the last edit with
// up to four earlier places in other blocks. The records live in the continue-work database.
import type { BlockRecord } from "../blockeditor/model";
import type { EditorCaret } from "../blockeditor/types";
import { continueWorkDb, type ContinueWorkDb, type EditLocation } from "../store/continueWork";
import { runInSlices } from "../blockeditor/importWalk";
import { snapshotWalk, takeSnapshot } from "./workSnapshot";

export const WORK_WRITE_DELAY_MS = 1_500;
const RECENT_PLACES = 4;
const QUOTE_SIDE = 80;

interface RecentPlace {
  blockId?: number;
  line: number;
  at: number;
}

export interface WorkLocation extends EditLocation {
  noteId: string;
  blockId: number;
  line: number;
  offset: number;
  quote: string;
  at: number;
  table: boolean;
  recent: RecentPlace[];
}

/** What the tracking reads of the editor: the caret's block and line, never the whole note. */
interface TrackedEditor {
  caret(): EditorCaret | null;
  lineOf(blockId: number): number | null;
  drawnBlock(blockId: number): BlockRecord | null;
}

export interface WorkTracking {
  /** The note's text changed in the editor; `before` is its text as it was before this change. */
  edited(before: string, title: string): void;
  dispose(): void;
}

interface RunState {
  // Notes edited in this run, whose "auto" baseline has been taken care of.
  started: Set<string>;
  // The newest place of each note known in this run.
  places: Map<string, WorkLocation>;
  // Places waiting to be written, with how to complete them.
  pending: Map<string, () => WorkLocation | null>;
  timer: ReturnType<typeof setTimeout> | null;
}

const runs = new WeakMap<ContinueWorkDb, RunState>();

function runOf(db: ContinueWorkDb): RunState {
  let run = runs.get(db);
  if (!run) runs.set(db, (run = { started: new Set(), places: new Map(), pending: new Map(), timer: null }));
  return run;
}

/** The text around `offset`: at most 80 characters each side, cut back to whole words, spaces collapsed. */
export function quoteAround(text: string, offset: number): string {
  const start = Math.max(0, offset - QUOTE_SIDE);
  const end = Math.min(text.length, offset + QUOTE_SIDE);
  let quote = text.slice(start, end);
  if (start > 0 && /\S/.test(text[start - 1])) quote = quote.replace(/^\S*\s*/, "");
  if (end < text.length && /\S/.test(text[end])) quote = quote.replace(/\s*\S*$/, "");
  return quote.replace(/\s+/g, " ").trim();
}

/** The new place with the earlier one kept among its recent places when it was in another block. */
function mergePlace(next: WorkLocation, earlier: WorkLocation | undefined): WorkLocation {
  if (!earlier) return next;
  const older: RecentPlace[] =
    earlier.blockId !== next.blockId
      ? [{ blockId: earlier.blockId, line: earlier.line, at: earlier.at }, ...(earlier.recent ?? [])]
      : (earlier.recent ?? []);
  const seen = new Set<number | undefined>([next.blockId]);
  const recent = older.filter((p) => {
    const key = p.blockId ?? -p.line;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return { ...next, recent: recent.slice(0, RECENT_PLACES) };
}

/** The caret's place in the editor's text now, or null when it is in no block. */
function placeOf(noteId: string, editor: TrackedEditor, at: number): WorkLocation | null {
  const caret = editor.caret();
  if (!caret || caret.blockId <= 0) return null;
  // Read from the caret's block alone: a pass over a long note here held the page up each pause.
  const record = editor.drawnBlock(caret.blockId);
  const line = editor.lineOf(caret.blockId) ?? 0;
  const text = record?.table
    ? record.table.cells.map((c) => c.lines.map((l) => l.text).join(" ")).join(" | ")
    : (record?.text ?? "");
  return {
    noteId,
    blockId: caret.blockId,
    line,
    offset: caret.offset,
    quote: quoteAround(text, caret.offset),
    at,
    table: !!record?.table,
    recent: [],
  };
}

async function writePlaces(db: ContinueWorkDb, run: RunState): Promise<void> {
  run.timer = null;
  const pending = [...run.pending.entries()];
  run.pending.clear();
  for (const [noteId, complete] of pending) {
    try {
      const next = complete();
      if (!next) continue;
      // The stored place stands in for the earlier one when this run has none yet.
      const earlier = run.places.get(noteId) ?? ((await db.loadLocation(noteId)) as WorkLocation | undefined);
      const place = mergePlace(next, earlier);
      run.places.set(noteId, place);
      await db.saveLocation(place);
    } catch (error) {
      console.error("[continue-work] could not save the place:", error);
    }
  }
}

// A note longer than this gets no automatic baseline: storing its snapshot (hundreds of thousands of
// blocks) holds the page for seconds, in which the keys typed wait. The user can still set one.
export const LONGEST_AUTO_BASELINE_CHARS = 4 * 1024 * 1024;

async function writeAutoBaseline(db: ContinueWorkDb, noteId: string, title: string, text: string, at: number) {
  if (text.length > LONGEST_AUTO_BASELINE_CHARS) return;
  try {
    if (await db.loadBaseline(noteId)) return;
    // Taken in slices: a long note's would hold the page for seconds while the user types on.
    const source = await runInSlices(snapshotWalk(noteId, title, text, at));
    await db.saveBaseline({ noteId, source, kind: "auto", setAt: Date.now() });
  } catch (error) {
    console.error("[continue-work] could not save the baseline:", error);
  }
}

export function wireWorkTracking(
  noteId: string,
  editor: TrackedEditor,
  db: ContinueWorkDb = continueWorkDb(),
  now: () => number = Date.now,
): WorkTracking {
  const run = runOf(db);
  let baseline: { timer: ReturnType<typeof setTimeout>; write: () => Promise<void> } | null = null;
  return {
    edited(before, title) {
      const at = now();
      if (!run.started.has(noteId)) {
        run.started.add(noteId);
        const write = () => {
          baseline = null;
          return writeAutoBaseline(db, noteId, title, before, at);
        };
        baseline = { timer: setTimeout(() => void write(), WORK_WRITE_DELAY_MS), write };
      }
      // The place is read when it is written, from the editor as it is then.
      run.pending.set(noteId, () => placeOf(noteId, editor, at));
      if (run.timer !== null) clearTimeout(run.timer);
      run.timer = setTimeout(() => void writePlaces(db, run), WORK_WRITE_DELAY_MS);
    },
    dispose() {
      // The editor goes: its last place is read now, and a baseline still waiting is written at once.
      const complete = run.pending.get(noteId);
      if (complete) {
        const place = complete();
        run.pending.set(noteId, () => place);
      }
      if (baseline) {
        clearTimeout(baseline.timer);
        void baseline.write();
      }
    },
  };
}

/** Writes the places still waiting for their pause now. */
export function flushWork(db: ContinueWorkDb = continueWorkDb()): Promise<void> {
  const run = runOf(db);
  if (run.timer !== null) clearTimeout(run.timer);
  return writePlaces(db, run);
}

/** Forgets the places this run knows (the stores were cleared). */
export function forgetPlaces(db: ContinueWorkDb = continueWorkDb()): void {
  const run = runOf(db);
  run.places.clear();
  run.pending.clear();
  if (run.timer !== null) clearTimeout(run.timer);
  run.timer = null;
}

/** The note's current state becomes its "user" baseline; false when it could not be kept. */
export async function setUserBaseline(
  noteId: string,
  title: string,
  text: string,
  db: ContinueWorkDb = continueWorkDb(),
  now: () => number = Date.now,
): Promise<boolean> {
  try {
    const at = now();
    await db.saveBaseline({ noteId, source: takeSnapshot(noteId, title, text, at), kind: "user", setAt: at });
    return true;
  } catch (error) {
    console.error("[continue-work] could not save the baseline:", error);
    return false;
  }
}

/** Where the user left off in a note, or null. */
export async function lastPlace(noteId: string, db: ContinueWorkDb = continueWorkDb()): Promise<WorkLocation | null> {
  const run = runOf(db);
  try {
    // A place still waiting for its write is the newest.
    const waiting = run.pending.get(noteId)?.();
    if (waiting) return mergePlace(waiting, run.places.get(noteId));
    return run.places.get(noteId) ?? ((await db.loadLocation(noteId)) as WorkLocation | undefined) ?? null;
  } catch {
    return null;
  }
}

/** The notes' last places, newest first (this run's newer ones over the stored). */
export async function recentPlaces(db: ContinueWorkDb = continueWorkDb()): Promise<WorkLocation[]> {
  const run = runOf(db);
  let stored: WorkLocation[] = [];
  try {
    stored = (await db.allLocations()) as WorkLocation[];
  } catch (error) {
    console.error("[continue-work] could not read the places:", error);
  }
  const byNote = new Map(stored.filter((p) => typeof p.blockId === "number").map((p) => [p.noteId, p]));
  for (const [noteId, place] of run.places) byNote.set(noteId, place);
  return [...byNote.values()].sort((a, b) => b.at - a.at);
}
