// A note file renamed in its own day folder (in a file manager, or by another window on the same
// notes folder) stays its note's: the note takes the file's new name and keeps its id, and with it
// its tags, reminders and links, rather than being left missing beside a new note made from the
// file. Nothing is moved or rewritten. A file is joined to a note only on clear evidence, within
// one day folder: the text the page holds for the note is that file's and no other's there, or the
// folder lacks the file of exactly one note and holds exactly one file that no note names (and the
// note's text, when the page holds it, is the file's). When in doubt both stay as they are: a note
// is never given another note's file.
import type { ReadNoteStatus } from "../host/commandTypes";
import { arrayOfLength } from "../host/noteStorage";
import type { LibraryContext } from "./context";
import { setFileNames } from "./noteFolders";
import { joinPath } from "./notePaths";

// The core's limit for one read_notes.
const READ_BATCH = 500;

/** A note whose file is not where the library puts it; `text` is what its file held, when the page knows. */
export interface LostFile {
  id: string;
  rel: string;
  text: string | null;
}

/** A note file in a day folder that no note names, with its text. */
interface StrayFile {
  rel: string;
  text: string;
}

const dirOf = (rel: string) => rel.slice(0, rel.lastIndexOf("/")).toLowerCase();

/** The note name (without ".md") a file gives the note that takes it. */
export const fileNameOfPath = (rel: string) => rel.slice(rel.lastIndexOf("/") + 1).replace(/\.md$/i, "");

function byDir<T extends { rel: string }>(items: T[]): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const item of items) groups.set(dirOf(item.rel), [...(groups.get(dirOf(item.rel)) ?? []), item]);
  return groups;
}

/** Which stray file each lost note takes (by note id); notes and files without clear evidence take none. */
function pairRenamedFiles(lost: LostFile[], strays: StrayFile[]): Map<string, StrayFile> {
  const pairs = new Map<string, StrayFile>();
  const straysIn = byDir(strays);
  for (const [dir, notes] of byDir(lost)) {
    const files = straysIn.get(dir) ?? [];
    const taken = new Set<StrayFile>();
    // A text the page holds, found in one file of the folder and held for no other lost note there.
    for (const note of notes) {
      if (!note.text) continue;
      const same = files.filter((f) => f.text === note.text);
      if (same.length === 1 && notes.filter((o) => o.text === note.text).length === 1) {
        pairs.set(note.id, same[0]);
        taken.add(same[0]);
      }
    }
    // One note's file gone and one file no note names.
    const leftNotes = notes.filter((n) => !pairs.has(n.id));
    const leftFiles = files.filter((f) => !taken.has(f));
    if (leftNotes.length !== 1 || leftFiles.length !== 1) continue;
    const [note, file] = [leftNotes[0], leftFiles[0]];
    if (note.text === null || note.text === file.text) pairs.set(note.id, file);
  }
  return pairs;
}

/**
 * Reads the `candidates` (relative paths of note files no note names) that lie in the folder of a
 * lost note and answers which file each lost note takes. A folder with a candidate that cannot be
 * read joins nothing.
 */
export async function findRenamedFiles(
  ctx: LibraryContext,
  lost: LostFile[],
  candidates: string[],
): Promise<Map<string, StrayFile>> {
  const dirs = new Set(lost.map((n) => dirOf(n.rel)));
  const near = candidates.filter((rel) => dirs.has(dirOf(rel)));
  if (near.length === 0) return new Map();
  const strays: StrayFile[] = [];
  const unsure = new Set<string>();
  for (let i = 0; i < near.length; i += READ_BATCH) {
    const batch = near.slice(i, i + READ_BATCH);
    const answer = arrayOfLength<ReadNoteStatus>(
      await ctx.storage.readNotesRelative(batch).catch(() => null),
      batch.length,
    );
    batch.forEach((rel, k) => {
      const entry = answer?.[k];
      if (entry?.status === "ok") strays.push({ rel, text: entry.content });
      else unsure.add(dirOf(rel));
    });
  }
  return pairRenamedFiles(
    lost.filter((n) => !unsure.has(dirOf(n.rel))),
    strays.filter((f) => !unsure.has(dirOf(f.rel))),
  );
}

/**
 * Files each note under the name of the file it took; a save queued for its former path goes to
 * the file it took.
 */
export function takeRenamedFiles(
  ctx: LibraryContext,
  root: string,
  lost: LostFile[],
  pairs: Map<string, StrayFile>,
): void {
  setFileNames(ctx, new Map([...pairs].map(([id, file]) => [id, fileNameOfPath(file.rel)])));
  for (const note of lost) {
    const file = pairs.get(note.id);
    if (file) ctx.queue.recordFileMove(joinPath(root, note.rel), joinPath(root, file.rel));
  }
}
