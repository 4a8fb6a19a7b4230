// The library as the interface reads it: notebooks hold their sections under `folders`, in tree
// order (each parent before its descendants), and each section its notes in the user's order.
export interface Note {
  id: string;
  title: string;
  titleSource: "manual" | "auto";
  titleDirection: "ltr" | "rtl";
  createdAt: number;
  updatedAt: number;
  fileName?: string;
  content: string;
  tagIds?: string[];
}

export interface Section {
  id: string;
  name: string;
  notes: Note[];
  parentFolderId?: string;
  color?: string;
}

export interface Notebook {
  id: string;
  name: string;
  color?: string;
  kind?: "profile" | "research";
  createdAt: number;
  updatedAt: number;
  folders: Section[];
}

export type TrashItem =
  | { id: string; type: "note"; deletedAt: number; originalIndex: number; originalNotebookId: string;
      originalNotebookName: string; originalFolderId: string; originalFolderName: string; note: Note }
  | { id: string; type: "folder"; deletedAt: number; originalIndex: number; originalNotebookId: string;
      originalNotebookName: string; folder: Section; subfolders?: Section[] }
  | { id: string; type: "notebook"; deletedAt: number; originalIndex: number; notebook: Notebook };

export interface EditorTab {
  id: string;
  noteId: string;
  notebookId: string;
  folderId: string;
  preview: boolean;
  isDirty: boolean;
}

export const HOME_TAB = "__home__";
export const SETTINGS_TAB = "__settings__";

export interface SortConfig {
  by: "none" | "title" | "created" | "updated" | "icon";
  dir: "asc" | "desc";
}

export interface NoteLocation {
  notebook: Notebook;
  section: Section;
  note: Note;
}
