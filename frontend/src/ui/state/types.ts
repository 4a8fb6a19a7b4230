// The library records as the interface reads them: the main store's own types.
import type { ArchiveEntry, Folder, Note, Notebook } from "../../store/types";

export type { EditorTab, Note, Notebook, SortConfig, Tag } from "../../store/types";
export type Section = Folder;
export type TrashItem = ArchiveEntry;

export const HOME_TAB = "__home__";
export const SETTINGS_TAB = "__settings__";

export interface NoteLocation {
  notebook: Notebook;
  section: Section;
  note: Note;
}
