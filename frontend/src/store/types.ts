// The records of the page's library as the state holds them. Stored forms (library.json and the
// browser storage) name a notebook's `folders` "sections" and a section's `parentFolderId`
// "parentSectionId"; library/storedForm.ts converts between the two.

type TitleSource = "manual" | "auto";
type Direction = "ltr" | "rtl";

export interface Note {
  id: string;
  title: string;
  titleSource: TitleSource;
  content: string;
  includeInAiContext: boolean;
  titleDirection: Direction;
  documentDirection?: Direction;
  createdAt: number;
  updatedAt: number;
  fileName?: string;
  tagIds?: string[];
  linkColor?: string;
  iconId?: string;
  iconColor?: string;
  iconStyle?: string;
  // A page imported from OneNote as a sub-page: its level under the page above it (1 or 2), kept
  // so the note list shows it under that page.
  pageLevel?: number;
  [extra: string]: unknown;
}

// A section of a notebook ("folder" in the state).
export interface Section {
  id: string;
  name: string;
  notes: Note[];
  parentFolderId?: string;
  notebookRoot?: true;
  color?: string;
  [extra: string]: unknown;
}

export interface Notebook {
  id: string;
  name: string;
  color?: string;
  createdAt: number;
  updatedAt: number;
  kind?: "profile" | "research";
  profileNotes?: { about: string; profile: string };
  folders: Section[];
  [extra: string]: unknown;
}

export type ArchiveEntry =
  | {
      id: string;
      type: "note";
      deletedAt: number;
      originalIndex: number;
      originalNotebookId: string;
      originalNotebookName: string;
      originalFolderId: string;
      originalFolderName: string;
      note: Note;
    }
  | {
      id: string;
      type: "folder";
      deletedAt: number;
      originalIndex: number;
      originalNotebookId: string;
      originalNotebookName: string;
      folder: Section;
      subfolders?: Section[];
    }
  | { id: string; type: "notebook"; deletedAt: number; originalIndex: number; notebook: Notebook };

export interface Tag {
  id: string;
  name: string;
  description: string;
  color?: string;
  createdAt: number;
  updatedAt: number;
}

export interface QuickNote {
  id: string;
  title: string;
  titleSource: TitleSource;
  content: string;
  tagIds: string[];
  createdAt: number;
  updatedAt: number;
  finalized: boolean;
  documentDirection?: Direction;
  archivedAt?: number;
  [extra: string]: unknown;
}

type LineTagIcon =
  | "check"
  | "bullet"
  | "speech"
  | "link"
  | "star"
  | "question"
  | "idea"
  | "heart"
  | "flag"
  | "arrow-right"
  | "bookmark"
  | "calendar"
  | "bell"
  | "pin"
  | "sparkle"
  | "study";

export interface LineTag {
  id: string;
  name: string;
  icon: LineTagIcon;
  color: string;
  textColor?: string;
  highlightColor?: string;
  builtin?: true;
}

type SortBy = "none" | "title" | "created" | "updated" | "icon";
type SortDir = "asc" | "desc";

export interface SortConfig {
  by: SortBy;
  dir: SortDir;
  roleGroup: boolean;
  roleDirRulesFirst: boolean;
}

export interface NotebookSortConfig {
  by: SortBy;
  dir: SortDir;
}

export interface NotebookType {
  id: string;
  name: string;
  description: string;
  assignedNotebookIds: string[];
}

export interface NoteAiConfig {
  role: "rules" | "context";
  scope: "both" | "chat" | "edit";
  aiInstructions: string;
  selfInstructions: string;
}

export interface ContextItem {
  noteId: string;
  role: "rules" | "context";
}

export interface SavedPrompt {
  id: string;
  title: string;
  text: string;
  createdAt: number;
  updatedAt: number;
}

export interface HubState {
  activeProfileId: string | null;
  skipCount: number;
  dontShowAgain: boolean;
  mutedNoteIds: string[];
  researchOnIds: string[];
  researchMeta: Record<string, unknown>;
  aiItems: { noteId: string; kind: "rule" | "about" | "skill"; memory?: true }[];
}

export interface EditorTab {
  id: string;
  noteId: string;
  notebookId: string;
  folderId: string;
  preview: boolean;
  isDirty: boolean;
  returnToHome?: boolean;
  closedBatchId?: string;
}

export const SPECIAL_TAB_NOTE_IDS = ["__home__", "__settings__", "__my_pemro__", "__ask_my_pemro__"] as const;
export const HOME_TAB_NOTE_ID = "__home__";
