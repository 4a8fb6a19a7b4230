// The unsaved-text journal: the text of a note save is kept here from its first attempt until it
// reached the disk, so that a crash or a failing disk loses nothing.
import { DATABASES, indexedDatabase, indexedDbAvailable, databaseQueue, type Database } from "./indexedDb";

interface JournalRecord {
  noteId: string;
  content: string;
  at: number;
}

export interface NoteJournal {
  // Answers whether the text is kept (false without a database).
  record(noteId: string, content: string): Promise<boolean>;
  // Deletes the note's record only while it still holds this text.
  clear(noteId: string, content: string): Promise<void>;
  readAll(): Promise<JournalRecord[]>;
  drop(noteId: string): Promise<void>;
}

export function createNoteJournal(db: Database | null): NoteJournal {
  const run = databaseQueue(db, "note-journal");
  return {
    record: (noteId, content) =>
      run("could not record note text", false, async (d) => {
        await d.run(["bodies"], "readwrite", (s) => s.bodies.put({ noteId, content, at: Date.now() }));
        return true;
      }),
    clear: (noteId, content) =>
      run("could not clear note text", undefined, (d) =>
        d.run(["bodies"], "readwrite", async (s) => {
          const stored = (await s.bodies.get(noteId)) as JournalRecord | undefined;
          if (stored && stored.content === content) await s.bodies.delete(noteId);
        }),
      ),
    readAll: () =>
      run("could not read", [] as JournalRecord[], (d) =>
        d.run(["bodies"], "readonly", (s) => s.bodies.getAll() as Promise<JournalRecord[]>),
      ),
    drop: (noteId) =>
      run("could not drop", undefined, (d) => d.run(["bodies"], "readwrite", (s) => s.bodies.delete(noteId))),
  };
}

let journal: NoteJournal | null = null;

export function noteJournal(): NoteJournal {
  if (!journal) journal = createNoteJournal(indexedDbAvailable() ? indexedDatabase(DATABASES.noteJournal) : null);
  return journal;
}
