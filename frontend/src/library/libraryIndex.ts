// library.json: a second copy of the library in the notes folder, rewritten 3 s after changes so
// that the library can be rebuilt when the page's own storage is lost.
import { raiseNotice } from "../host/notices";
import type { MainStore } from "../store/mainStore";
import type { QuickNotesState } from "../store/quickNotesStore";
import { isPlainObject } from "../store/localStore";
import { normaliseSavedPrompts } from "../store/libraryRules";
import type { Note, Notebook, Tag } from "../store/types";
import {
  LIBRARY_ABOUT,
  LIBRARY_FORMAT,
  LIBRARY_VALUES,
  LIBRARY_VERSION,
  NOTHING_CARRIED,
  parseLibraryIndex,
  type CarriedMembers,
  type ParsedLibraryIndex,
} from "./libraryIndexRead";
import { libraryContext, type LibraryContext } from "./context";
import { startDebouncedWriter } from "./debouncedWriter";
import { alsoWriteBack } from "./vanishedNotes";
import { folderDir, notebookDir, noteDayFolder, fileNameOf } from "./notePaths";
import { archiveEntryFromStored, archiveEntryToStored, notebookFromStored } from "./storedForm";

const LIBRARY_WRITE_DELAY_MS = 3000;

type Json = Record<string, unknown>;

// Members of the file as it stood that this version does not know, written back with every write.
let carried: CarriedMembers = NOTHING_CARRIED;

const NOTE_ORDER = [
  "id",
  "title",
  "titleSource",
  "includeInAiContext",
  "titleDirection",
  "documentDirection",
  "createdAt",
  "updatedAt",
  "fileName",
  "tagIds",
  "linkColor",
  "iconId",
  "iconColor",
  "iconStyle",
];
const SECTION_ORDER = ["id", "name", "notes", "notebookRoot", "color"];
const NOTEBOOK_ORDER = ["id", "name", "color", "createdAt", "updatedAt", "kind", "profileNotes", "sections"];
const NOTE_SKIP = new Set([...NOTE_ORDER, "content", "file"]);
const SECTION_SKIP = new Set([...SECTION_ORDER, "parentFolderId", "parentSectionId", "folders"]);
const NOTEBOOK_SKIP = new Set([...NOTEBOOK_ORDER, "folders"]);

// The file lists fields in one order whatever order the records were built in; fields it does
// not name follow (a section's parent last).
function ordered(record: Record<string, unknown>, order: string[], skip: Set<string>, result: Json = {}): Json {
  for (const key of order) {
    const value = record[key];
    if (value !== undefined) result[key] = value;
  }
  for (const key in record) {
    if (!skip.has(key) && record[key] !== undefined) result[key] = record[key];
  }
  return result;
}

function indexNote(note: Note, folderPath: string): Json {
  const record = ordered(note, NOTE_ORDER, NOTE_SKIP);
  record.file = `${folderPath}/${noteDayFolder(note.createdAt)}/${fileNameOf(note)}.md`;
  return record;
}

// A notebook's index form is built once per notebook object and folder names.
const notebookCache = new WeakMap<Notebook, { notebookDirs: unknown; folderDirs: unknown; value: Json }>();

function indexNotebook(state: MainStore, notebook: Notebook): Json {
  const cached = notebookCache.get(notebook);
  if (cached && cached.notebookDirs === state.notebookDirs && cached.folderDirs === state.folderDirs)
    return cached.value;
  const nbDir = notebookDir(state, notebook.id);
  const sections = notebook.folders.map((folder) => {
    const base = `${nbDir}/${folderDir(state, folder.id)}`;
    const section = ordered(
      { ...folder, notes: folder.notes.map((note) => indexNote(note, base)) },
      SECTION_ORDER,
      SECTION_SKIP,
    );
    if (folder.parentFolderId !== undefined) section.parentSectionId = folder.parentFolderId;
    return section;
  });
  const value = ordered({ ...notebook, sections }, NOTEBOOK_ORDER, NOTEBOOK_SKIP);
  notebookCache.set(notebook, { notebookDirs: state.notebookDirs, folderDirs: state.folderDirs, value });
  return value;
}

export function buildLibraryIndex(
  state: MainStore,
  tags: Tag[],
  quick: Pick<QuickNotesState, "items" | "archivedItems">,
): Json {
  return {
    format: LIBRARY_FORMAT,
    version: LIBRARY_VERSION,
    about: LIBRARY_ABOUT,
    notebooks: state.notebooks.map((notebook) => indexNotebook(state, notebook)),
    archive: state.trashItems.map(archiveEntryToStored),
    library: libraryValues(state),
    tags,
    quickNotes: quickNotesOf(quick),
    ...carried.top,
  };
}

function libraryValues(state: MainStore): Json {
  const library: Json = {};
  for (const [stateKey, fileKey] of LIBRARY_VALUES) library[fileKey] = state[stateKey];
  return { ...library, ...carried.library };
}

// Quick notes' texts are in their own files.
function quickNotesOf(quick: Pick<QuickNotesState, "items" | "archivedItems">): Json {
  return {
    items: quick.items.map((q) => ({ ...q, content: "" })),
    archivedItems: quick.archivedItems.map((q) => ({ ...q, content: "" })),
    ...carried.quickNotes,
  };
}

// ---- The file text, written straight from the records ----------------------------------------
// The same text as JSON.stringify(index, null, 1), built notebook by notebook and kept per
// notebook object, so a change re-serialises only the notebook it touched.

function nested(value: unknown, pad: string): string {
  const text = JSON.stringify(value, null, 1);
  return text.includes("\n") ? text.replace(/\n/g, `\n${pad}`) : text;
}

function member(key: string, value: unknown, pad: string): string {
  return `${pad}${JSON.stringify(key)}: ${nested(value, pad)}`;
}

const KNOWN_NOTE_FIELDS = new Set([...NOTE_ORDER, "content", "file"]);

// Objects of one shape serialise fast; undefined fields are left out by JSON.stringify.
function fastIndexNote(note: Note, base: string): Json {
  const record: Json = {
    id: note.id,
    title: note.title,
    titleSource: note.titleSource,
    includeInAiContext: note.includeInAiContext,
    titleDirection: note.titleDirection,
    documentDirection: note.documentDirection,
    createdAt: note.createdAt,
    updatedAt: note.updatedAt,
    fileName: note.fileName,
    tagIds: note.tagIds,
    linkColor: note.linkColor,
    iconId: note.iconId,
    iconColor: note.iconColor,
    iconStyle: note.iconStyle,
    file: "",
  };
  let extra = false;
  for (const key in note) {
    if (!KNOWN_NOTE_FIELDS.has(key)) {
      extra = true;
      break;
    }
  }
  const file = `${base}/${noteDayFolder(note.createdAt)}/${fileNameOf(note)}.md`;
  if (!extra) {
    record.file = file;
    return record;
  }
  const result = ordered(note, NOTE_ORDER, NOTE_SKIP);
  result.file = file;
  return result;
}

const NOTEBOOK_PAD = "  ";
const WRAP_HEAD = '{\n "notebooks": [\n';
const WRAP_TAIL = "\n ]\n}";
const notebookTextCache = new WeakMap<Notebook, { notebookDirs: unknown; folderDirs: unknown; text: string }>();

function notebookText(state: MainStore, notebook: Notebook): string {
  const cached = notebookTextCache.get(notebook);
  if (cached && cached.notebookDirs === state.notebookDirs && cached.folderDirs === state.folderDirs)
    return cached.text;
  const nbDir = notebookDir(state, notebook.id);
  const sections = notebook.folders.map((folder) => {
    const base = `${nbDir}/${folderDir(state, folder.id)}`;
    const section = ordered(
      { ...folder, notes: folder.notes.map((note) => fastIndexNote(note, base)) },
      SECTION_ORDER,
      SECTION_SKIP,
    );
    if (folder.parentFolderId !== undefined) section.parentSectionId = folder.parentFolderId;
    return section;
  });
  const value = ordered({ ...notebook, sections }, NOTEBOOK_ORDER, NOTEBOOK_SKIP);
  // Serialised where it sits in the file (two levels deep), so its lines need no re-indenting.
  const wrapped = JSON.stringify({ notebooks: [value] }, null, 1);
  const text = wrapped.slice(WRAP_HEAD.length + NOTEBOOK_PAD.length, wrapped.length - WRAP_TAIL.length);
  notebookTextCache.set(notebook, { notebookDirs: state.notebookDirs, folderDirs: state.folderDirs, text });
  return text;
}

// Pieces of `parts` joined by `separator`, each part given as its own pieces.
function joined(parts: string[][], separator: string): string[] {
  return parts.flatMap((part, i) => (i ? [separator, ...part] : part));
}

// The file's text up to (not including) its save time, in the pieces it is joined from: each
// notebook's text is the one kept for its notebook object, so the pieces cost little beyond it.
export function libraryIndexPieces(
  state: MainStore,
  tags: Tag[],
  quick: Pick<QuickNotesState, "items" | "archivedItems">,
): string[] {
  const pad = " ";
  const inner = `${pad} `;
  const notebooks = state.notebooks.map((nb) => [notebookText(state, nb)]);
  const notebookList =
    notebooks.length === 0
      ? [`${pad}"notebooks": []`]
      : [`${pad}"notebooks": [\n${inner}`, ...joined(notebooks, `,\n${inner}`), `\n${pad}]`];
  const parts = [
    [member("format", LIBRARY_FORMAT, pad)],
    [member("version", LIBRARY_VERSION, pad)],
    [member("about", LIBRARY_ABOUT, pad)],
    notebookList,
    [member("archive", state.trashItems.map(archiveEntryToStored), pad)],
    [member("library", libraryValues(state), pad)],
    [member("tags", tags, pad)],
    [member("quickNotes", quickNotesOf(quick), pad)],
    ...Object.entries(carried.top).map(([key, value]) => [member(key, value, pad)]),
  ];
  return ["{\n", ...joined(parts, ",\n")];
}

// The file's text up to (not including) its save time.
export function libraryIndexBody(
  state: MainStore,
  tags: Tag[],
  quick: Pick<QuickNotesState, "items" | "archivedItems">,
): string {
  return libraryIndexPieces(state, tags, quick).join("");
}

function savedAtTail(savedAt: Date): string {
  return `,\n "savedAt": ${JSON.stringify(savedAt.toISOString())}\n}`;
}

export function libraryIndexText(body: string, savedAt = new Date()): string {
  return body + savedAtTail(savedAt);
}

// The pieces as UTF-8, each encoded straight into one buffer: the file's text is never joined into
// one string, nor copied again into a JSON request.
export function utf8OfPieces(pieces: readonly string[]): Uint8Array {
  const encoder = new TextEncoder();
  // Right for ASCII; grown when a piece holds more.
  let bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    let rest = piece;
    for (;;) {
      const { read, written } = encoder.encodeInto(rest, bytes.subarray(at));
      at += written;
      if (read === rest.length) break;
      rest = rest.slice(read);
      const grown = new Uint8Array(Math.max(bytes.length * 2, at + rest.length * 3));
      grown.set(bytes.subarray(0, at));
      bytes = grown;
    }
  }
  return bytes.subarray(0, at);
}

// The whole file as UTF-8, as the writer sends it.
export function libraryIndexBytes(pieces: readonly string[], savedAt = new Date()): Uint8Array {
  return utf8OfPieces([...pieces, savedAtTail(savedAt)]);
}

export function indexFileText(index: Json, savedAt = new Date()): string {
  return JSON.stringify({ ...index, savedAt: savedAt.toISOString() }, null, 1);
}

// Whether the file holds anything of the user's: a library whose every notebook is archived, or
// that has only tags, quick notes or saved prompts left, is still theirs to get back.
function holdsLibrary(index: ParsedLibraryIndex): boolean {
  const prompts = index.library.savedPrompts;
  return [
    index.notebooks,
    index.archive,
    index.tags,
    index.quickNotes.items,
    index.quickNotes.archivedItems,
    Array.isArray(prompts) ? prompts : [],
  ].some((list) => list.length > 0);
}

const objectOr = (value: unknown): Json => (isPlainObject(value) ? value : {});

// `read` is the file's text when it was asked for already.
export async function restoreLibraryFromDisk(
  ctx: LibraryContext = libraryContext(),
  read?: Promise<string | null>,
): Promise<boolean> {
  let text: string | null;
  try {
    text = await (read ?? ctx.storage.readLibraryIndex());
  } catch {
    return false;
  }
  const index = parseLibraryIndex(text);
  if (!index || !holdsLibrary(index)) return false;
  // Everything is converted before anything changes; a record that could not be used as it was has
  // been rebuilt on its own by the reader.
  const notebooks = index.notebooks.map((stored) => {
    const notebook = notebookFromStored(stored);
    for (const section of notebook.folders) {
      section.notes = section.notes.map((note) => {
        const { file: _file, ...rest } = note as Note & { file?: unknown };
        return { ...rest, content: "" } as Note;
      });
    }
    return notebook;
  });
  const archive = index.archive.map(archiveEntryFromStored);
  const values: Json = {};
  for (const [stateKey, fileKey] of LIBRARY_VALUES) {
    if (index.library[fileKey] !== undefined) values[stateKey] = index.library[fileKey];
  }
  // Rebuilt notebooks and sections keep the folders their notes' files are in.
  values.notebookDirs = { ...objectOr(values.notebookDirs), ...index.notebookFolders };
  values.folderDirs = { ...objectOr(values.folderDirs), ...index.sectionFolders };
  if (index.library.savedPrompts !== undefined)
    values.savedPrompts = normaliseSavedPrompts(index.library.savedPrompts, Date.now());
  const first = notebooks.at(0);
  ctx.main.getState().update({
    ...(values as Partial<MainStore>),
    notebooks,
    trashItems: archive,
    activeNotebookId: first?.id ?? null,
    activeFolderId: first?.folders[0]?.id ?? null,
    activeNoteId: null,
    activeTabId: null,
    editorTabs: [],
  });
  if (ctx.tags.getState().tags.length === 0 && index.tags.length > 0)
    ctx.tags.getState().update({ tags: index.tags as unknown as Tag[] });
  const quick = ctx.quickNotes.getState();
  const { items, archivedItems } = index.quickNotes;
  if (quick.items.length === 0 && quick.archivedItems.length === 0 && (items.length > 0 || archivedItems.length > 0)) {
    quick.update({ items: items as never, archivedItems: archivedItems as never, contentsLoaded: false });
  }
  const count = notebooks.reduce((sum, nb) => sum + nb.folders.reduce((n, f) => n + f.notes.length, 0), 0);
  raiseNotice({
    kind: "info",
    title: "noticeLibraryRestoredTitle",
    text: "noticeLibraryRestoredText",
    params: { count: notebooks.length },
    more: { text: "noticeLibraryRestoredNotes", params: { count } },
  });
  return true;
}

const WATCHED: (keyof MainStore)[] = [
  "notebooks",
  "trashItems",
  "goalNoteIds",
  "goalKeptAt",
  "tagDefinitions",
  "pemroHub",
  "notebookTypes",
  "noteAiConfigs",
  "folderSortConfigs",
  "notebookSortConfig",
  "notebookDirs",
  "folderDirs",
  "savedPrompts",
];

// Before the first write of a run: the file as it stands (another version's, one with records this
// version rebuilt, one with bytes that are not UTF-8) is kept aside when it cannot be used as it
// is, and the person is told where; the members it holds that this version does not know are
// carried into every write. Text that is not JSON at all is kept aside as well, and the first
// start already said so.
async function checkStandingIndex(ctx: LibraryContext): Promise<void> {
  let text: string | null;
  try {
    text = await ctx.storage.readLibraryIndex();
  } catch {
    return; // the core still keeps a file that is no JSON aside before its save
  }
  if (text === null) return;
  const index = parseLibraryIndex(text);
  carried = index?.carried ?? NOTHING_CARRIED;
  let json = true;
  try {
    JSON.parse(text);
  } catch {
    json = false;
  }
  const unusable = index ? index.problems.length > 0 : json;
  const copy = await ctx.storage.keepLibraryIndexCopy(unusable).catch((error) => {
    console.error("Failed to keep library.json aside:", error);
    return null;
  });
  if (copy !== null && json) {
    raiseNotice({
      kind: "warning",
      title: "noticeLibraryIndexKeptTitle",
      text: "noticeLibraryIndexKeptText",
      params: { copy },
      durationMs: 20_000,
    });
  }
}

// Starts the writer of library.json; answers the stop operation.
export function startLibraryIndex(ctx: LibraryContext = libraryContext()): () => void {
  let checked = false;
  let ready = false;
  const writer = startDebouncedWriter({
    name: "library.json",
    delayMs: LIBRARY_WRITE_DELAY_MS,
    contents: () => {
      const state = ctx.main.getState();
      if (!state.noteContentsHydrated || state.storageLoadFailed) return null;
      if (!ready) return null;
      const pieces = libraryIndexPieces(state, ctx.tags.getState().tags, ctx.quickNotes.getState());
      return { key: pieces, text: () => libraryIndexBytes(pieces) };
    },
    save: (bytes) => ctx.storage.saveLibraryIndex(bytes),
  });
  // Nothing is written before the file as it stands has been looked at.
  const schedule = () => {
    if (!checked) {
      checked = true;
      void checkStandingIndex(ctx).finally(() => {
        ready = true;
        writer.schedule();
      });
    }
    writer.schedule();
  };

  const unsubscribers = [
    alsoWriteBack(writer.rewrite),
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
  if (ctx.main.getState().noteContentsHydrated) schedule();

  return () => {
    for (const unsubscribe of unsubscribers) unsubscribe();
    writer.stop();
  };
}
