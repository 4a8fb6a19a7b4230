// Records of the editor per note (undo history, checkpoint, changed-line markers) so that reopening
// a note after a restart can still undo; and the retired undo store of earlier versions.
import { DATABASES, indexedDatabase, indexedDbAvailable, databaseQueue, type Database } from "./indexedDb";

export const MAX_HISTORY_CHARS = 20_000_000;

interface EditorSessionRecord {
  noteId: string;
  docHtml: string;
  history?: string;
  checkpointHtml?: string;
  gutter: unknown[];
  savedAt: number;
}

export interface EditorSessions {
  save(record: EditorSessionRecord): Promise<void>;
  load(noteId: string): Promise<EditorSessionRecord | null>;
  delete(noteId: string): Promise<void>;
}

export function createEditorSessions(db: Database | null, undoDb: Database | null): EditorSessions {
  const run = databaseQueue(db, "editor-session");
  return {
    save: (record) =>
      run("could not save", undefined, (d) => d.run(["notes"], "readwrite", (s) => s.notes.put(record))),
    load: (noteId) =>
      run("could not load", null, (d) =>
        d.run(
          ["notes"],
          "readonly",
          async (s) => ((await s.notes.get(noteId)) as EditorSessionRecord | undefined) ?? null,
        ),
      ),
    delete: (noteId) =>
      run("could not delete", undefined, async (d) => {
        await d.run(["notes"], "readwrite", (s) => s.notes.delete(noteId));
        if (undoDb) await undoDb.run(["noteUndoStacks"], "readwrite", (s) => s.noteUndoStacks.delete(noteId));
      }),
  };
}

let sessions: EditorSessions | null = null;

export function editorSessions(): EditorSessions {
  if (!sessions) {
    const available = indexedDbAvailable();
    sessions = createEditorSessions(
      available ? indexedDatabase(DATABASES.editorSessions) : null,
      available ? indexedDatabase(DATABASES.persistentUndo) : null,
    );
  }
  return sessions;
}
