// Where the user left off in each note is kept for resuming; the user can clear it from Settings.
import { continueWorkDb, type ContinueWorkDb } from "../store/continueWork";
import { libraryContext, type LibraryContext } from "./context";
import { forgetPlaces } from "./workTracking";

/** Clears every baseline, edit location and recap session, and forgets a prepared daily recap. */
export async function clearContinueWork(
  ctx: LibraryContext = libraryContext(),
  db: ContinueWorkDb = continueWorkDb(),
): Promise<boolean> {
  try {
    await db.clear();
    forgetPlaces(db);
  } catch (error) {
    console.error("[continue-work] could not clear:", error);
    return false;
  }
  const main = ctx.main.getState();
  main.update({ continueWork: { ...main.continueWork, dailyPrepared: null } });
  return true;
}
