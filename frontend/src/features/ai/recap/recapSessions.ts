// Recap sessions in the continue-work database: committing a finished recap (with the starting point
// it brings), opening one, and the note's starting point with a silent recap's baseline given up.
import { continueWorkDb, type ContinueWorkDb } from "../../../store/continueWork";
import { effectiveBaseline, recapBaselineFor, type RecapBaseline, type RecapSession } from "./recapRules";

// Sessions whose commit failed, kept for the page's life so that the user can try again.
const unsaved = new Map<string, RecapSession>();

/** The note's starting point; a stored one that has to give way is replaced (or removed) on the way. */
export async function noteBaseline(
  noteId: string,
  db: ContinueWorkDb = continueWorkDb(),
): Promise<RecapBaseline | null> {
  const stored = ((await db.loadBaseline(noteId)) as RecapBaseline | undefined) ?? null;
  if (stored?.kind !== "recap") return stored;
  const sessions = (await db.sessionsOf(noteId)) as RecapSession[];
  const { baseline, changed } = effectiveBaseline(stored, sessions);
  if (changed) {
    if (baseline) await db.saveBaseline(baseline);
    else await db.deleteBaseline(noteId);
  }
  return baseline;
}

/**
 * Stores a session with the "recap" baseline it brings, keeping the note's ten newest sessions.
 * A failed commit keeps the session in memory (`unsavedRecap`) and answers false.
 */
export async function commitRecap(
  session: RecapSession,
  db: ContinueWorkDb = continueWorkDb(),
  now: () => number = Date.now,
): Promise<boolean> {
  try {
    const existing = await noteBaseline(session.noteId, db);
    const baseline = recapBaselineFor(session, existing, now());
    await db.commit(session, baseline ?? undefined);
    unsaved.delete(session.runId);
    return true;
  } catch (error) {
    console.error("[continue-work] could not keep the recap:", error);
    unsaved.set(session.runId, session);
    return false;
  }
}

export const unsavedRecap = (runId: string): RecapSession | null => unsaved.get(runId) ?? null;

/** A session as the user opens it: the first opening records when and commits it again. */
export async function openRecap(
  runId: string,
  db: ContinueWorkDb = continueWorkDb(),
  now: () => number = Date.now,
): Promise<RecapSession | null> {
  let session = unsaved.get(runId) ?? null;
  try {
    session ??= ((await db.loadSession(runId)) as RecapSession | undefined) ?? null;
  } catch (error) {
    console.error("[continue-work] could not read the recap:", error);
  }
  if (!session || session.openedAt !== undefined) return session;
  const opened = { ...session, openedAt: now() };
  await commitRecap(opened, db, now);
  return opened;
}
