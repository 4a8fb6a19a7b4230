// A first start (the page's own storage holds no library) rebuilds the library from
// library.json and settings.json. The entry module asks the core for both as it runs, so that
// they are read while the main application still loads.
import { noteStorage, type NoteStorage } from "../host/noteStorage";
import { MAIN_STORE_KEY } from "../store/localKeys";
import { localStorageAvailable, readKey } from "../store/localStore";

export interface FirstStartFiles {
  // Each text, or null when the file is missing or could not be read.
  library: Promise<string | null>;
  settings: Promise<string | null>;
}

// Null on a later start (a stored library) and when the page has no storage of its own.
export function readFirstStartFiles(storage: NoteStorage = noteStorage()): FirstStartFiles | null {
  if (!localStorageAvailable() || readKey(MAIN_STORE_KEY) !== null) return null;
  const read = async (file: () => Promise<string | null>) => {
    try {
      return await file();
    } catch {
      return null;
    }
  };
  return { library: read(() => storage.readLibraryIndex()), settings: read(() => storage.readSettingsFile()) };
}
