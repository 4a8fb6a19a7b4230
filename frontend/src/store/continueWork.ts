// The continue-where-you-left-off data: per-note baselines and edit locations, and recap sessions
// (at most 10 per note). Without IndexedDB the same operations work in memory for the page's life.
import { DATABASES, indexedDatabase, indexedDbAvailable, memoryDatabase, type Database } from "./indexedDb";

const SESSIONS_PER_NOTE = 10;

interface RecapSession {
  runId: string;
  noteId: string;
  createdAt: number;
  [field: string]: unknown;
}

interface Baseline {
  noteId: string;
  kind: "auto" | "recap" | "user";
  setAt: number;
  [field: string]: unknown;
}

export interface EditLocation {
  noteId: string;
  [field: string]: unknown;
}

export function createContinueWork(db: Database) {
  return {
    loadBaseline: (noteId: string) =>
      db.run(["baselines"], "readonly", (s) => s.baselines.get(noteId) as Promise<Baseline | undefined>),
    saveBaseline: (baseline: Baseline) => db.run(["baselines"], "readwrite", (s) => s.baselines.put(baseline)),
    deleteBaseline: (noteId: string) => db.run(["baselines"], "readwrite", (s) => s.baselines.delete(noteId)),
    loadSession: (runId: string) =>
      db.run(["sessions"], "readonly", (s) => s.sessions.get(runId) as Promise<RecapSession | undefined>),
    sessionsOf: (noteId: string) =>
      db.run(["sessions"], "readonly", (s) => s.sessions.getAllByIndex("noteId", noteId) as Promise<RecapSession[]>),
    allSessions: () => db.run(["sessions"], "readonly", (s) => s.sessions.getAll() as Promise<RecapSession[]>),
    // The session, the baseline and the pruning of older sessions in one transaction.
    commit: (session: RecapSession, baseline?: Baseline) =>
      db.run(["sessions", "baselines"], "readwrite", async (s) => {
        await s.sessions.put(session);
        if (baseline) await s.baselines.put(baseline);
        const all = (await s.sessions.getAllByIndex("noteId", session.noteId)) as RecapSession[];
        all.sort((a, b) => b.createdAt - a.createdAt);
        for (const old of all.slice(SESSIONS_PER_NOTE)) await s.sessions.delete(old.runId);
      }),
    loadLocation: (noteId: string) =>
      db.run(["locations"], "readonly", (s) => s.locations.get(noteId) as Promise<EditLocation | undefined>),
    allLocations: () => db.run(["locations"], "readonly", (s) => s.locations.getAll() as Promise<EditLocation[]>),
    saveLocation: (location: EditLocation) => db.run(["locations"], "readwrite", (s) => s.locations.put(location)),
    clear: () =>
      db.run(["sessions", "baselines", "locations"], "readwrite", async (s) => {
        await s.sessions.clear();
        await s.baselines.clear();
        await s.locations.clear();
      }),
  };
}

export type ContinueWorkDb = ReturnType<typeof createContinueWork>;

let db: ContinueWorkDb | null = null;

export function continueWorkDb(): ContinueWorkDb {
  if (!db)
    db = createContinueWork(
      indexedDbAvailable() ? indexedDatabase(DATABASES.continueWork) : memoryDatabase(DATABASES.continueWork),
    );
  return db;
}
