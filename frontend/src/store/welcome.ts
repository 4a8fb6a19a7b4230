// The welcome dialog and "What's new": decided from the small keys and from what local storage
// held when the page was loaded.
import { readKey, writeKey } from "./localStore";
import type { MainStoreLoad } from "./mainStore";

export const WELCOME_KEY = "pemro.welcome";
export const LAST_SEEN_VERSION_KEY = "pemro.lastSeenVersion";

// Whether the welcome dialog shows at this start (a first start marks it pending).
export function welcomeOnStart(load: Pick<MainStoreLoad, "hadEntry">): boolean {
  const stored = readKey(WELCOME_KEY);
  if (stored === "done") return false;
  if (stored === "pending") return true;
  if (load.hadEntry) return false;
  writeKey(WELCOME_KEY, "pending");
  return true;
}

// Records the running version; answers whether "What's new" for it should show, given whether
// the change log has notes for it.
export function whatsNewOnStart(
  currentVersion: string,
  load: Pick<MainStoreLoad, "storageHadEntries">,
  hasNotes: (version: string) => boolean,
): boolean {
  const stored = readKey(LAST_SEEN_VERSION_KEY);
  writeKey(LAST_SEEN_VERSION_KEY, currentVersion);
  if (stored === currentVersion) return false;
  if (stored === null && !load.storageHadEntries) return false;
  return hasNotes(currentVersion);
}
