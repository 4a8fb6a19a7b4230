// The main store's state: the preferences, the library and the interface state, with the
// initial values of a first start.
import { firstLibrary, emptyHub, FIRST_NOTEBOOK_TYPES } from "./firstLibrary";
import { BUILTIN_LINE_TAGS } from "./lineTags";
import { defaultPreferences, type Preferences } from "./preferences";
import type {
  ArchiveEntry,
  ContextItem,
  EditorTab,
  HubState,
  LineTag,
  Notebook,
  NotebookType,
  NoteAiConfig,
  SavedPrompt,
  SortConfig,
} from "./types";
import { HOME_TAB_NOTE_ID } from "./types";
import type { AiConversation } from "./conversations";

export interface ContinueWork {
  contentActivity: Record<string, number>;
  dailyConsent: "granted" | "declined" | null;
  dailyConsentAccount: string | null;
  dailyTimeZone: string | null;
  dailyTargetNoteId: string | null;
  dailyDismissedRunId: string | null;
  dailyNotice: boolean;
  dailyLastCheck: { accountKey: string; day: string; at: number; done: boolean } | null;
  dailyPrepared: ({ runId: string; noteId: string; accountKey: string } & Record<string, unknown>) | null;
  homeResumeDismissed: { noteId: string; at: number } | null;
}

interface LibraryState {
  notebooks: Notebook[];
  trashItems: ArchiveEntry[];
  notebookDirs: Record<string, string>;
  folderDirs: Record<string, string>;
  notebookTypes: NotebookType[];
  pemroHub: HubState;
  tagDefinitions: LineTag[];
  savedPrompts: SavedPrompt[];
  gettingStartedNoteId: string | null;
  goalNoteIds: string[];
  goalKeptAt: Record<string, number>;
  noteAiConfigs: Record<string, NoteAiConfig>;
  folderSortConfigs: Record<string, SortConfig>;
  defaultContextItems: ContextItem[];
}

interface InterfaceState {
  recentNoteIds: string[];
  recentNoteOpenedAt: Record<string, number>;
  noteFileNamesReadable: boolean;
  activeNotebookId: string | null;
  activeFolderId: string | null;
  activeNoteId: string | null;
  editorTabs: EditorTab[];
  activeTabId: string | null;
  hasSeenMarkdownAutoformatHint: boolean;
  hasSeenAiReviewLegend: boolean;
  showAiChangeDetails: boolean;
  confirmTaskDeletion: boolean;
  settingsActiveSection: string;
  lastViewWasArchive: boolean;
  archiveScrollTop: number;
  hasSeenZoomAreaHint: boolean;
  hwRecommendationCollapsed: boolean;
  hasSeenGuideAiIntro: boolean;
  conversations: AiConversation[];
  activeConversationId: string | null;
  chatDrafts: Record<string, string>;
  noteReviews: Record<string, { items: unknown[] } & Record<string, unknown>>;
  noteReviewExclusions: Record<string, string[]>;
  reviewPanel: { position: unknown; size: unknown; pinned: boolean };
  continueWork: ContinueWork;
  noteChats: Record<string, unknown>;
  openConversationIds: string[];
  isSidebarOpen: boolean;
  isAiChatOpen: boolean;
  collapsedFolders: Set<string>;
  closedTabsHistory: EditorTab[];
  noteEditorPositions: Record<
    string,
    { selectionFrom: number; selectionTo: number; scrollTop: number; updatedAt: number }
  >;
  blockEditorViewports: Record<string, { block: number; offset: number; updatedAt: number }>;
  blockEditorSelections: Record<string, { selection: unknown; updatedAt: number }>;
}

// Values that live for one run only.
interface RunState {
  spellcheckLanguages: string[];
  noteDirectionMode: "auto" | "ltr" | "rtl";
  newChatMode: string;
  ownAiKey: string | null;
  splitNoteId: string | null;
  noteCheckpoints: Record<string, string>;
  noteChangeMarkers: Record<string, unknown>;
  lastImportedNoteIds: string[];
  missingNoteIds: string[];
  noteContentsHydrated: boolean;
  // The open notes and the shown section's notes have their texts; the others may still be read.
  shownNotesRead: boolean;
  // The stored entry existed but could not be read: nothing may overwrite the user's files from
  // the initial library that stands in for it.
  storageLoadFailed: boolean;
  blockEditorEnabled: boolean;
}

export type MainState = Preferences & LibraryState & InterfaceState & RunState;

export const INTERFACE_KEYS: (keyof InterfaceState)[] = [
  "recentNoteIds",
  "recentNoteOpenedAt",
  "noteFileNamesReadable",
  "activeNotebookId",
  "activeFolderId",
  "activeNoteId",
  "editorTabs",
  "activeTabId",
  "hasSeenMarkdownAutoformatHint",
  "hasSeenAiReviewLegend",
  "showAiChangeDetails",
  "confirmTaskDeletion",
  "settingsActiveSection",
  "lastViewWasArchive",
  "archiveScrollTop",
  "hasSeenZoomAreaHint",
  "hwRecommendationCollapsed",
  "hasSeenGuideAiIntro",
  "conversations",
  "activeConversationId",
  "chatDrafts",
  "noteReviews",
  "noteReviewExclusions",
  "reviewPanel",
  "continueWork",
  "noteChats",
  "openConversationIds",
  "isSidebarOpen",
  "isAiChatOpen",
  "collapsedFolders",
  "closedTabsHistory",
  "noteEditorPositions",
  "blockEditorViewports",
  "blockEditorSelections",
];

export const LIBRARY_KEYS: (keyof LibraryState)[] = [
  "notebooks",
  "trashItems",
  "notebookDirs",
  "folderDirs",
  "notebookTypes",
  "pemroHub",
  "tagDefinitions",
  "savedPrompts",
  "gettingStartedNoteId",
  "goalNoteIds",
  "goalKeptAt",
  "noteAiConfigs",
  "folderSortConfigs",
  "defaultContextItems",
];

// State names whose stored entry uses another name.
export const STORED_NAMES: Record<string, string> = {
  activeFolderId: "activeSectionId",
  collapsedFolders: "collapsedSections",
  folderSortConfigs: "sectionSortConfigs",
  notebookDirs: "notebookFolders",
  folderDirs: "sectionFolders",
};

export function homeTab(): EditorTab {
  return { id: "tab-home", noteId: HOME_TAB_NOTE_ID, notebookId: "", folderId: "", preview: false, isDirty: false };
}

export function defaultContinueWork(): ContinueWork {
  return {
    contentActivity: {},
    dailyConsent: null,
    dailyConsentAccount: null,
    dailyTimeZone: null,
    dailyTargetNoteId: null,
    dailyDismissedRunId: null,
    dailyNotice: true,
    dailyLastCheck: null,
    dailyPrepared: null,
    homeResumeDismissed: null,
  };
}

export function initialMainState(now = Date.now()): MainState {
  const { notebook, folderId, noteId } = firstLibrary(now);
  return {
    ...defaultPreferences(),
    notebooks: [notebook],
    trashItems: [],
    // The first library's folders are named from the start.
    notebookDirs: { [notebook.id]: notebook.name },
    folderDirs: { [folderId]: notebook.folders[0].name },
    notebookTypes: FIRST_NOTEBOOK_TYPES.map((type) => ({ ...type, assignedNotebookIds: [] })),
    pemroHub: emptyHub(),
    tagDefinitions: BUILTIN_LINE_TAGS.map((tag) => ({ ...tag })),
    savedPrompts: [],
    gettingStartedNoteId: noteId,
    goalNoteIds: [],
    goalKeptAt: {},
    noteAiConfigs: {},
    folderSortConfigs: {},
    defaultContextItems: [],
    recentNoteIds: [],
    recentNoteOpenedAt: {},
    noteFileNamesReadable: false,
    activeNotebookId: notebook.id,
    activeFolderId: folderId,
    activeNoteId: noteId,
    editorTabs: [homeTab()],
    activeTabId: null,
    hasSeenMarkdownAutoformatHint: false,
    hasSeenAiReviewLegend: false,
    showAiChangeDetails: true,
    confirmTaskDeletion: true,
    settingsActiveSection: "appearance",
    lastViewWasArchive: false,
    archiveScrollTop: 0,
    hasSeenZoomAreaHint: false,
    hwRecommendationCollapsed: false,
    hasSeenGuideAiIntro: false,
    conversations: [],
    activeConversationId: null,
    chatDrafts: {},
    noteReviews: {},
    noteReviewExclusions: {},
    reviewPanel: { position: null, size: null, pinned: false },
    continueWork: defaultContinueWork(),
    noteChats: {},
    openConversationIds: [],
    isSidebarOpen: true,
    isAiChatOpen: true,
    collapsedFolders: new Set<string>(),
    closedTabsHistory: [],
    noteEditorPositions: {},
    blockEditorViewports: {},
    blockEditorSelections: {},
    spellcheckLanguages: ["en-US", "ar"],
    noteDirectionMode: "auto",
    newChatMode: "auto",
    ownAiKey: null,
    splitNoteId: null,
    noteCheckpoints: {},
    noteChangeMarkers: {},
    lastImportedNoteIds: [],
    missingNoteIds: [],
    noteContentsHydrated: false,
    shownNotesRead: false,
    storageLoadFailed: false,
    blockEditorEnabled: true,
  };
}
