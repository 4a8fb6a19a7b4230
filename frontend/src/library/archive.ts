// The archive (trash): notes, sections and notebooks moved into it with their files, restored to
// where they were or deleted for good, and notes discarded when they were left empty.
import type { MainStore } from "../store/mainStore";
import type { ArchiveEntry, Section, Note } from "../store/types";
import { DEFAULT_NOTE_TITLE } from "./autoTitle";
import { libraryContext, type LibraryContext } from "./context";
import { forgetEditorSession } from "./editorSession";
import { newId } from "./ids";
import { textHeld } from "./noteTexts";
import { noteRelativePath, readableNoteFileName, notebookDir } from "./notePaths";
import { findSection, findNote, sectionWithDescendants, mapSection } from "./tree";
import { deleteIfUnshared, log, moveNoteFile, placed, relativeOf, state } from "./noteFileWork";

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

export function isEmptyNote(note: Note, ctx: LibraryContext = libraryContext()): boolean {
  // A text still in its file is not known to be empty.
  if (!textHeld(note, ctx)) return false;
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
