// The library's operations and the file work each does: new notes, content changes with the
// automatic title, renames, moves, copies, imports, quick notes promoted to notes, the trash.
// The state changes at once; file work goes through each note's queue.
import { isMissingFailure } from "../host/failures";
import type { MainStore } from "../store/mainStore";
import type { ArchiveEntry, Section, Note, Notebook, QuickNote } from "../store/types";
import { deriveAutoTitle, DEFAULT_NOTE_TITLE, DEFAULT_QUICK_NOTE_TITLE, titleFollowsContent } from "./autoTitle";
import { libraryContext, type LibraryContext } from "./context";
import type { SaveOutcome } from "./noteSaver";
import { forgetEditorSession } from "./editorSession";
import { newId } from "./ids";
import {
  utcDayOf,
  joinPath,
  noteRelativePath,
  placedNotes,
  quickNoteRelativePath,
  readableFolderName,
  readableNoteFileName,
  samePath,
  notebookDir,
  folderDir,
  type PlacedNote,
} from "./notePaths";
import { findSection, findNote, sectionWithDescendants, mapSection, mapNote } from "./tree";

const noteKey = (id: string) => `note:${id}`;
const quickKey = (id: string) => `quick-note:${id}`;

function state(ctx: LibraryContext): MainStore {
  return ctx.main.getState();
}

// Nothing is written while the initial library stands in for one that could not be loaded.
async function absolute(ctx: LibraryContext, relative: string): Promise<string | null> {
  if (state(ctx).storageLoadFailed) return null;
  const folder = await ctx.dataFolder();
  return folder ? joinPath(folder.path, relative) : null;
}

function relativeOf(s: MainStore, noteId: string): string | null {
  const found = findNote(s.notebooks, noteId);
  return found ? noteRelativePath(s, found.notebook.id, found.section.id, found.note) : null;
}

function placed(s: MainStore): PlacedNote[] {
  return placedNotes(s.notebooks, s.trashItems);
}

// Whether a note other than `exceptId` has its file at this relative path.
export function pathUsedByOther(s: MainStore, relative: string, exceptId: string): boolean {
  return placed(s).some(
    (p) => p.note.id !== exceptId && samePath(noteRelativePath(s, p.notebookId, p.folderId, p.note), relative),
  );
}

function log(what: string) {
  return (error: unknown) => console.error(what, error);
}

// The move rule: read the old file, save the text (memory's when it has one) under the new
// path, then delete the old file unless another note still points at it.
export function moveNoteFile(ctx: LibraryContext, noteId: string, fromRel: string, toRel: string): Promise<void> {
  if (fromRel === toRel) return Promise.resolve();
  if (samePath(fromRel, toRel)) return renameCaseOnly(ctx, noteId, fromRel, toRel);
  return ctx.queue.enqueueFileWork(noteKey(noteId), async (rewrite) => {
    const from = await absolute(ctx, fromRel);
    const to = await absolute(ctx, toRel);
    if (!from || !to) return;
    let fileText: string | null = null;
    try {
      fileText = await ctx.storage.readNote(rewrite(from));
    } catch (error) {
      if (!isMissingFailure(error)) throw error;
    }
    const memory = findNote(state(ctx).notebooks, noteId)?.note.content ?? "";
    await ctx.storage.saveNote(rewrite(to), memory || fileText || "");
    if (fileText !== null && !pathUsedByOther(state(ctx), fromRel, noteId)) {
      await ctx.storage.deleteNote(rewrite(from)).catch(log("Failed to delete the note's old file:"));
    }
  });
}

// Names differing only in case are two files here, so such a rename really renames the file
// (in place, nothing deleted); when it fails the note keeps its old name.
function renameCaseOnly(ctx: LibraryContext, noteId: string, fromRel: string, toRel: string): Promise<void> {
  return ctx.queue.enqueueFileWork(noteKey(noteId), async () => {
    if (state(ctx).storageLoadFailed) return;
    const answer = await ctx.storage.moveNotePaths([{ from: fromRel, to: toRel }]).catch((error) => [String(error)]);
    const result = Array.isArray(answer) && answer.length === 1 ? answer[0] : "No answer";
    if (result === null) return;
    const oldName = fromRel.slice(fromRel.lastIndexOf("/") + 1, -".md".length);
    const s = state(ctx);
    s.update({ notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, fileName: oldName })) });
    console.error("Failed to rename a note's file:", result);
  });
}

async function saveQueued(ctx: LibraryContext, noteId: string, relative: string, content: string): Promise<void> {
  const path = await absolute(ctx, relative);
  if (path) await ctx.queue.saveNoteQueued(noteKey(noteId), path, content);
}

async function deleteIfUnshared(ctx: LibraryContext, noteId: string, relative: string): Promise<void> {
  if (pathUsedByOther(state(ctx), relative, noteId)) return;
  const path = await absolute(ctx, relative);
  if (!path) return;
  await ctx.queue
    .enqueueFileWork(noteKey(noteId), (rewrite) => ctx.storage.deleteNote(rewrite(path)))
    .catch(log("Failed to delete a note file:"));
}

// ---- Notebooks and sections --------------------------------------------------------------------

function takenNotebookDirs(s: MainStore, exceptId: string): string[] {
  return s.notebooks.filter((nb) => nb.id !== exceptId).map((nb) => notebookDir(s, nb.id));
}

function takenFolderDirs(s: MainStore, notebook: Notebook, exceptId: string): string[] {
  return notebook.folders.filter((f) => f.id !== exceptId).map((f) => folderDir(s, f.id));
}

export function createNotebook(name: string, options: { color?: string } = {}, ctx = libraryContext()): Notebook {
  const s = state(ctx);
  const now = Date.now();
  const notebook: Notebook = { id: newId(), name, createdAt: now, updatedAt: now, folders: [] };
  if (options.color) notebook.color = options.color;
  const dir = readableFolderName(name, "Notebook", notebook.id, takenNotebookDirs(s, notebook.id));
  s.update({ notebooks: [...s.notebooks, notebook], notebookDirs: { ...s.notebookDirs, [notebook.id]: dir } });
  return notebook;
}

export function createSection(
  notebookId: string,
  name: string,
  parentFolderId?: string,
  ctx = libraryContext(),
): Section | null {
  const s = state(ctx);
  const notebook = s.notebooks.find((nb) => nb.id === notebookId);
  if (!notebook) return null;
  const folder: Section = { id: newId(), name, notes: [] };
  if (parentFolderId && notebook.folders.some((f) => f.id === parentFolderId && !f.notebookRoot))
    folder.parentFolderId = parentFolderId;
  const dir = readableFolderName(name, "Section", folder.id, takenFolderDirs(s, notebook, folder.id));
  const folders = [...notebook.folders];
  // A child goes after its parent's last descendant, so the list stays in tree order.
  const insertAt = folder.parentFolderId
    ? folders.indexOf(sectionWithDescendants(notebook, folder.parentFolderId).at(-1)!) + 1
    : folders.length;
  folders.splice(insertAt, 0, folder);
  s.update({
    notebooks: s.notebooks.map((nb) => (nb.id === notebookId ? { ...nb, folders, updatedAt: Date.now() } : nb)),
    folderDirs: { ...s.folderDirs, [folder.id]: dir },
  });
  return folder;
}

// ---- Notes -------------------------------------------------------------------------------------

export interface NewNoteOptions {
  title?: string;
  content?: string;
  createdAt?: number;
  id?: string;
  titleSource?: Note["titleSource"];
  extra?: Partial<Note>;
}

function buildNote(
  s: MainStore,
  notebookId: string,
  folderId: string,
  options: NewNoteOptions,
  earlier: Parameters<typeof readableNoteFileName>[3] = [],
): Note {
  const now = Date.now();
  const title = options.title?.trim() || DEFAULT_NOTE_TITLE;
  const note: Note = {
    id: options.id ?? newId(),
    title,
    titleSource: options.titleSource ?? (options.title?.trim() ? "manual" : "auto"),
    content: options.content ?? "",
    includeInAiContext: true,
    titleDirection: /[\u0590-\u08ff]/.test(title) ? "rtl" : "ltr",
    createdAt: options.createdAt ?? now,
    updatedAt: now,
    ...options.extra,
  };
  note.fileName = readableNoteFileName(
    s,
    placed(s),
    { noteId: note.id, title, notebookId, folderId, createdAt: note.createdAt },
    earlier,
  );
  return note;
}

function insertNotes(s: MainStore, folderId: string, notes: Note[]): Notebook[] {
  return mapSection(s.notebooks, folderId, (folder) => ({ ...folder, notes: [...folder.notes, ...notes] }), Date.now());
}

export async function createNote(
  notebookId: string,
  folderId: string,
  options: NewNoteOptions = {},
  ctx = libraryContext(),
): Promise<Note | null> {
  const s = state(ctx);
  if (!findSection(s.notebooks, folderId)) return null;
  const note = buildNote(s, notebookId, folderId, options);
  s.update({ notebooks: insertNotes(s, folderId, [note]) });
  await saveQueued(ctx, note.id, noteRelativePath(state(ctx), notebookId, folderId, note), note.content).catch(
    log("Failed to write a new note:"),
  );
  return note;
}

// A content change: saved with retries; when the automatic title changed too, the note gets a
// new readable name and its old file goes once the new one is saved.
/** Answers how the save ended: "saved" only when the text reached its file. */
export async function updateNoteContent(noteId: string, content: string, ctx = libraryContext()): Promise<SaveOutcome> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return "superseded";
  const oldRel = noteRelativePath(s, found.notebook.id, found.section.id, found.note);
  const now = Date.now();
  let change: Partial<Note> = { content, updatedAt: now };
  if (titleFollowsContent(found.note)) {
    const title = deriveAutoTitle(content) || DEFAULT_NOTE_TITLE;
    if (title !== found.note.title) {
      const fileName = readableNoteFileName(s, placed(s), {
        noteId,
        title,
        notebookId: found.notebook.id,
        folderId: found.section.id,
        createdAt: found.note.createdAt,
      });
      change = { ...change, title, titleSource: "auto", fileName };
    }
  }
  s.update({ notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, ...change }), now) });
  const newRel = relativeOf(state(ctx), noteId)!;
  const path = await absolute(ctx, newRel);
  if (!path) return "failed";
  const moved = !samePath(oldRel, newRel);
  if (!moved && oldRel !== newRel) {
    await renameCaseOnly(ctx, noteId, oldRel, newRel);
    const now = relativeOf(state(ctx), noteId);
    const nowPath = now ? await absolute(ctx, now) : null;
    return nowPath ? ctx.saver.saveNoteWithRetry(noteId, nowPath, content) : "failed";
  }
  return ctx.saver.saveNoteWithRetry(
    noteId,
    path,
    content,
    moved ? () => deleteIfUnshared(ctx, noteId, oldRel) : undefined,
  );
}

export async function renameNote(noteId: string, title: string, ctx = libraryContext()): Promise<void> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return;
  const blank = !title.trim();
  const newTitle = blank ? deriveAutoTitle(found.note.content) || DEFAULT_NOTE_TITLE : title.trim();
  const titleSource = blank ? "auto" : "manual";
  const oldRel = noteRelativePath(s, found.notebook.id, found.section.id, found.note);
  const change: Partial<Note> = { title: newTitle, titleSource, updatedAt: Date.now() };
  if (newTitle !== found.note.title) {
    change.fileName = readableNoteFileName(s, placed(s), {
      noteId,
      title: newTitle,
      notebookId: found.notebook.id,
      folderId: found.section.id,
      createdAt: found.note.createdAt,
    });
  }
  s.update({ notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, ...change }), Date.now()) });
  await moveNoteFile(ctx, noteId, oldRel, relativeOf(state(ctx), noteId)!).catch(log("Failed to move a renamed note:"));
}

export async function moveNote(noteId: string, targetFolderId: string, ctx = libraryContext()): Promise<void> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  const target = findSection(s.notebooks, targetFolderId);
  if (!found || !target || found.section.id === targetFolderId) return;
  const oldRel = noteRelativePath(s, found.notebook.id, found.section.id, found.note);
  const fileName = readableNoteFileName(s, placed(s), {
    noteId,
    title: found.note.title,
    notebookId: target.notebook.id,
    folderId: targetFolderId,
    createdAt: found.note.createdAt,
  });
  const moved = { ...found.note, fileName };
  const now = Date.now();
  let notebooks = mapSection(
    s.notebooks,
    found.section.id,
    (f) => ({ ...f, notes: f.notes.filter((n) => n.id !== noteId) }),
    now,
  );
  notebooks = mapSection(notebooks, targetFolderId, (f) => ({ ...f, notes: [...f.notes, moved] }), now);
  s.update({ notebooks });
  await moveNoteFile(ctx, noteId, oldRel, relativeOf(state(ctx), noteId)!).catch(log("Failed to move a note's file:"));
}

// The text of a note for copying: memory's, else its file's (a missing file gives empty text).
async function noteText(
  ctx: LibraryContext,
  s: MainStore,
  notebookId: string,
  folderId: string,
  note: Note,
): Promise<string> {
  if (note.content) return note.content;
  const path = await absolute(ctx, noteRelativePath(s, notebookId, folderId, note));
  if (!path) return "";
  return ctx.storage.readNote(path).catch(() => "");
}

export async function copyNote(noteId: string, targetFolderId?: string, ctx = libraryContext()): Promise<Note | null> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return null;
  const target = findSection(s.notebooks, targetFolderId ?? found.section.id);
  if (!target) return null;
  const content = await noteText(ctx, s, found.notebook.id, found.section.id, found.note);
  const {
    id: _id,
    fileName: _fileName,
    createdAt: _c,
    updatedAt: _u,
    title: _t,
    titleSource: _s,
    content: _x,
    ...rest
  } = found.note;
  return createNote(
    target.notebook.id,
    target.section.id,
    { title: `${found.note.title} (Copy)`, titleSource: "manual", content, extra: rest as Partial<Note> },
    ctx,
  ).then((note) => note);
}

// Copies sections with their notes; a notebook copy copies all its sections.
async function copyFolders(
  ctx: LibraryContext,
  source: Notebook,
  folders: Section[],
  targetNotebookId: string,
  renameFirst: boolean,
): Promise<Section[]> {
  const s = state(ctx);
  const idMap = new Map(folders.map((f) => [f.id, newId()]));
  const texts = await Promise.all(
    folders.map((f) => Promise.all(f.notes.map((n) => noteText(ctx, s, source.id, f.id, n)))),
  );
  const now = Date.now();
  const earlier: Parameters<typeof readableNoteFileName>[3] = [];
  const copies: Section[] = [];
  const folderDirs = { ...state(ctx).folderDirs };
  const targetNotebook = state(ctx).notebooks.find((nb) => nb.id === targetNotebookId);
  const takenDirs = targetNotebook ? takenFolderDirs(state(ctx), targetNotebook, "") : [];
  folders.forEach((folder, index) => {
    const id = idMap.get(folder.id)!;
    const name = renameFirst && index === 0 ? `${folder.name} (Copy)` : folder.name;
    const copy: Section = { ...folder, id, name, notes: [] };
    if (folder.parentFolderId) {
      if (idMap.has(folder.parentFolderId)) copy.parentFolderId = idMap.get(folder.parentFolderId);
      else if (targetNotebookId === source.id) copy.parentFolderId = folder.parentFolderId;
      else delete copy.parentFolderId;
    }
    const dir = readableFolderName(name, "Section", id, takenDirs);
    takenDirs.push(dir);
    folderDirs[id] = dir;
    copies.push(copy);
  });
  const withDirs = { ...state(ctx), folderDirs } as MainStore;
  folders.forEach((folder, index) => {
    copies[index].notes = folder.notes.map((n, k) => {
      const { id: _id, fileName: _f, title: _t, titleSource: _s, content: _x, createdAt: _c, ...rest } = n;
      const note = buildNote(
        withDirs,
        targetNotebookId,
        copies[index].id,
        {
          title: n.title,
          titleSource: n.titleSource,
          createdAt: now,
          content: texts[index][k],
          extra: rest as Partial<Note>,
        },
        earlier,
      );
      note.createdAt = now;
      earlier.push({
        notebookId: targetNotebookId,
        folderId: copies[index].id,
        day: utcDayOf(now),
        fileName: note.fileName!,
      });
      return note;
    });
  });
  ctx.main.getState().update({ folderDirs });
  return copies;
}

async function saveAllNotes(ctx: LibraryContext, notebookId: string, folders: Section[]): Promise<void> {
  const s = state(ctx);
  await Promise.all(
    folders.flatMap((f) =>
      f.notes.map((n) =>
        saveQueued(ctx, n.id, noteRelativePath(s, notebookId, f.id, n), n.content).catch(
          log("Failed to write a copied note:"),
        ),
      ),
    ),
  );
}

export async function copySection(folderId: string, ctx = libraryContext()): Promise<Section | null> {
  const found = findSection(state(ctx).notebooks, folderId);
  if (!found || found.section.notebookRoot) return null;
  const folders = sectionWithDescendants(found.notebook, folderId);
  const copies = await copyFolders(ctx, found.notebook, folders, found.notebook.id, true);
  const s = state(ctx);
  s.update({
    notebooks: s.notebooks.map((nb) => {
      if (nb.id !== found.notebook.id) return nb;
      const list = [...nb.folders];
      list.splice(list.indexOf(folders.at(-1)!) + 1, 0, ...copies);
      return { ...nb, folders: list, updatedAt: Date.now() };
    }),
  });
  await saveAllNotes(ctx, found.notebook.id, copies);
  return copies[0];
}

export async function copyNotebook(notebookId: string, ctx = libraryContext()): Promise<Notebook | null> {
  const source = state(ctx).notebooks.find((nb) => nb.id === notebookId);
  if (!source) return null;
  const now = Date.now();
  const notebook: Notebook = {
    ...source,
    id: newId(),
    name: `${source.name} (Copy)`,
    createdAt: now,
    updatedAt: now,
    folders: [],
  };
  const s0 = state(ctx);
  s0.update({
    notebooks: [...s0.notebooks, notebook],
    notebookDirs: {
      ...s0.notebookDirs,
      [notebook.id]: readableFolderName(notebook.name, "Notebook", notebook.id, takenNotebookDirs(s0, notebook.id)),
    },
  });
  const copies = await copyFolders(ctx, source, source.folders, notebook.id, false);
  const s = state(ctx);
  s.update({ notebooks: s.notebooks.map((nb) => (nb.id === notebook.id ? { ...nb, folders: copies } : nb)) });
  await saveAllNotes(ctx, notebook.id, copies);
  return state(ctx).notebooks.find((nb) => nb.id === notebook.id) ?? null;
}

// Imported notes are dated just after the newest note of the section, one millisecond apart,
// so they keep their order; each is saved at once.
export async function importNotes(
  folderId: string,
  items: { title: string; content: string }[],
  ctx = libraryContext(),
): Promise<Note[]> {
  const found = findSection(state(ctx).notebooks, folderId);
  if (!found) return [];
  const created: Note[] = [];
  for (const item of items) {
    const folder = findSection(state(ctx).notebooks, folderId)!.section;
    const newest = Math.max(0, ...folder.notes.map((n) => n.createdAt ?? 0));
    const createdAt = Math.max(Date.now(), newest + 1);
    const note = await createNote(
      found.notebook.id,
      folderId,
      { title: item.title, content: item.content, createdAt, titleSource: "manual" },
      ctx,
    );
    if (note) created.push(note);
  }
  state(ctx).update({ lastImportedNoteIds: created.map((n) => n.id) });
  return created;
}

export async function promoteQuickNote(
  quickNoteId: string,
  folderId: string,
  ctx = libraryContext(),
): Promise<Note | null> {
  const quick = ctx.quickNotes.getState();
  const item = quick.items.find((q) => q.id === quickNoteId) ?? quick.archivedItems.find((q) => q.id === quickNoteId);
  const target = findSection(state(ctx).notebooks, folderId);
  if (!item || !target) return null;
  const note = await createNote(
    target.notebook.id,
    folderId,
    {
      // A quick note's automatic title becomes a note's: "Untitled" rather than "Untitled quick note".
      id: item.id,
      title: titleFollowsContent(item, DEFAULT_QUICK_NOTE_TITLE) ? deriveAutoTitle(item.content) : item.title,
      titleSource: item.titleSource,
      content: item.content,
      createdAt: item.createdAt,
    },
    ctx,
  );
  if (!note) return null;
  ctx.quickNotes.getState().update((q) => ({
    items: q.items.filter((x) => x.id !== quickNoteId),
    archivedItems: q.archivedItems.filter((x) => x.id !== quickNoteId),
  }));
  await ctx.queue
    .settleFileWork(noteKey(note.id))
    .then(
      () => deleteQuickNoteFile(quickNoteId, ctx),
      log("The promoted note was not saved; its quick note file stays:"),
    );
  return note;
}

// ---- Quick-note files --------------------------------------------------------------------------

export async function saveQuickNoteFile(item: QuickNote, ctx = libraryContext()): Promise<void> {
  const path = await absolute(ctx, quickNoteRelativePath(item.id));
  if (path) await ctx.queue.saveNoteQueued(quickKey(item.id), path, item.content);
}

export async function deleteQuickNoteFile(id: string, ctx = libraryContext()): Promise<void> {
  const path = await absolute(ctx, quickNoteRelativePath(id));
  if (!path) return;
  await ctx.queue.enqueueFileWork(quickKey(id), () => ctx.storage.deleteNote(path)).catch(() => undefined);
}

// ---- Trash -------------------------------------------------------------------------------------

export function trashNote(noteId: string, ctx = libraryContext()): void {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return;
  const entry: ArchiveEntry = {
    id: newId(),
    type: "note",
    deletedAt: Date.now(),
    originalIndex: found.section.notes.indexOf(found.note),
    originalNotebookId: found.notebook.id,
    originalNotebookName: found.notebook.name,
    originalFolderId: found.section.id,
    originalFolderName: found.section.name,
    note: found.note,
  };
  s.update({
    notebooks: mapSection(
      s.notebooks,
      found.section.id,
      (f) => ({ ...f, notes: f.notes.filter((n) => n.id !== noteId) }),
      Date.now(),
    ),
    trashItems: [entry, ...s.trashItems],
    ...closeTabsOf(s, [noteId]),
  });
}

export function trashSection(folderId: string, ctx = libraryContext()): void {
  const s = state(ctx);
  const found = findSection(s.notebooks, folderId);
  if (!found || found.section.notebookRoot) return;
  const [folder, ...subfolders] = sectionWithDescendants(found.notebook, folderId);
  const entry: ArchiveEntry = {
    id: newId(),
    type: "folder",
    deletedAt: Date.now(),
    originalIndex: found.notebook.folders.indexOf(folder),
    originalNotebookId: found.notebook.id,
    originalNotebookName: found.notebook.name,
    folder,
    ...(subfolders.length ? { subfolders } : {}),
  };
  const gone = new Set([folder, ...subfolders].map((f) => f.id));
  s.update({
    notebooks: s.notebooks.map((nb) =>
      nb.id === found.notebook.id
        ? { ...nb, folders: nb.folders.filter((f) => !gone.has(f.id)), updatedAt: Date.now() }
        : nb,
    ),
    trashItems: [entry, ...s.trashItems],
    ...closeTabsOf(
      s,
      [folder, ...subfolders].flatMap((f) => f.notes.map((n) => n.id)),
    ),
  });
}

export function trashNotebook(notebookId: string, ctx = libraryContext()): void {
  const s = state(ctx);
  const index = s.notebooks.findIndex((nb) => nb.id === notebookId);
  if (index < 0) return;
  const notebook = s.notebooks[index];
  const entry: ArchiveEntry = { id: newId(), type: "notebook", deletedAt: Date.now(), originalIndex: index, notebook };
  s.update({
    notebooks: s.notebooks.filter((nb) => nb.id !== notebookId),
    trashItems: [entry, ...s.trashItems],
    ...closeTabsOf(
      s,
      notebook.folders.flatMap((f) => f.notes.map((n) => n.id)),
    ),
  });
}

function closeTabsOf(s: MainStore, noteIds: string[]): Partial<MainStore> {
  const ids = new Set(noteIds);
  // Their editing sessions go with them: a restored note starts with an empty undo history.
  for (const id of ids) void forgetEditorSession(id);
  const editorTabs = s.editorTabs.filter((tab) => !ids.has(tab.noteId));
  const result: Partial<MainStore> = { editorTabs };
  if (s.activeNoteId && ids.has(s.activeNoteId)) result.activeNoteId = null;
  if (s.activeTabId && !editorTabs.some((t) => t.id === s.activeTabId)) result.activeTabId = editorTabs[0]?.id ?? null;
  return result;
}

// Restores an archive entry: to where it came from when that still exists (no file work), or
// into `target` (a section for notes and sections), moving the files there.
export async function restoreFromTrash(
  entryId: string,
  target: { notebookId?: string; folderId?: string } = {},
  ctx = libraryContext(),
): Promise<boolean> {
  const s = state(ctx);
  const entry = s.trashItems.find((e) => e.id === entryId);
  if (!entry) return false;
  const trashItems = s.trashItems.filter((e) => e.id !== entryId);
  if (entry.type === "notebook") {
    const notebooks = [...s.notebooks];
    notebooks.splice(Math.min(entry.originalIndex, notebooks.length), 0, entry.notebook);
    s.update({ notebooks, trashItems });
    return true;
  }
  if (entry.type === "note") {
    const home = findSection(s.notebooks, entry.originalFolderId);
    const folderId = home && !target.folderId ? entry.originalFolderId : target.folderId;
    const destination = folderId ? findSection(s.notebooks, folderId) : null;
    if (!destination) return false;
    const oldRel = noteRelativePath(s, entry.originalNotebookId, entry.originalFolderId, entry.note);
    const sameSection = destination.section.id === entry.originalFolderId;
    const note = sameSection
      ? entry.note
      : {
          ...entry.note,
          fileName: readableNoteFileName(s, placed(s), {
            noteId: entry.note.id,
            title: entry.note.title,
            notebookId: destination.notebook.id,
            folderId: destination.section.id,
            createdAt: entry.note.createdAt,
          }),
        };
    const notebooks = mapSection(
      s.notebooks,
      destination.section.id,
      (f) => {
        const notes = [...f.notes];
        notes.splice(sameSection ? Math.min(entry.originalIndex, notes.length) : notes.length, 0, note);
        return { ...f, notes };
      },
      Date.now(),
    );
    s.update({ notebooks, trashItems });
    if (!sameSection)
      await moveNoteFile(ctx, note.id, oldRel, relativeOf(state(ctx), note.id)!).catch(
        log("Failed to move a restored note:"),
      );
    return true;
  }
  const notebookId =
    s.notebooks.some((nb) => nb.id === entry.originalNotebookId) && !target.notebookId
      ? entry.originalNotebookId
      : target.notebookId;
  const notebook = s.notebooks.find((nb) => nb.id === notebookId);
  if (!notebook) return false;
  const folders = [entry.folder, ...(entry.subfolders ?? [])];
  const parent = entry.folder.parentFolderId;
  const first =
    parent && notebook.folders.some((f) => f.id === parent)
      ? entry.folder
      : { ...entry.folder, parentFolderId: undefined };
  if (first.parentFolderId === undefined) delete first.parentFolderId;
  const restored = [first, ...folders.slice(1)];
  s.update({
    notebooks: s.notebooks.map((nb) => {
      if (nb.id !== notebook.id) return nb;
      const list = [...nb.folders];
      list.splice(Math.min(entry.originalIndex, list.length), 0, ...restored);
      return { ...nb, folders: sectionsInOrder(list), updatedAt: Date.now() };
    }),
    trashItems,
  });
  if (notebook.id !== entry.originalNotebookId) {
    // Same names, new notebook folder.
    const after = state(ctx);
    const oldMaps = {
      ...after,
      notebookDirs: { ...after.notebookDirs, [notebook.id]: notebookDir(after, entry.originalNotebookId) },
    };
    for (const folder of restored) {
      for (const note of folder.notes) {
        const from = noteRelativePath(oldMaps, notebook.id, folder.id, note);
        await moveNoteFile(ctx, note.id, from, noteRelativePath(after, notebook.id, folder.id, note)).catch(
          log("Failed to move a restored note:"),
        );
      }
    }
  }
  return true;
}

function sectionsInOrder(folders: Section[]): Section[] {
  // Parents before children; restored sections keep their relative order.
  const ids = new Set(folders.map((f) => f.id));
  const result: Section[] = [];
  const walk = (parent: string | undefined) => {
    for (const f of folders) {
      const p = f.parentFolderId && ids.has(f.parentFolderId) ? f.parentFolderId : undefined;
      if (p === parent) {
        result.push(f);
        walk(f.id);
      }
    }
  };
  walk(undefined);
  return result;
}

function entryNotes(entry: ArchiveEntry): { note: Note; notebookId: string; folderId: string }[] {
  if (entry.type === "note")
    return [{ note: entry.note, notebookId: entry.originalNotebookId, folderId: entry.originalFolderId }];
  if (entry.type === "folder") {
    return [entry.folder, ...(entry.subfolders ?? [])].flatMap((f) =>
      f.notes.map((note) => ({ note, notebookId: entry.originalNotebookId, folderId: f.id })),
    );
  }
  return entry.notebook.folders.flatMap((f) =>
    f.notes.map((note) => ({ note, notebookId: entry.notebook.id, folderId: f.id })),
  );
}

// Deleting for good removes each note's file unless another note points at the same file.
export async function deleteFromTrash(entryIds: string[], ctx = libraryContext()): Promise<void> {
  const before = state(ctx);
  const entries = before.trashItems.filter((e) => entryIds.includes(e.id));
  const files = entries
    .flatMap(entryNotes)
    .map((p) => ({ id: p.note.id, rel: noteRelativePath(before, p.notebookId, p.folderId, p.note) }));
  before.update({ trashItems: before.trashItems.filter((e) => !entryIds.includes(e.id)) });
  await Promise.all(files.map((f) => deleteIfUnshared(ctx, f.id, f.rel)));
}

export const emptyTrash = (ctx = libraryContext()) =>
  deleteFromTrash(
    state(ctx).trashItems.map((e) => e.id),
    ctx,
  );

const MEDIA = /<(img|table|hr|iframe|video|audio|svg|canvas)\b/i;

export function isEmptyNote(note: Note): boolean {
  const title = note.title.trim();
  if (title && title.toLowerCase() !== DEFAULT_NOTE_TITLE.toLowerCase()) return false;
  if (MEDIA.test(note.content)) return false;
  return note.content.replace(/<[^>]*>/g, "").replace(/&nbsp;|\s/g, "") === "";
}

// Removes a note and its file at once (an empty new note whose tab closed, or one the user discards).
export async function discardNote(noteId: string, ctx = libraryContext()): Promise<void> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return;
  const rel = noteRelativePath(s, found.notebook.id, found.section.id, found.note);
  s.update({
    notebooks: mapSection(
      s.notebooks,
      found.section.id,
      (f) => ({ ...f, notes: f.notes.filter((n) => n.id !== noteId) }),
      Date.now(),
    ),
    ...closeTabsOf(s, [noteId]),
  });
  await deleteIfUnshared(ctx, noteId, rel);
}
