// The library's operations on notebooks, sections and notes: new notes, content changes with the
// automatic title, renames, moves, imports, quick notes promoted to notes. The state changes at
// once; file work goes through each note's queue.
import type { MainStore } from "../store/mainStore";
import type { Section, Note, Notebook, QuickNote } from "../store/types";
import { deriveAutoTitle, DEFAULT_NOTE_TITLE, DEFAULT_QUICK_NOTE_TITLE, titleFollowsContent } from "./autoTitle";
import { libraryContext } from "./context";
import type { SaveOutcome } from "./noteSaver";
import { newId } from "./ids";
import { noteTextOf } from "./noteTexts";
import {
  noteRelativePath,
  quickNoteRelativePath,
  readableFolderName,
  readableNoteFileName,
  samePath,
  notebookDir,
  folderDir,
} from "./notePaths";
import { findSection, findNote, sectionWithDescendants, mapSection, mapNote } from "./tree";
import {
  absolute,
  deleteIfUnshared,
  log,
  moveNoteFile,
  noteKey,
  placed,
  quickKey,
  relativeOf,
  renameCaseOnly,
  saveQueued,
  state,
} from "./noteFileWork";

// ---- Notebooks and sections --------------------------------------------------------------------

export function takenNotebookDirs(s: MainStore, exceptId: string): string[] {
  return s.notebooks.filter((nb) => nb.id !== exceptId).map((nb) => notebookDir(s, nb.id));
}

export function takenFolderDirs(s: MainStore, notebook: Notebook, exceptId: string): string[] {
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

export function buildNote(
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
export async function updateNoteContent(
  noteId: string,
  content: string,
  ctx = libraryContext(),
  // The page's count of keys taken when the text was read from the note's editor.
  keys?: number,
): Promise<SaveOutcome> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return "superseded";
  // Taken now: the text was made from what the note held now, whatever it takes from its file meanwhile.
  const ticket = ctx.files.taken(noteId);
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
    return nowPath ? ctx.saver.saveNoteWithRetry(noteId, nowPath, content, undefined, keys, ticket) : "failed";
  }
  return ctx.saver.saveNoteWithRetry(
    noteId,
    path,
    content,
    moved ? () => deleteIfUnshared(ctx, noteId, oldRel) : undefined,
    keys,
    ticket,
  );
}

export async function renameNote(noteId: string, title: string, ctx = libraryContext()): Promise<void> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return;
  const blank = !title.trim();
  const text = blank ? await noteTextOf(noteId, ctx).catch(() => "") : "";
  const newTitle = blank ? deriveAutoTitle(text ?? "") || DEFAULT_NOTE_TITLE : title.trim();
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

// Imported notes are dated just after the newest note of the section, one millisecond apart,
// so they keep their order; each is saved at once.
export async function importNotes(
  folderId: string,
  items: { title: string; content: string; pageLevel?: number }[],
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
      {
        title: item.title,
        content: item.content,
        createdAt,
        titleSource: "manual",
        ...(item.pageLevel ? { extra: { pageLevel: item.pageLevel } } : {}),
      },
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
