// The main store `useStore`: preferences, library and interface state, persisted as
// "vestimor-storage" through the write-behind storage, with its migrations and the clean-up
// that runs after every load.
import { create } from "zustand";
import { persist, type PersistStorage, type StorageValue } from "zustand/middleware";
import {
  archiveEntryFromStored,
  archiveEntryToStored,
  notebookFromStored,
  notebookToStored,
  tabFromStored,
  tabToStored,
} from "../library/storedForm";
import type { Section, Note, Notebook } from "./types";
import { readKey, localStorageAvailable, removeKey, isPlainObject } from "./localStore";
import { storedConversations } from "./conversations";
import { migrateMainState } from "./mainMigrations";
import { normaliseMainState } from "./mainNormalise";
import { initialMainState, INTERFACE_KEYS, LIBRARY_KEYS, STORED_NAMES, type MainState } from "./mainState";
import { APP_SETTING_KEYS } from "./preferences";
import { createWriteBehindStorage, type WriteBehindStorage } from "./writeBehind";
import { keepStartupTheme, LOCAL_KEYS, MAIN_STORE_KEY, readLocal, writeLocal } from "./localKeys";

export { MAIN_STORE_KEY };
const MAIN_STORE_VERSION = 5;

interface MainStoreActions {
  // Replaces the given values in one update (values are compared by identity downstream).
  update(partial: Partial<MainState> | ((state: MainState) => Partial<MainState>)): void;
}

export type MainStore = MainState & MainStoreActions;

type Json = Record<string, unknown>;

const PERSISTED_KEYS = [...APP_SETTING_KEYS, ...LIBRARY_KEYS, ...INTERFACE_KEYS] as (keyof MainState)[];
const KNOWN_KEYS = new Set<string>([...Object.keys(initialMainState(0)), "update"]);

// Stored note: no text and no file name of the index; the texts are the note files. A note with
// neither is stored as it is: a copy of each of thousands of such notes would be kept as long as
// its notebook, doubling the library's records in memory.
function storedNote(note: Note): Json {
  if (note.content === "" && !("file" in note)) return note;
  const { file: _file, ...rest } = note as Note & { file?: unknown };
  return { ...rest, content: "" };
}

// Each part of the stored form is built once per state object, so a burst of typing that
// replaces one note rebuilds only that notebook.
const notebookCache = new WeakMap<Notebook, Json>();
function storedNotebook(notebook: Notebook): Json {
  let stored = notebookCache.get(notebook);
  if (!stored) {
    stored = notebookToStored(notebook, (note: Note, _section: Section) => storedNote(note));
    notebookCache.set(notebook, stored);
  }
  return stored;
}

let lastPartial: { state: MainState; stored: Json } | null = null;

function toStoredMainState(state: MainState): Json {
  if (lastPartial?.state === state) return lastPartial.stored;
  const stored: Json = {};
  for (const key of PERSISTED_KEYS) {
    const name = STORED_NAMES[key] ?? key;
    let value: unknown = state[key];
    if (key === "notebooks") value = state.notebooks.map(storedNotebook);
    else if (key === "trashItems") value = state.trashItems.map(archiveEntryToStored);
    else if (key === "editorTabs" || key === "closedTabsHistory") value = state[key].map(tabToStored);
    else if (key === "collapsedFolders") value = [...state.collapsedFolders];
    else if (key === "conversations") value = storedConversations(state.conversations);
    stored[name] = value;
  }
  // Fields this version does not know (written by a newer one) travel on unchanged.
  for (const [key, value] of Object.entries(state)) {
    if (!KNOWN_KEYS.has(key) && !(key in stored) && typeof value !== "function") stored[key] = value;
  }
  lastPartial = { state, stored };
  return stored;
}

// Maps stored names back to the state's (a state name already present wins) and converts the
// stored records to the state form.
function fromStoredMainState(stored: Json): Partial<MainState> {
  const state: Json = { ...stored };
  for (const [stateName, storedName] of Object.entries(STORED_NAMES)) {
    if (storedName in state) {
      if (!(stateName in state)) state[stateName] = state[storedName];
      delete state[storedName];
    }
  }
  if (Array.isArray(state.notebooks)) state.notebooks = (state.notebooks as Json[]).map(notebookFromStored);
  if (Array.isArray(state.trashItems)) state.trashItems = (state.trashItems as Json[]).map(archiveEntryFromStored);
  for (const key of ["editorTabs", "closedTabsHistory"]) {
    if (Array.isArray(state[key])) state[key] = (state[key] as Json[]).filter(isPlainObject).map(tabFromStored);
  }
  return state as Partial<MainState>;
}

function copyStartupTheme(value: StorageValue<Json>): void {
  keepStartupTheme(value.state?.theme);
}

export interface MainStoreLoad {
  // The entry was there when the page started (decides the restore from library.json).
  hadEntry: boolean;
  failed: boolean;
  // Local storage held any entry at all when the page was loaded.
  storageHadEntries: boolean;
}

function storageLength(): number {
  try {
    return globalThis.localStorage?.length ?? 0;
  } catch {
    return 0;
  }
}

// The stored entry, read and parsed once: persist loads this value instead of reading the entry
// again. An entry that is not JSON, or not an object, is moved aside, so that the library is
// rebuilt from library.json as after lost storage, and the damaged text stays for a person to
// look at.
function readMainEntry(): StorageValue<Json> | null {
  const text = readKey(MAIN_STORE_KEY);
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (isPlainObject(parsed)) return parsed as StorageValue<Json>;
  } catch {
    // set aside below
  }
  if (readLocal(LOCAL_KEYS.unreadableMainEntry) === null) writeLocal(LOCAL_KEYS.unreadableMainEntry, text);
  removeKey(MAIN_STORE_KEY);
  return null;
}

export function createMainStore(now = Date.now()) {
  const storageHadEntries = storageLength() > 0;
  let entry = readMainEntry();
  const load: MainStoreLoad = {
    // An entry that could not be set aside is still there, and must not be written over.
    hadEntry: localStorageAvailable() && (entry !== null || readKey(MAIN_STORE_KEY) !== null),
    failed: false,
    storageHadEntries,
  };
  const storage: WriteBehindStorage<Json> = createWriteBehindStorage<Json>(copyStartupTheme, (state) =>
    toStoredMainState(state as unknown as MainState),
  );
  // The first load takes the entry read above; any later one reads the storage.
  const loadStorage: PersistStorage<Json> = {
    ...storage,
    getItem: (key) => {
      if (key !== MAIN_STORE_KEY || entry === null) return storage.getItem(key);
      const value = entry;
      entry = null;
      return value;
    },
  };
  // Loading runs inside create(), before its result is assigned, so the post-load step reaches
  // the store through the setter handed to the state creator.
  let setAll: (state: MainStore) => void = () => undefined;
  let error: unknown = null;
  let migrated = false;
  // Loading writes nothing back, except a migrated entry, which is written at once.
  storage.beginLoad();
  const store = create<MainStore>()(
    persist(
      (set) => {
        setAll = (state) => set(state, true);
        const initial = initialMainState(now);
        // A first start takes the minimap choice an older version kept under its own key.
        if (!load.hadEntry && readLocal(LOCAL_KEYS.minimapVisible)) initial.showMinimap = true;
        return { ...initial, update: (partial) => set(partial as Partial<MainStore>) };
      },
      {
        name: MAIN_STORE_KEY,
        version: MAIN_STORE_VERSION,
        storage: loadStorage,
        // The stored form is built when the write is made, not on every change.
        partialize: (state) => state as unknown as Json,
        migrate: (stored, version) => {
          migrated = true;
          return migrateMainState(stored as Json, version) as never;
        },
        merge: (stored, current) => ({ ...current, ...fromStoredMainState((stored ?? {}) as Json) }),
        onRehydrateStorage: () => (state, failure) => {
          if (failure || !state) {
            load.failed = load.hadEntry;
            error = failure;
          } else setAll(normaliseMainState(state, now));
        },
      },
    ),
  );
  storage.endLoad(migrated && !load.failed);
  if (load.failed) {
    // The initial library stands in for one that could not be loaded: nothing of it may be
    // written over the user's entry or files in this run.
    storage.block();
    store.setState({ storageLoadFailed: true });
    if (error) console.error("Failed to load the stored library:", error);
  }
  return { store, load, storage };
}

const main = createMainStore();

export const useStore = main.store;
export const mainStoreLoad = main.load;
export const flushMainStore = () => main.storage.flush();
