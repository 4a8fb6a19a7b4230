// A library over the fake core for tests: fresh stores, an in-memory journal and the fake host.
import { createDataFolderResolver } from "../src/host/dataFolder";
import { createFakeHost } from "./fakeHost";
import { createNoteStorage } from "../src/host/noteStorage";
import { DATABASES, memoryDatabase } from "../src/store/indexedDb";
import { createMainStore } from "../src/store/mainStore";
import { installMemoryStorage } from "../src/store/memoryStorage";
import { createNoteJournal } from "../src/store/noteJournal";
import { createQuickNotesStore } from "../src/store/quickNotesStore";
import { useTagsStore } from "../src/store/smallStores";
import type { Note } from "../src/store/types";
import { onTeardown } from "./testTeardown";
import { createLibraryContext, setLibraryContext } from "../src/library/context";

export function testLibrary(options: { keepStorage?: boolean } = {}) {
  const localStorage = options.keepStorage
    ? (globalThis.localStorage as unknown as ReturnType<typeof installMemoryStorage>)
    : installMemoryStorage();
  const host = createFakeHost();
  const { store, load, storage: entryStorage } = createMainStore();
  const quickNotes = createQuickNotesStore();
  const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
  const ctx = createLibraryContext({
    storage: createNoteStorage(host.invoke, { writeText: async () => undefined, readText: async () => "" }),
    dataFolder: createDataFolderResolver(host.invoke, async () => "/home/user"),
    journal,
    main: store,
    quickNotes,
    tags: useTagsStore,
  });
  setLibraryContext(ctx);
  // The write-behind of the main store's entry stops with the test.
  onTeardown(() => entryStorage.dispose());
  return { host, store, load, entryStorage, quickNotes, journal, ctx, localStorage };
}

// Waits until every queued file work has settled.
export async function settle(ctx: ReturnType<typeof testLibrary>["ctx"]): Promise<void> {
  for (let i = 0; i < 50; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    const keys = ctx.queue.pendingKeys();
    if (keys.length === 0) return;
    await Promise.all(keys.map((key) => ctx.queue.settleFileWork(key).catch(() => undefined)));
  }
}

/** A note made and changed at `at`, its file named after its title. */
export function testNote(id: string, title: string, at: number): Note {
  return {
    id,
    title,
    titleSource: "manual",
    content: "",
    includeInAiContext: true,
    titleDirection: "ltr",
    createdAt: at,
    updatedAt: at,
    fileName: title,
  };
}

/** Fills the library with one notebook ("nb", folder `notebook`) of one section ("s", folder `section`). */
export function putOneSection(
  lib: ReturnType<typeof testLibrary>,
  notebook: string,
  section: string,
  notes: Note[],
  at: number,
): void {
  lib.store.getState().update({
    notebooks: [
      { id: "nb", name: notebook, createdAt: at, updatedAt: at, folders: [{ id: "s", name: section, notes }] },
    ],
    notebookDirs: { nb: notebook },
    folderDirs: { s: section },
  });
}
