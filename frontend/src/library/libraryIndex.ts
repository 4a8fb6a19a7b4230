// library.json: a second copy of the library in the notes folder, rewritten 3 s after changes so
// that the library can be rebuilt when the page's own storage is lost.
import { raiseNotice } from "../host/notices";
import type { MainStore } from "../store/mainStore";
import type { QuickNotesState } from "../store/quickNotesStore";
import { isPlainObject } from "../store/localStore";
import { normaliseSavedPrompts } from "../store/libraryRules";
import type { Note, Tag } from "../store/types";
import { libraryContext, type LibraryContext } from "./context";
import { folderDir, notebookDir, dayOf, fileNameOf } from "./notePaths";
import { archiveEntryFromStored, archiveEntryToStored, notebookFromStored, notebookToStored } from "./storedForm";

export const LIBRARY_FORMAT = "pemro-library";
export const LIBRARY_VERSION = 1;
export const LIBRARY_WRITE_DELAY_MS = 3000;
export const LIBRARY_ABOUT =
  'Tovrin\'s list of your notebooks, sections and notes. Each note\'s text is in the .md file named by "file" (relative to this folder). Tovrin uses this to rebuild your library if its own storage is lost.';

type Json = Record<string, unknown>;

const LIBRARY_VALUES: [stateKey: keyof MainStore, fileKey: string][] = [
  ["goalNoteIds", "goalNoteIds"],
  ["goalKeptAt", "goalKeptAt"],
  ["tagDefinitions", "tagDefinitions"],
  ["pemroHub", "pemroHub"],
  ["gettingStartedNoteId", "gettingStartedNoteId"],
  ["notebookTypes", "notebookTypes"],
  ["noteAiConfigs", "noteAiConfigs"],
  ["defaultContextItems", "defaultContextItems"],
  ["folderSortConfigs", "sectionSortConfigs"],
  ["notebookSortConfig", "notebookSortConfig"],
  ["defaultSortConfig", "defaultSortConfig"],
  ["notebookDirs", "notebookFolders"],
  ["folderDirs", "sectionFolders"],
  ["savedPrompts", "savedPrompts"],
];

const NOTE_ORDER = [
  "id", "title", "titleSource", "includeInAiContext", "titleDirection", "documentDirection", "createdAt", "updatedAt", "fileName",
  "tagIds", "linkColor", "iconId", "iconColor", "iconStyle",
];
const SECTION_ORDER = ["id", "name", "notes", "notebookRoot", "color"];
const NOTEBOOK_ORDER = ["id", "name", "color", "createdAt", "updatedAt", "kind", "profileNotes", "sections"];

// The file lists fields in one order whatever order the records were built in; fields it does
// not name follow, and a section's parent comes last.
function ordered(record: Json, order: string[], last?: string): Json {
  const result: Json = {};
  for (const key of order) if (record[key] !== undefined) result[key] = record[key];
  for (const [key, value] of Object.entries(record)) if (!(key in result) && key !== last && value !== undefined) result[key] = value;
  if (last && record[last] !== undefined) result[last] = record[last];
  return result;
}

function indexNote(note: Note, file: string): Json {
  const { content: _content, file: _file, ...rest } = note as Note & { file?: unknown };
  return { ...ordered(rest, NOTE_ORDER), file };
}

function indexNotebook(stored: Json): Json {
  const sections = (stored.sections as Json[]).map((section) => ordered(section, SECTION_ORDER, "parentSectionId"));
  return ordered({ ...stored, sections }, NOTEBOOK_ORDER);
}

export function buildLibraryIndex(state: MainStore, tags: Tag[], quick: Pick<QuickNotesState, "items" | "archivedItems">): Json {
  const library: Json = {};
  for (const [stateKey, fileKey] of LIBRARY_VALUES) library[fileKey] = state[stateKey];
  return {
    format: LIBRARY_FORMAT,
    version: LIBRARY_VERSION,
    about: LIBRARY_ABOUT,
    notebooks: state.notebooks.map((notebook) =>
      indexNotebook(
        notebookToStored(notebook, (note, folder) =>
          indexNote(note, `${notebookDir(state, notebook.id)}/${folderDir(state, folder.id)}/${dayOf(note.createdAt)}/${fileNameOf(note)}.md`),
        ),
      ),
    ),
    archive: state.trashItems.map(archiveEntryToStored),
    library,
    tags,
    quickNotes: {
      items: quick.items.map((q) => ({ ...q, content: "" })),
      archivedItems: quick.archivedItems.map((q) => ({ ...q, content: "" })),
    },
  };
}

export function indexFileText(index: Json, savedAt = new Date()): string {
  return JSON.stringify({ ...index, savedAt: savedAt.toISOString() }, null, 1);
}

export interface ParsedLibraryIndex {
  format: string;
  version: number;
  savedAt: string;
  about: string;
  notebooks: Json[];
  archive: Json[];
  library: Json;
  tags: Json[];
  quickNotes: { items: Json[]; archivedItems: Json[] };
}

export function parseLibraryIndex(text: string | null | undefined): ParsedLibraryIndex | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(value) || value.format !== LIBRARY_FORMAT || typeof value.version !== "number" || value.version > LIBRARY_VERSION) return null;
  if (!Array.isArray(value.notebooks) || !value.notebooks.every((nb) => isPlainObject(nb) && typeof nb.id === "string" && Array.isArray(nb.sections))) return null;
  const quick = isPlainObject(value.quickNotes) ? value.quickNotes : {};
  return {
    format: value.format,
    version: value.version,
    savedAt: value.savedAt === undefined ? "" : String(value.savedAt),
    about: LIBRARY_ABOUT,
    notebooks: value.notebooks as Json[],
    archive: Array.isArray(value.archive) ? (value.archive as Json[]) : [],
    library: isPlainObject(value.library) ? value.library : {},
    tags: Array.isArray(value.tags) ? (value.tags as Json[]) : [],
    quickNotes: {
      items: Array.isArray(quick.items) ? (quick.items as Json[]) : [],
      archivedItems: Array.isArray(quick.archivedItems) ? (quick.archivedItems as Json[]) : [],
    },
  };
}

export async function restoreLibraryFromDisk(ctx: LibraryContext = libraryContext()): Promise<boolean> {
  let text: string | null;
  try {
    text = await ctx.storage.readLibraryIndex();
  } catch {
    return false;
  }
  const index = parseLibraryIndex(text);
  if (!index || index.notebooks.length === 0) return false;
  // Everything is converted before anything changes, so a malformed entry fails the whole restore.
  const notebooks = index.notebooks.map((stored) => {
    const notebook = notebookFromStored(stored);
    for (const folder of notebook.folders) {
      folder.notes = folder.notes.map((note) => {
        const { file: _file, ...rest } = note as Note & { file?: unknown };
        return { ...rest, content: "" } as Note;
      });
    }
    return notebook;
  });
  const archive = index.archive.filter(isPlainObject).map(archiveEntryFromStored);
  const values: Json = {};
  for (const [stateKey, fileKey] of LIBRARY_VALUES) {
    if (index.library[fileKey] !== undefined) values[stateKey] = index.library[fileKey];
  }
  if (index.library.savedPrompts !== undefined) values.savedPrompts = normaliseSavedPrompts(index.library.savedPrompts, Date.now());
  const first = notebooks[0];
  ctx.main.getState().update({
    ...(values as Partial<MainStore>),
    notebooks,
    trashItems: archive,
    activeNotebookId: first.id,
    activeFolderId: first.folders[0]?.id ?? null,
    activeNoteId: null,
    activeTabId: null,
    editorTabs: [],
  });
  if (ctx.tags.getState().tags.length === 0 && index.tags.length > 0) ctx.tags.getState().update({ tags: index.tags as unknown as Tag[] });
  const quick = ctx.quickNotes.getState();
  const { items, archivedItems } = index.quickNotes;
  if (quick.items.length === 0 && quick.archivedItems.length === 0 && (items.length > 0 || archivedItems.length > 0)) {
    quick.update({ items: items as never, archivedItems: archivedItems as never, contentsLoaded: false });
  }
  const count = notebooks.reduce((sum, nb) => sum + nb.folders.reduce((n, f) => n + f.notes.length, 0), 0);
  raiseNotice({ kind: "info", title: "notice.libraryRestored.title", text: "notice.libraryRestored.text", params: { notebooks: notebooks.length, count } });
  return true;
}

const WATCHED: (keyof MainStore)[] = [
  "notebooks", "trashItems", "goalNoteIds", "goalKeptAt", "tagDefinitions", "pemroHub", "notebookTypes", "noteAiConfigs",
  "folderSortConfigs", "notebookSortConfig", "notebookDirs", "folderDirs", "savedPrompts",
];

// Starts the writer of library.json; answers the stop operation.
export function startLibraryIndex(ctx: LibraryContext = libraryContext()): () => void {
  let lastText = "";
  let timer: ReturnType<typeof setTimeout> | null = null;

  const fire = () => {
    timer = null;
    const state = ctx.main.getState();
    if (!state.noteContentsHydrated || state.storageLoadFailed) return;
    const index = buildLibraryIndex(state, ctx.tags.getState().tags, ctx.quickNotes.getState());
    const compact = JSON.stringify(index);
    if (compact === lastText) return;
    lastText = compact;
    const text = indexFileText(index);
    queueMicrotask(() => {
      ctx.storage.saveLibraryIndex(text).catch((error) => {
        lastText = "";
        console.error("Failed to save library.json:", error);
      });
    });
  };
  const schedule = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(fire, LIBRARY_WRITE_DELAY_MS);
  };
  const flushNow = () => {
    if (timer === null) return;
    clearTimeout(timer);
    fire();
  };
  const onVisibility = () => {
    if (document.visibilityState === "hidden") flushNow();
  };

  const unsubscribers = [
    ctx.main.subscribe((state, prev) => {
      if (!state.noteContentsHydrated) return;
      if (!prev.noteContentsHydrated || WATCHED.some((key) => state[key] !== prev[key])) schedule();
    }),
    ctx.tags.subscribe((state, prev) => {
      if (state.tags !== prev.tags) schedule();
    }),
    ctx.quickNotes.subscribe((state, prev) => {
      if (state.items !== prev.items || state.archivedItems !== prev.archivedItems) schedule();
    }),
  ];
  if (typeof document !== "undefined") {
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pagehide", flushNow);
  }
  if (ctx.main.getState().noteContentsHydrated) schedule();

  return () => {
    for (const unsubscribe of unsubscribers) unsubscribe();
    if (typeof document !== "undefined") {
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pagehide", flushNow);
    }
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
}
