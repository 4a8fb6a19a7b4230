// The interface's library state and the file work of each operation on it.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { invoke } from "../../host/bridge";
import { applyPreference, defaultPreferences, type Preferences } from "./prefs";
import { noteRelativePath, readableFileName, readableFolderName, uniqueName } from "./paths";
import { gettingStartedHtml } from "./gettingStarted";
import {
  HOME_TAB, SETTINGS_TAB,
  type EditorTab, type Note, type NoteLocation, type Notebook, type Section, type SortConfig, type TrashItem,
} from "./types";

export type SaveState = { kind: "saved" } | { kind: "saving"; since: number } | { kind: "failed"; reason: string };

export interface LibraryState extends Preferences {
  notebooks: Notebook[];
  trashItems: TrashItem[];
  notebookDirs: Record<string, string>;
  folderDirs: Record<string, string>;
  editorTabs: EditorTab[];
  activeTabId: string | null;
  activeNotebookId: string | null;
  activeFolderId: string | null;
  activeNoteId: string | null;
  recentNoteIds: string[];
  collapsedFolders: string[];
  folderSortConfigs: Record<string, SortConfig>;
  defaultSortConfig: SortConfig;
  gettingStartedNoteId: string | null;
  lastViewWasArchive: boolean;
  // Not stored: filled from the note files at start.
  noteContentsHydrated: boolean;
  saveStates: Record<string, SaveState>;
  dataFolder: string | null;
}

const uuid = (): string => crypto.randomUUID();
const now = (): number => Date.now();
export const NOTEBOOK_COLORS = ["#d0883c", "#6f9f6a", "#5c8fc9", "#a07cc5", "#c9606f", "#4fa6a0", "#b59a46"];

function initialLibrary(): Pick<LibraryState, "notebooks" | "gettingStartedNoteId" | "activeNotebookId" | "activeFolderId" | "activeNoteId" | "editorTabs" | "activeTabId"> {
  const created = now();
  const note: Note = {
    id: uuid(), title: "Getting Started with Tovrin", titleSource: "manual", titleDirection: "ltr",
    createdAt: created, updatedAt: created, fileName: "Getting Started with Tovrin", content: gettingStartedHtml,
  };
  const section: Section = { id: uuid(), name: "Start here", notes: [note] };
  const notebook: Notebook = {
    id: uuid(), name: "Getting Started", color: NOTEBOOK_COLORS[0], createdAt: created, updatedAt: created, folders: [section],
  };
  const tab: EditorTab = { id: uuid(), noteId: note.id, notebookId: notebook.id, folderId: section.id, preview: false, isDirty: false };
  return {
    notebooks: [notebook], gettingStartedNoteId: note.id, activeNotebookId: notebook.id, activeFolderId: section.id,
    activeNoteId: note.id, editorTabs: [homeTab(), tab], activeTabId: tab.id,
  };
}

// A store that starts without a saved state keeps the theme the window was first painted with.
function startupTheme(): "dark" | "light" {
  try {
    return window.localStorage.getItem("pemro.startup-theme") === "light" ? "light" : "dark";
  } catch {
    return "dark";
  }
}

function homeTab(): EditorTab {
  return { id: HOME_TAB, noteId: HOME_TAB, notebookId: "", folderId: "", preview: false, isDirty: false };
}

export function findNote(notebooks: Notebook[], noteId: string): NoteLocation | null {
  for (const notebook of notebooks)
    for (const section of notebook.folders)
      for (const note of section.notes) if (note.id === noteId) return { notebook, section, note };
  return null;
}

export function findSection(notebooks: Notebook[], sectionId: string): { notebook: Notebook; section: Section } | null {
  for (const notebook of notebooks)
    for (const section of notebook.folders) if (section.id === sectionId) return { notebook, section };
  return null;
}

// Every descendant of a section, in tree order.
export function descendantsOf(notebook: Notebook, sectionId: string): Section[] {
  const found: Section[] = [];
  const ids = new Set([sectionId]);
  for (const section of notebook.folders) {
    if (section.parentFolderId && ids.has(section.parentFolderId)) {
      ids.add(section.id);
      found.push(section);
    }
  }
  return found;
}

// ---- file work ---------------------------------------------------------------------------------

let dataFolderPromise: Promise<string> | null = null;
function dataFolder(): Promise<string> {
  dataFolderPromise ??= invoke<{ path: string; outcome: string }>("data_folder")
    .then((answer) => {
      if (typeof answer?.path !== "string" || !answer.path) throw new Error("no data folder");
      return answer.path;
    });
  return dataFolderPromise;
}

// One chain per note, so a move never overlaps a save of the same note.
const queues = new Map<string, Promise<unknown>>();
function enqueue<T>(key: string, work: () => Promise<T>): Promise<T> {
  const previous = queues.get(key) ?? Promise.resolve();
  const next = previous.catch(() => undefined).then(work);
  queues.set(key, next);
  return next;
}

export function isMissing(error: unknown): boolean {
  const text = String(error);
  return ["os error 2", "os error 3", "cannot find the file specified", "cannot find the path specified"].some((t) => text.includes(t));
}

function dirsOf(state: LibraryState, notebook: Notebook, section: Section): [string, string] {
  return [
    state.notebookDirs[notebook.id] ?? `notebook-${notebook.id.slice(0, 8)}`,
    state.folderDirs[section.id] ?? `section-${section.id.slice(0, 8)}`,
  ];
}

export function relativePathOf(state: LibraryState, notebook: Notebook, section: Section, note: Note): string {
  const [nb, sec] = dirsOf(state, notebook, section);
  return noteRelativePath(nb, sec, note);
}

async function absolute(relative: string): Promise<string> {
  return `${await dataFolder()}/${relative}`;
}

// Every note path in use, lower-cased, except the note's own.
function pathsInUse(state: LibraryState, exceptNoteId: string): Set<string> {
  const paths = new Set<string>();
  for (const notebook of state.notebooks)
    for (const section of notebook.folders)
      for (const note of section.notes)
        if (note.id !== exceptNoteId) paths.add(relativePathOf(state, notebook, section, note).toLowerCase());
  for (const item of state.trashItems) {
    if (item.type !== "note") continue;
    const notebook = state.notebooks.find((n) => n.id === item.originalNotebookId);
    const section = notebook?.folders.find((s) => s.id === item.originalFolderId);
    if (notebook && section && item.note.id !== exceptNoteId)
      paths.add(relativePathOf(state, notebook, section, item.note).toLowerCase());
  }
  return paths;
}

function chooseFileName(state: LibraryState, notebook: Notebook, section: Section, note: Note): string {
  const taken = new Set<string>();
  const [nb, sec] = dirsOf(state, notebook, section);
  const prefix = `${nb}/${sec}/`.toLowerCase();
  const probe = noteRelativePath(nb, sec, { ...note, fileName: "" }).toLowerCase();
  const dayPrefix = probe.slice(0, probe.lastIndexOf("/") + 1);
  for (const path of pathsInUse(state, note.id)) {
    if (path.startsWith(prefix) && path.startsWith(dayPrefix)) taken.add(path.slice(dayPrefix.length, -3));
  }
  return uniqueName(readableFileName(note.title), note.id, taken);
}

function chooseFolderName(names: Iterable<string>, wanted: string, id: string, fallback: "Notebook" | "Section"): string {
  const taken = new Set(["library.json", "settings.json"]);
  for (const name of names) taken.add(name.toLowerCase());
  return uniqueName(readableFolderName(wanted, fallback), id, taken);
}

// ---- the store ---------------------------------------------------------------------------------

type Set_ = (partial: Partial<LibraryState> | ((state: LibraryState) => Partial<LibraryState>)) => void;

function mapNotes(notebooks: Notebook[], noteId: string, change: (note: Note) => Note): Notebook[] {
  return notebooks.map((notebook) => ({
    ...notebook,
    folders: notebook.folders.map((section) => section.notes.some((n) => n.id === noteId)
      ? { ...section, notes: section.notes.map((n) => (n.id === noteId ? change(n) : n)) }
      : section),
  }));
}

function mapSection(notebooks: Notebook[], sectionId: string, change: (section: Section) => Section): Notebook[] {
  return notebooks.map((notebook) => notebook.folders.some((s) => s.id === sectionId)
    ? { ...notebook, updatedAt: now(), folders: notebook.folders.map((s) => (s.id === sectionId ? change(s) : s)) }
    : notebook);
}

export interface LibraryActions {
  setPreference<K extends keyof Preferences>(key: K, value: Preferences[K]): void;
  hydrate(): Promise<void>;
  createNotebook(name: string): string;
  createSection(notebookId: string, name: string, parentId?: string): string;
  createNote(notebookId: string, sectionId: string, title?: string): string;
  renameNotebook(id: string, name: string): Promise<void>;
  renameSection(id: string, name: string): Promise<void>;
  renameNote(id: string, title: string): Promise<void>;
  moveNote(noteId: string, toSectionId: string, beforeNoteId?: string): Promise<void>;
  moveSection(sectionId: string, toNotebookId: string): Promise<void>;
  copyNote(noteId: string, toSectionId?: string): Promise<string | null>;
  archiveNote(noteId: string): void;
  archiveSection(sectionId: string): void;
  archiveNotebook(notebookId: string): void;
  restoreTrashItem(id: string): Promise<void>;
  deleteTrashItem(id: string): Promise<void>;
  emptyTrash(): Promise<void>;
  setNoteContent(noteId: string, html: string): void;
  saveNoteNow(noteId: string): Promise<void>;
  openNote(noteId: string, options?: { newTab?: boolean }): void;
  openSpecialTab(tabNoteId: string): void;
  activateTab(tabId: string): void;
  closeTab(tabId: string): void;
  selectSection(notebookId: string, sectionId: string | null): void;
  toggleCollapsed(key: string): void;
  setSortConfig(sectionKey: string, config: SortConfig): void;
  showArchive(show: boolean): void;
  notePath(noteId: string): Promise<string | null>;
}

export type Store = LibraryState & LibraryActions;

const slowTimers = new Map<string, number>();

export const useLibrary = create<Store>()(persist((set, get) => {
  const setState = set as Set_;

  function updateSave(noteId: string, state: SaveState): void {
    setState((s) => ({ saveStates: { ...s.saveStates, [noteId]: state } }));
  }

  async function saveNoteFile(noteId: string): Promise<void> {
    await enqueue(`note:${noteId}`, async () => {
      const state = get();
      const location = findNote(state.notebooks, noteId);
      if (!location) return;
      const path = await absolute(relativePathOf(state, location.notebook, location.section, location.note));
      updateSave(noteId, { kind: "saving", since: now() });
      try {
        await invoke("save_note", { path, content: location.note.content });
        updateSave(noteId, { kind: "saved" });
      } catch (error) {
        updateSave(noteId, { kind: "failed", reason: String(error) });
        throw error;
      }
    });
  }

  // Moves a note's file from its old relative path to the one the current state gives it.
  async function moveNoteFile(noteId: string, oldRelative: string): Promise<void> {
    await enqueue(`note:${noteId}`, async () => {
      const state = get();
      const location = findNote(state.notebooks, noteId);
      if (!location) return;
      const newRelative = relativePathOf(state, location.notebook, location.section, location.note);
      if (newRelative.toLowerCase() === oldRelative.toLowerCase()) return;
      const oldPath = await absolute(oldRelative);
      let existed = true;
      let fileText = "";
      try {
        fileText = await invoke<string>("read_note", { path: oldPath });
      } catch (error) {
        if (!isMissing(error)) throw error;
        existed = false;
      }
      const content = location.note.content || fileText;
      await invoke("save_note", { path: await absolute(newRelative), content });
      if (existed && !pathsInUse(get(), noteId).has(oldRelative.toLowerCase()))
        await invoke("delete_note", { path: oldPath }).catch(() => undefined);
    });
  }

  function openTabFor(state: LibraryState, location: NoteLocation, newTab: boolean): Partial<LibraryState> {
    const existing = state.editorTabs.find((t) => t.noteId === location.note.id);
    const recent = [location.note.id, ...state.recentNoteIds.filter((id) => id !== location.note.id)].slice(0, 50);
    const base = {
      activeNotebookId: location.notebook.id, activeFolderId: location.section.id, activeNoteId: location.note.id,
      recentNoteIds: recent, lastViewWasArchive: false,
    };
    if (existing) return { ...base, activeTabId: existing.id };
    const tab: EditorTab = {
      id: uuid(), noteId: location.note.id, notebookId: location.notebook.id, folderId: location.section.id,
      preview: !newTab, isDirty: false,
    };
    // A preview tab is replaced by the next note opened; a kept tab stays.
    const active = state.editorTabs.find((t) => t.id === state.activeTabId);
    let tabs = state.editorTabs;
    if (!newTab && active && active.preview && active.noteId !== HOME_TAB && active.noteId !== SETTINGS_TAB) {
      tabs = tabs.map((t) => (t.id === active.id ? tab : t));
    } else {
      tabs = [...tabs, tab];
    }
    return { ...base, editorTabs: tabs, activeTabId: tab.id };
  }

  function ensureFolderDir(state: LibraryState, notebook: Notebook, section?: Section): Partial<LibraryState> {
    const change: Partial<LibraryState> = {};
    if (!state.notebookDirs[notebook.id]) {
      const used = state.notebooks.filter((n) => n.id !== notebook.id).map((n) => state.notebookDirs[n.id]).filter(Boolean);
      change.notebookDirs = { ...state.notebookDirs, [notebook.id]: chooseFolderName(used, notebook.name, notebook.id, "Notebook") };
    }
    if (section && !state.folderDirs[section.id]) {
      const used = notebook.folders.filter((s) => s.id !== section.id).map((s) => state.folderDirs[s.id]).filter(Boolean);
      change.folderDirs = { ...state.folderDirs, [section.id]: chooseFolderName(used, section.name, section.id, "Section") };
    }
    return change;
  }

  return {
    ...defaultPreferences,
    theme: startupTheme(),
    ...initialLibrary(),
    trashItems: [],
    notebookDirs: {},
    folderDirs: {},
    recentNoteIds: [],
    collapsedFolders: [],
    folderSortConfigs: {},
    defaultSortConfig: { by: "none", dir: "asc" },
    lastViewWasArchive: false,
    noteContentsHydrated: false,
    saveStates: {},
    dataFolder: null,

    setPreference(key, value) {
      setState((s) => applyPreference(s, key, value));
    },

    async hydrate() {
      let folder: string;
      try {
        folder = await dataFolder();
      } catch {
        setState({ noteContentsHydrated: true });
        return;
      }
      setState({ dataFolder: folder });
      // Give every notebook and section its readable folder before anything is written.
      for (const notebook of get().notebooks) {
        setState((s) => ensureFolderDir(s, notebook));
        for (const section of notebook.folders) setState((s) => ensureFolderDir(s, notebook, section));
      }
      const state = get();
      const jobs: Array<Promise<void>> = [];
      for (const notebook of state.notebooks)
        for (const section of notebook.folders)
          for (const note of section.notes) {
            const relative = relativePathOf(state, notebook, section, note);
            jobs.push(invoke<string>("read_note", { path: `${folder}/${relative}` }).then(
              (text) => { setState((s) => ({ notebooks: mapNotes(s.notebooks, note.id, (n) => ({ ...n, content: text })) })); },
              (error) => {
                // A note whose text is held in memory but has no file yet (the built-in guide) gets one.
                if (isMissing(error) && note.content) void saveNoteFile(note.id);
              }));
          }
      await Promise.all(jobs);
      setState({ noteContentsHydrated: true });
    },

    createNotebook(name) {
      const created = now();
      const notebook: Notebook = {
        id: uuid(), name: name.trim() || "Untitled notebook", createdAt: created, updatedAt: created, folders: [],
        color: NOTEBOOK_COLORS[get().notebooks.length % NOTEBOOK_COLORS.length],
      };
      setState((s) => ({ notebooks: [...s.notebooks, notebook], ...ensureFolderDir(s, notebook), activeNotebookId: notebook.id, activeFolderId: null }));
      return notebook.id;
    },

    createSection(notebookId, name, parentId) {
      const section: Section = { id: uuid(), name: name.trim() || "Untitled section", notes: [] };
      if (parentId) section.parentFolderId = parentId;
      setState((s) => {
        const notebooks = s.notebooks.map((notebook) => {
          if (notebook.id !== notebookId) return notebook;
          const folders = [...notebook.folders];
          // Keep tree order: a sub-section goes after its parent's last descendant.
          let at = folders.length;
          if (parentId) {
            const parentIndex = folders.findIndex((f) => f.id === parentId);
            const tail = descendantsOf(notebook, parentId);
            at = tail.length ? folders.indexOf(tail[tail.length - 1]) + 1 : parentIndex + 1;
          }
          folders.splice(at, 0, section);
          return { ...notebook, folders, updatedAt: now() };
        });
        const notebook = notebooks.find((n) => n.id === notebookId);
        return { notebooks, ...(notebook ? ensureFolderDir(s, notebook, section) : {}), activeNotebookId: notebookId, activeFolderId: section.id };
      });
      return section.id;
    },

    createNote(notebookId, sectionId, title) {
      const created = now();
      const note: Note = {
        id: uuid(), title: title?.trim() || "Untitled", titleSource: title?.trim() ? "manual" : "auto",
        titleDirection: "ltr", createdAt: created, updatedAt: created, content: "",
      };
      const state = get();
      const found = findSection(state.notebooks, sectionId);
      if (!found || found.notebook.id !== notebookId) return "";
      note.fileName = chooseFileName(state, found.notebook, found.section, note);
      setState((s) => {
        const notebooks = mapSection(s.notebooks, sectionId, (section) => ({ ...section, notes: [...section.notes, note] }));
        const location = findNote(notebooks, note.id)!;
        return { notebooks, ...openTabFor({ ...s, notebooks }, location, true) };
      });
      void saveNoteFile(note.id).catch(() => undefined);
      return note.id;
    },

    async renameNotebook(id, name) {
      const trimmed = name.trim();
      const state = get();
      const notebook = state.notebooks.find((n) => n.id === id);
      if (!notebook || !trimmed || trimmed === notebook.name) return;
      setState((s) => ({ notebooks: s.notebooks.map((n) => (n.id === id ? { ...n, name: trimmed, updatedAt: now() } : n)) }));
      const oldDir = state.notebookDirs[id];
      const used = state.notebooks.filter((n) => n.id !== id).map((n) => state.notebookDirs[n.id]).filter(Boolean);
      const newDir = chooseFolderName(used, trimmed, id, "Notebook");
      if (!oldDir || oldDir.toLowerCase() === newDir.toLowerCase()) {
        setState((s) => ({ notebookDirs: { ...s.notebookDirs, [id]: newDir } }));
        return;
      }
      await moveFolder(oldDir, newDir, () => setState((s) => ({ notebookDirs: { ...s.notebookDirs, [id]: newDir } })));
    },

    async renameSection(id, name) {
      const trimmed = name.trim();
      const state = get();
      const found = findSection(state.notebooks, id);
      if (!found || !trimmed || trimmed === found.section.name) return;
      setState((s) => ({ notebooks: mapSection(s.notebooks, id, (sec) => ({ ...sec, name: trimmed })) }));
      const nbDir = state.notebookDirs[found.notebook.id] ?? `notebook-${found.notebook.id.slice(0, 8)}`;
      const oldDir = state.folderDirs[id];
      const used = found.notebook.folders.filter((s) => s.id !== id).map((s) => state.folderDirs[s.id]).filter(Boolean);
      const newDir = chooseFolderName(used, trimmed, id, "Section");
      if (!oldDir || oldDir.toLowerCase() === newDir.toLowerCase()) {
        setState((s) => ({ folderDirs: { ...s.folderDirs, [id]: newDir } }));
        return;
      }
      await moveFolder(`${nbDir}/${oldDir}`, `${nbDir}/${newDir}`, () => setState((s) => ({ folderDirs: { ...s.folderDirs, [id]: newDir } })));
    },

    async renameNote(id, title) {
      const state = get();
      const location = findNote(state.notebooks, id);
      if (!location) return;
      const trimmed = title.trim() || "Untitled";
      if (trimmed === location.note.title) return;
      const oldRelative = relativePathOf(state, location.notebook, location.section, location.note);
      const renamed = { ...location.note, title: trimmed, titleSource: "manual" as const, updatedAt: now() };
      renamed.fileName = chooseFileName(state, location.notebook, location.section, renamed);
      setState((s) => ({ notebooks: mapNotes(s.notebooks, id, () => renamed) }));
      await moveNoteFile(id, oldRelative).catch((error) => console.error(error));
    },

    async moveNote(noteId, toSectionId, beforeNoteId) {
      const state = get();
      const location = findNote(state.notebooks, noteId);
      const target = findSection(state.notebooks, toSectionId);
      if (!location || !target) return;
      const oldRelative = relativePathOf(state, location.notebook, location.section, location.note);
      const sameSection = location.section.id === toSectionId;
      const moved = sameSection ? location.note : { ...location.note, fileName: chooseFileName(state, target.notebook, target.section, location.note) };
      setState((s) => {
        let notebooks = mapSection(s.notebooks, location.section.id, (sec) => ({ ...sec, notes: sec.notes.filter((n) => n.id !== noteId) }));
        notebooks = mapSection(notebooks, toSectionId, (sec) => {
          const notes = [...sec.notes];
          const at = beforeNoteId ? notes.findIndex((n) => n.id === beforeNoteId) : -1;
          notes.splice(at < 0 ? notes.length : at, 0, moved);
          return { ...sec, notes };
        });
        const tabs = s.editorTabs.map((t) => (t.noteId === noteId ? { ...t, notebookId: target.notebook.id, folderId: toSectionId } : t));
        const active = s.activeNoteId === noteId ? { activeNotebookId: target.notebook.id, activeFolderId: toSectionId } : {};
        return { notebooks, editorTabs: tabs, ...ensureFolderDir(s, target.notebook, target.section), ...active };
      });
      if (!sameSection) await moveNoteFile(noteId, oldRelative).catch((error) => console.error(error));
    },

    async moveSection(sectionId, toNotebookId) {
      const state = get();
      const found = findSection(state.notebooks, sectionId);
      const target = state.notebooks.find((n) => n.id === toNotebookId);
      if (!found || !target || found.notebook.id === toNotebookId) return;
      const moving = [found.section, ...descendantsOf(found.notebook, sectionId)];
      const oldPaths = new Map<string, string>();
      for (const section of moving)
        for (const note of section.notes) oldPaths.set(note.id, relativePathOf(state, found.notebook, section, note));
      setState((s) => {
        const ids = new Set(moving.map((m) => m.id));
        const notebooks = s.notebooks.map((notebook) => {
          if (notebook.id === found.notebook.id) return { ...notebook, updatedAt: now(), folders: notebook.folders.filter((f) => !ids.has(f.id)) };
          if (notebook.id === toNotebookId) {
            const top = { ...found.section };
            delete top.parentFolderId;
            return { ...notebook, updatedAt: now(), folders: [...notebook.folders, top, ...moving.slice(1)] };
          }
          return notebook;
        });
        const tabs = s.editorTabs.map((t) => (ids.has(t.folderId) ? { ...t, notebookId: toNotebookId } : t));
        return { notebooks, editorTabs: tabs, ...ensureFolderDir(s, target), activeNotebookId: toNotebookId, activeFolderId: sectionId };
      });
      await Promise.all([...oldPaths].map(([noteId, old]) => moveNoteFile(noteId, old).catch((error) => console.error(error))));
    },

    async copyNote(noteId, toSectionId) {
      const state = get();
      const location = findNote(state.notebooks, noteId);
      if (!location) return null;
      const target = toSectionId ? findSection(state.notebooks, toSectionId) : location;
      if (!target) return null;
      const created = now();
      const copy: Note = { ...location.note, id: uuid(), title: `${location.note.title} (Copy)`, titleSource: "manual", createdAt: created, updatedAt: created };
      copy.fileName = chooseFileName(state, target.notebook, target.section, copy);
      setState((s) => ({ notebooks: mapSection(s.notebooks, target.section.id, (sec) => {
        const notes = [...sec.notes];
        const at = notes.findIndex((n) => n.id === noteId);
        notes.splice(at < 0 ? notes.length : at + 1, 0, copy);
        return { ...sec, notes };
      }) }));
      await saveNoteFile(copy.id).catch(() => undefined);
      return copy.id;
    },

    archiveNote(noteId) {
      setState((s) => {
        const location = findNote(s.notebooks, noteId);
        if (!location) return {};
        const item: TrashItem = {
          id: uuid(), type: "note", deletedAt: now(), originalIndex: location.section.notes.indexOf(location.note),
          originalNotebookId: location.notebook.id, originalNotebookName: location.notebook.name,
          originalFolderId: location.section.id, originalFolderName: location.section.name, note: location.note,
        };
        const notebooks = mapSection(s.notebooks, location.section.id, (sec) => ({ ...sec, notes: sec.notes.filter((n) => n.id !== noteId) }));
        return { notebooks, trashItems: [item, ...s.trashItems], ...withoutTabsOf(s, new Set([noteId])) };
      });
    },

    archiveSection(sectionId) {
      setState((s) => {
        const found = findSection(s.notebooks, sectionId);
        if (!found) return {};
        const subfolders = descendantsOf(found.notebook, sectionId);
        const ids = new Set([sectionId, ...subfolders.map((f) => f.id)]);
        const item: TrashItem = {
          id: uuid(), type: "folder", deletedAt: now(), originalIndex: found.notebook.folders.indexOf(found.section),
          originalNotebookId: found.notebook.id, originalNotebookName: found.notebook.name, folder: found.section,
          ...(subfolders.length ? { subfolders } : {}),
        };
        const noteIds = new Set([found.section, ...subfolders].flatMap((f) => f.notes.map((n) => n.id)));
        const notebooks = s.notebooks.map((n) => (n.id === found.notebook.id ? { ...n, updatedAt: now(), folders: n.folders.filter((f) => !ids.has(f.id)) } : n));
        return {
          notebooks, trashItems: [item, ...s.trashItems], ...withoutTabsOf(s, noteIds),
          activeFolderId: ids.has(s.activeFolderId ?? "") ? null : s.activeFolderId,
        };
      });
    },

    archiveNotebook(notebookId) {
      setState((s) => {
        const index = s.notebooks.findIndex((n) => n.id === notebookId);
        if (index < 0) return {};
        const notebook = s.notebooks[index];
        const item: TrashItem = { id: uuid(), type: "notebook", deletedAt: now(), originalIndex: index, notebook };
        const noteIds = new Set(notebook.folders.flatMap((f) => f.notes.map((n) => n.id)));
        return {
          notebooks: s.notebooks.filter((n) => n.id !== notebookId), trashItems: [item, ...s.trashItems], ...withoutTabsOf(s, noteIds),
          ...(s.activeNotebookId === notebookId ? { activeNotebookId: null, activeFolderId: null } : {}),
        };
      });
    },

    async restoreTrashItem(id) {
      const state = get();
      const item = state.trashItems.find((t) => t.id === id);
      if (!item) return;
      const rest = state.trashItems.filter((t) => t.id !== id);
      if (item.type === "notebook") {
        const notebooks = [...state.notebooks];
        notebooks.splice(Math.min(item.originalIndex, notebooks.length), 0, item.notebook);
        setState({ notebooks, trashItems: rest });
        return;
      }
      if (item.type === "folder") {
        const notebook = state.notebooks.find((n) => n.id === item.originalNotebookId);
        if (!notebook) {
          // Its notebook is gone too: bring the section back in a notebook of its own name.
          const created = now();
          const home: Notebook = { id: item.originalNotebookId, name: item.originalNotebookName, createdAt: created, updatedAt: created, folders: [] };
          setState((s) => ({ notebooks: [...s.notebooks, { ...home, folders: [{ ...item.folder, parentFolderId: undefined }, ...(item.subfolders ?? [])] }], trashItems: rest }));
          return;
        }
        const parentGone = item.folder.parentFolderId && !notebook.folders.some((f) => f.id === item.folder.parentFolderId);
        const top = parentGone ? { ...item.folder, parentFolderId: undefined } : item.folder;
        setState((s) => ({
          notebooks: s.notebooks.map((n) => (n.id === notebook.id ? { ...n, folders: [...n.folders, top, ...(item.subfolders ?? [])] } : n)),
          trashItems: rest,
        }));
        return;
      }
      const found = findSection(state.notebooks, item.originalFolderId);
      if (found) {
        setState((s) => ({
          notebooks: mapSection(s.notebooks, found.section.id, (sec) => {
            const notes = [...sec.notes];
            notes.splice(Math.min(item.originalIndex, notes.length), 0, item.note);
            return { ...sec, notes };
          }),
          trashItems: rest,
        }));
        return;
      }
      // The section is gone: the note goes to the first section there is, and its file follows.
      const fallback = state.notebooks.flatMap((n) => n.folders.map((f) => ({ notebook: n, section: f })))[0];
      if (!fallback) return;
      setState((s) => ({ notebooks: mapSection(s.notebooks, fallback.section.id, (sec) => ({ ...sec, notes: [...sec.notes, item.note] })), trashItems: rest }));
      await saveNoteFile(item.note.id).catch(() => undefined);
    },

    async deleteTrashItem(id) {
      const state = get();
      const item = state.trashItems.find((t) => t.id === id);
      if (!item) return;
      const paths = trashItemPaths(state, item);
      setState((s) => ({ trashItems: s.trashItems.filter((t) => t.id !== id) }));
      const inUse = pathsInUse(get(), "");
      await Promise.all(paths.filter((p) => !inUse.has(p.toLowerCase())).map(async (p) =>
        invoke("delete_note", { path: await absolute(p) }).catch((error) => console.error(error))));
    },

    async emptyTrash() {
      for (const item of get().trashItems) await get().deleteTrashItem(item.id);
    },

    setNoteContent(noteId, html) {
      const location = findNote(get().notebooks, noteId);
      if (!location || location.note.content === html) return;
      setState((s) => ({ notebooks: mapNotes(s.notebooks, noteId, (n) => ({ ...n, content: html, updatedAt: now() })) }));
      scheduleSave(noteId);
    },

    async saveNoteNow(noteId) {
      const timer = saveTimers.get(noteId);
      if (timer) {
        window.clearTimeout(timer);
        saveTimers.delete(noteId);
      }
      await saveNoteFile(noteId);
    },

    openNote(noteId, options) {
      setState((s) => {
        const location = findNote(s.notebooks, noteId);
        return location ? openTabFor(s, location, options?.newTab ?? false) : {};
      });
    },

    openSpecialTab(tabNoteId) {
      setState((s) => {
        const existing = s.editorTabs.find((t) => t.noteId === tabNoteId);
        if (existing) return { activeTabId: existing.id };
        const tab: EditorTab = { id: tabNoteId, noteId: tabNoteId, notebookId: "", folderId: "", preview: false, isDirty: false };
        return { editorTabs: [...s.editorTabs, tab], activeTabId: tab.id };
      });
    },

    activateTab(tabId) {
      setState((s) => {
        const tab = s.editorTabs.find((t) => t.id === tabId);
        if (!tab) return {};
        if (tab.noteId === HOME_TAB || tab.noteId === SETTINGS_TAB) return { activeTabId: tabId };
        return { activeTabId: tabId, activeNoteId: tab.noteId, activeNotebookId: tab.notebookId, activeFolderId: tab.folderId };
      });
    },

    closeTab(tabId) {
      if (tabId === HOME_TAB) return;
      setState((s) => {
        const index = s.editorTabs.findIndex((t) => t.id === tabId);
        if (index < 0) return {};
        const tabs = s.editorTabs.filter((t) => t.id !== tabId);
        if (s.activeTabId !== tabId) return { editorTabs: tabs };
        const next = tabs[Math.min(index, tabs.length - 1)] ?? tabs[0];
        const special = !next || next.noteId === HOME_TAB || next.noteId === SETTINGS_TAB;
        return {
          editorTabs: tabs, activeTabId: next?.id ?? null,
          ...(special ? {} : { activeNoteId: next.noteId, activeNotebookId: next.notebookId, activeFolderId: next.folderId }),
        };
      });
    },

    selectSection(notebookId, sectionId) {
      setState({ activeNotebookId: notebookId, activeFolderId: sectionId, lastViewWasArchive: false });
    },

    toggleCollapsed(key) {
      setState((s) => ({
        collapsedFolders: s.collapsedFolders.includes(key) ? s.collapsedFolders.filter((k) => k !== key) : [...s.collapsedFolders, key],
      }));
    },

    setSortConfig(sectionKey, config) {
      setState((s) => ({ folderSortConfigs: { ...s.folderSortConfigs, [sectionKey]: config } }));
    },

    showArchive(show) {
      setState({ lastViewWasArchive: show });
    },

    async notePath(noteId) {
      const state = get();
      const location = findNote(state.notebooks, noteId);
      return location ? absolute(relativePathOf(state, location.notebook, location.section, location.note)) : null;
    },
  };

  async function moveFolder(from: string, to: string, onMoved: () => void): Promise<void> {
    try {
      const answer = await invoke<Array<string | null>>("move_note_paths", { moves: [{ from, to }] });
      // A folder that does not exist yet has nothing to move: the new name simply takes over.
      if (Array.isArray(answer) && (answer[0] === null || isMissing(answer[0]))) onMoved();
      else console.error(answer);
    } catch (error) {
      console.error(error);
    }
  }

  function withoutTabsOf(s: LibraryState, noteIds: Set<string>): Partial<LibraryState> {
    const tabs = s.editorTabs.filter((t) => !noteIds.has(t.noteId));
    const activeGone = !tabs.some((t) => t.id === s.activeTabId);
    return {
      editorTabs: tabs,
      ...(activeGone ? { activeTabId: tabs[tabs.length - 1]?.id ?? null } : {}),
      ...(noteIds.has(s.activeNoteId ?? "") ? { activeNoteId: null } : {}),
    };
  }

  function trashItemPaths(s: LibraryState, item: TrashItem): string[] {
    const dirNb = (id: string) => s.notebookDirs[id] ?? `notebook-${id.slice(0, 8)}`;
    const dirSec = (id: string) => s.folderDirs[id] ?? `section-${id.slice(0, 8)}`;
    if (item.type === "note") return [noteRelativePath(dirNb(item.originalNotebookId), dirSec(item.originalFolderId), item.note)];
    if (item.type === "folder")
      return [item.folder, ...(item.subfolders ?? [])].flatMap((f) => f.notes.map((n) => noteRelativePath(dirNb(item.originalNotebookId), dirSec(f.id), n)));
    return item.notebook.folders.flatMap((f) => f.notes.map((n) => noteRelativePath(dirNb(item.notebook.id), dirSec(f.id), n)));
  }
}, {
  name: "vestimor-storage",
  version: 5,
  partialize: (state) => {
    const { noteContentsHydrated: _h, saveStates: _s, dataFolder: _d, ...kept } = state;
    void _h; void _s; void _d;
    // Note texts live in their files, not in the page's storage.
    return {
      ...kept,
      notebooks: kept.notebooks.map((nb) => ({ ...nb, folders: nb.folders.map((f) => ({ ...f, notes: f.notes.map((n) => ({ ...n, content: "" })) })) })),
    } as unknown as Store;
  },
  merge: (persisted, current) => ({ ...current, ...(persisted as Partial<Store>), gettingStartedNoteId: (persisted as Partial<Store> | undefined)?.gettingStartedNoteId ?? current.gettingStartedNoteId }),
}));

// Edits are written 600 ms after the last keystroke, and at once when the page is hidden.
const saveTimers = new Map<string, number>();
function scheduleSave(noteId: string): void {
  const timer = saveTimers.get(noteId);
  if (timer) window.clearTimeout(timer);
  saveTimers.set(noteId, window.setTimeout(() => {
    saveTimers.delete(noteId);
    void useLibrary.getState().saveNoteNow(noteId).catch(() => undefined);
  }, 600));
  const slow = slowTimers.get(noteId);
  if (slow) window.clearTimeout(slow);
}

export function flushPendingSaves(): void {
  for (const noteId of [...saveTimers.keys()]) void useLibrary.getState().saveNoteNow(noteId).catch(() => undefined);
}
