// Looking up and replacing records in the library tree without changing anything else: every
// update gives new objects only along the changed path.
import type { Folder, Note, Notebook } from "../store/types";

export interface FoundNote {
  notebook: Notebook;
  folder: Folder;
  note: Note;
}

export function findNote(notebooks: Notebook[], noteId: string): FoundNote | null {
  for (const notebook of notebooks) {
    for (const folder of notebook.folders) {
      const note = folder.notes.find((n) => n.id === noteId);
      if (note) return { notebook, folder, note };
    }
  }
  return null;
}

export function findFolder(notebooks: Notebook[], folderId: string): { notebook: Notebook; folder: Folder } | null {
  for (const notebook of notebooks) {
    const folder = notebook.folders.find((f) => f.id === folderId);
    if (folder) return { notebook, folder };
  }
  return null;
}

export function mapNotebook(notebooks: Notebook[], notebookId: string, change: (notebook: Notebook) => Notebook): Notebook[] {
  return notebooks.map((notebook) => (notebook.id === notebookId ? change(notebook) : notebook));
}

export function mapFolder(notebooks: Notebook[], folderId: string, change: (folder: Folder) => Folder, now?: number): Notebook[] {
  return notebooks.map((notebook) => {
    if (!notebook.folders.some((f) => f.id === folderId)) return notebook;
    const updated = { ...notebook, folders: notebook.folders.map((f) => (f.id === folderId ? change(f) : f)) };
    if (now !== undefined) updated.updatedAt = now;
    return updated;
  });
}

export function mapNote(notebooks: Notebook[], noteId: string, change: (note: Note) => Note, now?: number): Notebook[] {
  const found = findNote(notebooks, noteId);
  if (!found) return notebooks;
  return mapFolder(notebooks, found.folder.id, (folder) => ({ ...folder, notes: folder.notes.map((n) => (n.id === noteId ? change(n) : n)) }), now);
}

// A section and all its descendants, parents first.
export function folderWithDescendants(notebook: Notebook, folderId: string): Folder[] {
  const result: Folder[] = [];
  const add = (id: string) => {
    const folder = notebook.folders.find((f) => f.id === id);
    if (!folder) return;
    result.push(folder);
    for (const child of notebook.folders) if (child.parentFolderId === id) add(child.id);
  };
  add(folderId);
  return result;
}

export const allNotes = (notebooks: Notebook[]) => notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes));
