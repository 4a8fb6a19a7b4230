// What the library operations share, apart from how it is made (context.ts), so that the modules
// context.ts builds on can take it without importing it back.
import type { DataFolder } from "../host/dataFolder";
import type { NoteStorage } from "../host/noteStorage";
import type { MainStore } from "../store/mainStore";
import type { NoteJournal } from "../store/noteJournal";
import type { useQuickNotesStore } from "../store/quickNotesStore";
import type { useTagsStore } from "../store/smallStores";
import type { KnownFiles } from "./knownFiles";
import type { createNoteSaver } from "./noteSaver";
import type { SaveQueue } from "./saveQueue";

export type StoreApi<S> = {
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
  // What each note's file held when the page last read or wrote it.
  files: KnownFiles;
  main: StoreApi<MainStore>;
  quickNotes: typeof useQuickNotesStore;
  tags: typeof useTagsStore;
  // One chain for folder-naming runs, so that they never interleave.
  folderChain: { tail: Promise<unknown> };
}
