// The pieces the library operations share for the page's life: the access layer, the data
// folder, the save queue, the note saver and the journal. Tests install their own.
import { keysKept } from "../host/bridge";
import { dataFolder, type DataFolder } from "../host/dataFolder";
import { noteStorage, type NoteStorage } from "../host/noteStorage";
import { useStore, type MainStore } from "../store/mainStore";
import { noteJournal, type NoteJournal } from "../store/noteJournal";
import { useQuickNotesStore } from "../store/quickNotesStore";
import { useTagsStore } from "../store/smallStores";
import { afterNextPaint } from "./nextPaint";
import { createNoteSaver } from "./noteSaver";
import { createSaveQueue, type SaveQueue } from "./saveQueue";
import { findNote } from "./tree";
import { joinPath, noteRelativePath } from "./notePaths";

type StoreApi<S> = {
  getState(): S;
  setState(partial: Partial<S> | ((s: S) => Partial<S>)): void;
  subscribe(listener: (s: S, prev: S) => void): () => void;
};

export interface LibraryContext {
  storage: NoteStorage;
  dataFolder: () => Promise<DataFolder | null>;
  queue: SaveQueue;
  journal: NoteJournal;
  saver: ReturnType<typeof createNoteSaver>;
  main: StoreApi<MainStore>;
  quickNotes: typeof useQuickNotesStore;
  tags: typeof useTagsStore;
  // One chain for folder-naming runs, so that they never interleave.
  folderChain: { tail: Promise<unknown> };
}

export function createLibraryContext(parts: {
  storage: NoteStorage;
  dataFolder: () => Promise<DataFolder | null>;
  journal: NoteJournal;
  main?: StoreApi<MainStore>;
  quickNotes?: typeof useQuickNotesStore;
  tags?: typeof useTagsStore;
  keysKept?: (noteId: string, through: number) => Promise<void>;
}): LibraryContext {
  const main = parts.main ?? useStore;
  const queue = createSaveQueue((path, content) => parts.storage.saveNote(path, content));
  const notePath = async (noteId: string) => {
    const folder = await parts.dataFolder();
    const state = main.getState();
    const found = findNote(state.notebooks, noteId);
    if (!folder || !found) return null;
    return joinPath(folder.path, noteRelativePath(state, found.notebook.id, found.section.id, found.note));
  };
  const saver = createNoteSaver({
    queue,
    journal: parts.journal,
    noteInfo: (noteId) => {
      const found = findNote(main.getState().notebooks, noteId);
      return found ? { title: found.note.title, content: found.note.content } : null;
    },
    notePath,
    keysKept: parts.keysKept ?? keysKept,
    // A hidden page draws nothing; a window hidden meanwhile draws no frame, which the wait gives up on soon.
    afterPaint: () => new Promise<void>((resolve) => (document.hidden ? resolve() : void afterNextPaint(resolve))),
  });
  return {
    storage: parts.storage,
    dataFolder: parts.dataFolder,
    queue,
    journal: parts.journal,
    saver,
    main,
    quickNotes: parts.quickNotes ?? useQuickNotesStore,
    tags: parts.tags ?? useTagsStore,
    folderChain: { tail: Promise.resolve() },
  };
}

let current: LibraryContext | null = null;

export function libraryContext(): LibraryContext {
  if (!current) current = createLibraryContext({ storage: noteStorage(), dataFolder, journal: noteJournal() });
  return current;
}

export function setLibraryContext(context: LibraryContext | null): void {
  current = context;
}
