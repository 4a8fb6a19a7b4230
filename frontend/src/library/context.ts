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
import { createKnownFiles } from "./knownFiles";
import { createNoteSaver } from "./noteSaver";
import { saveNoteFile } from "./outsideChanges";
import type { LibraryContext, StoreApi } from "./contextShape";
import { createSaveQueue } from "./saveQueue";
import { findNote } from "./tree";
import { joinPath, noteRelativePath } from "./notePaths";
export type { LibraryContext };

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
  const files = createKnownFiles();
  const noteOf = (key: string) => (key.startsWith("note:") ? key.slice("note:".length) : null);
  // A note's file is written only over the one the page knows; quick notes are the page's own.
  const queue = createSaveQueue(
    (path, content, key, ticket) => {
      const noteId = noteOf(key);
      return noteId === null
        ? parts.storage.saveNote(path, content)
        : saveNoteFile(context, noteId, path, content, ticket);
    },
    (key) => {
      const noteId = noteOf(key);
      return noteId === null ? undefined : files.taken(noteId);
    },
  );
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
  const context: LibraryContext = {
    storage: parts.storage,
    dataFolder: parts.dataFolder,
    queue,
    journal: parts.journal,
    saver,
    files,
    main,
    quickNotes: parts.quickNotes ?? useQuickNotesStore,
    tags: parts.tags ?? useTagsStore,
    folderChain: { tail: Promise.resolve() },
  };
  return context;
}

let current: LibraryContext | null = null;

export function libraryContext(): LibraryContext {
  if (!current) current = createLibraryContext({ storage: noteStorage(), dataFolder, journal: noteJournal() });
  return current;
}

export function setLibraryContext(context: LibraryContext | null): void {
  current = context;
}
