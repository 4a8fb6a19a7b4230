// The unsaved-text journal: the text of a note save is kept here from its first attempt until it
// reached the disk, so that a crash or a failing disk loses nothing. It also marks the shell's
// typing entries already put back into their notes, in the same step that keeps the note's text
// with them, so that a crash before the shell forgets them does not put them back twice.
import { DATABASES, indexedDatabase, indexedDbAvailable, databaseQueue, type Database } from "./indexedDb";

interface JournalRecord {
  noteId: string;
  content: string;
  at: number;
}

// A typing entry put back: into a note's text, or its title (the title it gave, set again if the
// rename did not happen).
interface TakenTyping {
  id: string;
  title?: string;
}

export interface NoteJournal {
  // Answers whether the text is kept (false without a database).
  record(noteId: string, content: string): Promise<boolean>;
  // Deletes the note's record only while it still holds this text.
  clear(noteId: string, content: string): Promise<void>;
  readAll(): Promise<JournalRecord[]>;
  // Deletes the note's record, whatever text it holds; a record asked for after this is kept.
  drop(noteId: string): Promise<void>;
  // The note's record of exactly `content` (the text with the typing in it) marks these typing
  // entries taken along with it, and those given with the note's texts before it.
  takeWithRecord(noteId: string, content: string, ids: string[]): void;
  // Whether typing put back into the note waits for a record of its text to be marked taken.
  typingToTake(noteId: string): boolean;
  // Marks a typing entry taken on its own (one put back into a title).
  markTaken(taken: TakenTyping): Promise<boolean>;
  readTaken(): Promise<TakenTyping[]>;
  clearTaken(): Promise<void>;
}

export function createNoteJournal(db: Database | null): NoteJournal {
  const run = databaseQueue(db, "note-journal");
  // Per note, the texts that typing was put back into, oldest first, each with the entries it holds:
  // its own and those of the texts before it, whose typing it holds too.
  const toTake = new Map<string, { content: string; ids: string[] }[]>();
  // Per note, the record asked for that has not started to be written.
  const waitingRecords = new Map<string, { content: string; ids: string[]; kept: Promise<boolean> }>();
  // Per note, the text this page last wrote to its record: a clear compares with it instead of
  // reading a long text back.
  const written = new Map<string, string>();
  // The notes with a record when the records were last read, and those recorded since: a drop of
  // any other note has nothing to delete, and spares a database that may be busy.
  let stored: Set<string> | null = null;
  const recorded = new Set<string>();
  return {
    record: (noteId, content) => {
      recorded.add(noteId);
      const waiting = toTake.get(noteId) ?? [];
      const at = waiting.findIndex((w) => w.content === content);
      const ids = at < 0 ? [] : waiting[at].ids;
      waiting.splice(0, at + 1);
      if (!waiting.length) toTake.delete(noteId);
      // A newer text of the note than one still waiting to be written is written in its place, once.
      const queued = waitingRecords.get(noteId);
      if (queued) {
        queued.content = content;
        queued.ids.push(...ids);
        return queued.kept;
      }
      const entry = { content, ids: [...ids], kept: Promise.resolve(false) };
      waitingRecords.set(noteId, entry);
      entry.kept = run("could not record note text", false, async (d) => {
        if (waitingRecords.get(noteId) === entry) waitingRecords.delete(noteId);
        await d.run(["bodies", "typingTaken"], "readwrite", async (s) => {
          await s.bodies.put({ noteId, content: entry.content, at: Date.now() });
          for (const id of entry.ids) await s.typingTaken.put({ id });
        });
        written.set(noteId, entry.content);
        return true;
      }).then((kept) => {
        if (waitingRecords.get(noteId) === entry) waitingRecords.delete(noteId);
        if (!kept && entry.ids.length && !toTake.has(noteId))
          toTake.set(noteId, [{ content: entry.content, ids: entry.ids }]);
        return kept;
      });
      return entry.kept;
    },
    clear: (noteId, content) =>
      run("could not clear note text", undefined, (d) =>
        d.run(["bodies"], "readwrite", async (s) => {
          const known = written.get(noteId);
          const stored =
            known === undefined ? ((await s.bodies.get(noteId)) as JournalRecord | undefined)?.content : known;
          if (stored !== content) return;
          await s.bodies.delete(noteId);
          written.delete(noteId);
        }),
      ),
    readAll: () =>
      run("could not read", [] as JournalRecord[], (d) =>
        d.run(["bodies"], "readonly", async (s) => {
          const records = (await s.bodies.getAll()) as JournalRecord[];
          stored = new Set(records.map((r) => r.noteId));
          return records;
        }),
      ),
    drop: (noteId) => {
      // A record still waiting goes before the drop: a newer text must not be written in its place.
      waitingRecords.delete(noteId);
      if (stored && !stored.has(noteId) && !recorded.has(noteId)) return Promise.resolve();
      return run("could not drop", undefined, async (d) => {
        await d.run(["bodies"], "readwrite", (s) => s.bodies.delete(noteId));
        written.delete(noteId);
      });
    },
    takeWithRecord: (noteId, content, ids) => {
      const waiting = toTake.get(noteId) ?? [];
      waiting.push({ content, ids: [...(waiting.at(-1)?.ids ?? []), ...ids] });
      toTake.set(noteId, waiting);
    },
    typingToTake: (noteId) => toTake.has(noteId),
    markTaken: (taken) =>
      run("could not mark typing taken", false, async (d) => {
        await d.run(["typingTaken"], "readwrite", (s) => s.typingTaken.put(taken));
        return true;
      }),
    readTaken: () =>
      run("could not read taken typing", [] as TakenTyping[], (d) =>
        d.run(["typingTaken"], "readonly", (s) => s.typingTaken.getAll() as Promise<TakenTyping[]>),
      ),
    clearTaken: () =>
      run("could not clear taken typing", undefined, (d) =>
        d.run(["typingTaken"], "readwrite", (s) => s.typingTaken.clear()),
      ),
  };
}

let journal: NoteJournal | null = null;

export function noteJournal(): NoteJournal {
  if (!journal) journal = createNoteJournal(indexedDbAvailable() ? indexedDatabase(DATABASES.noteJournal) : null);
  return journal;
}
