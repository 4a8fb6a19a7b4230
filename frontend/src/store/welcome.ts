// The welcome dialog and "What's new": decided from the small keys and from what local storage
// held when the page was loaded.
import { LOCAL_KEYS, readLocal, writeLocal } from "./localKeys";
import type { MainStoreLoad } from "./mainStore";

// Whether the welcome dialog shows at this start (a first start marks it pending).
export function welcomeOnStart(load: Pick<MainStoreLoad, "hadEntry">): boolean {
  const stored = readLocal(LOCAL_KEYS.welcome);
  if (stored === "done") return false;
  if (stored === "pending") return true;
  if (load.hadEntry) return false;
  writeLocal(LOCAL_KEYS.welcome, "pending");
  return true;
}

// Records the running version; answers whether "What's new" for it should show, given whether
// the change log has notes for it.
export function whatsNewOnStart(
  currentVersion: string,
  load: Pick<MainStoreLoad, "storageHadEntries">,
  hasNotes: (version: string) => boolean,
): boolean {
  const stored = readLocal(LOCAL_KEYS.lastSeenVersion);
  writeLocal(LOCAL_KEYS.lastSeenVersion, currentVersion);
  if (stored === currentVersion) return false;
  if (stored === null && !load.storageHadEntries) return false;
  return hasNotes(currentVersion);
}
