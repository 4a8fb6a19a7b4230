// The interface's side of the library: it reads the main store and changes it through the data
// layer's operations; tabs, selection and views are the interface's own changes of that store.
import { create } from "zustand";
import { useStore, type MainStore } from "../../store";
import * as ops from "../../library";
import { createNoteVersion, deleteNoteVersion, listVersions, restoreNoteVersion } from "../../library/versions";
import { startDataLayer, startLibraryWriters } from "../../library/startup";
import { flushMainStore, mainStoreLoad } from "../../store/mainStore";
import { libraryContext } from "../../library/context";
import { findNote, findSection, sectionWithDescendants, type NoteLocation } from "../../library/tree";
import { applyPreference, type UiPreferences } from "./prefs";
import { HOME_TAB, SETTINGS_TAB } from "./tabs";
import type { EditorTab, SortConfig } from "../../store/types";
import type { CaretTarget } from "../../blockeditor/types";
import { requestCaret } from "../editor/openEditors";

const isSpecialTab = (tab: EditorTab) => tab.noteId === HOME_TAB || tab.noteId === SETTINGS_TAB;

// How the last save of each note went, for the editor's status line.
type SaveState = { kind: "saved" } | { kind: "saving"; since: number } | { kind: "failed" };
export const useSaveStates = create<Record<string, SaveState>>()(() => ({}));

// The notes folder, once known; shown in settings.
export const useDataFolder = create<{ path: string | null }>()(() => ({ path: null }));

const get = (): MainStore => useStore.getState();
const update = (partial: Parameters<MainStore["update"]>[0]) => get().update(partial);
const tabId = () => `tab-${crypto.randomUUID()}`;

function openTabFor(s: MainStore, location: NoteLocation, newTab: boolean): Partial<MainStore> {
  const existing = s.editorTabs.find((t) => t.noteId === location.note.id);
  const recent = [location.note.id, ...s.recentNoteIds.filter((id) => id !== location.note.id)].slice(0, 50);
  const base: Partial<MainStore> = {
    activeNotebookId: location.notebook.id,
    activeFolderId: location.section.id,
    activeNoteId: location.note.id,
    recentNoteIds: recent,
    recentNoteOpenedAt: { ...pick(s.recentNoteOpenedAt, recent), [location.note.id]: Date.now() },
    lastViewWasArchive: false,
  };
  if (existing) return { ...base, activeTabId: existing.id };
  const tab: EditorTab = {
    id: tabId(),
    noteId: location.note.id,
    notebookId: location.notebook.id,
    folderId: location.section.id,
    preview: !newTab,
    isDirty: false,
  };
  // A preview tab is replaced by the next note opened; a kept tab stays.
  const active = s.editorTabs.find((t) => t.id === s.activeTabId);
  const tabs =
    !newTab && active && active.preview && !isSpecialTab(active)
      ? s.editorTabs.map((t) => (t.id === active.id ? tab : t))
      : [...s.editorTabs, tab];
  return { ...base, editorTabs: tabs, activeTabId: tab.id };
}

function pick(times: Record<string, number>, ids: string[]): Record<string, number> {
  return Object.fromEntries(ids.filter((id) => id in times).map((id) => [id, times[id]]));
}

let started = false;
// Note saves started and not yet settled, which the window's close waits for.
const savesUnderway = new Set<Promise<unknown>>();

export const libraryActions = {
  // Reads the notes folder and starts the writers of library.json and settings.json.
  async start(): Promise<void> {
    if (started) return;
    started = true;
    const firstStart = !mainStoreLoad.hadEntry;
    startLibraryWriters();
    void libraryContext()
      .dataFolder()
      .then((folder) => useDataFolder.setState({ path: folder?.path ?? null }));
    await startDataLayer();
    // A first start opens the guide note.
    const guide = get().gettingStartedNoteId;
    if (firstStart && guide && findNote(get().notebooks, guide)) libraryActions.openNote(guide, { newTab: true });
  },

  setPreference<K extends keyof UiPreferences>(key: K, value: UiPreferences[K]): void {
    const themeBefore = get().theme;
    const next = applyPreference(key, value);
    if (next) update(next);
    // Only a switch the user makes recolours notes, never the theme read at start.
    if (key === "theme" && get().theme !== themeBefore && get().autoRecolorOnThemeSwitch) {
      const theme = get().theme;
      void import("../editor/libraryRecolour")
        .then((m) => m.recolourLibraryForTheme(theme, libraryActions.setNoteContent))
        .catch((error) => console.error("Recolouring the notes for the theme failed:", error));
    }
  },

  createNotebook(name: string): string {
    const notebook = ops.createNotebook(name.trim(), {
      color: NOTEBOOK_COLORS[get().notebooks.length % NOTEBOOK_COLORS.length],
    });
    update({ activeNotebookId: notebook.id, activeFolderId: null, lastViewWasArchive: false });
    return notebook.id;
  },

  createSection(notebookId: string, name: string, parentId?: string): string | null {
    const section = ops.createSection(notebookId, name.trim(), parentId);
    if (section) update({ activeNotebookId: notebookId, activeFolderId: section.id, lastViewWasArchive: false });
    return section?.id ?? null;
  },

  async createNote(notebookId: string, sectionId: string): Promise<string | null> {
    const note = await ops.createNote(notebookId, sectionId);
    if (note) libraryActions.openNote(note.id, { newTab: true });
    return note?.id ?? null;
  },

  renameNotebook: (id: string, name: string) => ops.renameNotebook(id, name.trim()),
  renameSection: (id: string, name: string) => ops.renameSection(id, name.trim()),
  renameNote: (id: string, title: string) => ops.renameNote(id, title),

  async moveNote(noteId: string, toSectionId: string): Promise<void> {
    await ops.moveNote(noteId, toSectionId);
    const found = findNote(get().notebooks, noteId);
    if (!found) return;
    update((s) => ({
      editorTabs: s.editorTabs.map((t) =>
        t.noteId === noteId ? { ...t, notebookId: found.notebook.id, folderId: found.section.id } : t,
      ),
      ...(s.activeNoteId === noteId ? { activeNotebookId: found.notebook.id, activeFolderId: found.section.id } : {}),
    }));
  },

  // A section moves to another notebook the way one restored there does: its notes' files follow
  // under the same names. Its open tabs stay open.
  async moveSection(sectionId: string, toNotebookId: string): Promise<void> {
    const before = get();
    const found = findSection(before.notebooks, sectionId);
    if (!found || found.notebook.id === toNotebookId || found.section.parentFolderId || found.section.notebookRoot)
      return;
    const ids = new Set(sectionWithDescendants(found.notebook, sectionId).map((section) => section.id));
    const tabs = before.editorTabs;
    const activeTabId = before.activeTabId;
    ops.trashSection(sectionId);
    const entry = get().trashItems.find((e) => e.type === "folder" && e.folder.id === sectionId);
    if (!entry) return;
    await ops.restoreFromTrash(entry.id, { notebookId: toNotebookId });
    update({
      editorTabs: tabs.map((t) => (ids.has(t.folderId) ? { ...t, notebookId: toNotebookId } : t)),
      activeTabId,
      activeNotebookId: toNotebookId,
      activeFolderId: sectionId,
    });
  },

  copyNote: (noteId: string, toSectionId?: string) => ops.copyNote(noteId, toSectionId),
  copySection: (sectionId: string) => ops.copySection(sectionId),
  copyNotebook: (notebookId: string) => ops.copyNotebook(notebookId),
  archiveNote: (noteId: string) => ops.trashNote(noteId),
  archiveSection: (sectionId: string) => ops.trashSection(sectionId),
  archiveNotebook: (notebookId: string) => ops.trashNotebook(notebookId),
  restoreTrashItem: (id: string) => ops.restoreFromTrash(id),
  deleteTrashItem: (id: string) => ops.deleteFromTrash([id]),
  emptyTrash: () => ops.emptyTrash(),

  /** `keys`: the page's count of keys taken when the text was read from the note's editor. */
  setNoteContent(noteId: string, html: string, keys?: number): void {
    const found = findNote(get().notebooks, noteId);
    if (!found || found.note.content === html) return;
    useSaveStates.setState({ [noteId]: { kind: "saving", since: Date.now() } });
    // A later edit may have started another save meanwhile; only the latest text counts.
    const latest = () => findNote(get().notebooks, noteId)?.note.content === html;
    // Nothing of the note's left to write: its file holds its text (its own, or one the note took
    // from the file when another program changed it).
    const settled = () => !libraryContext().queue.pendingKeys().includes(`note:${noteId}`);
    const saving = ops.updateNoteContent(noteId, html, undefined, keys).then(
      (outcome) => {
        if (outcome === "saved" && (latest() || settled())) useSaveStates.setState({ [noteId]: { kind: "saved" } });
        else if (outcome === "failed" && latest()) useSaveStates.setState({ [noteId]: { kind: "failed" } });
      },
      () => useSaveStates.setState({ [noteId]: { kind: "failed" } }),
    );
    savesUnderway.add(saving);
    void saving.finally(() => savesUnderway.delete(saving));
  },

  /** Resolves once every note save started so far has been written or has failed. */
  async settleNoteSaves(): Promise<void> {
    while (savesUnderway.size) await Promise.all([...savesUnderway]);
  },

  saveVersion: (noteId: string) => createNoteVersion(noteId),
  listVersions: (noteId: string) => listVersions(noteId),
  restoreVersion: (noteId: string, path: string) => restoreNoteVersion(noteId, path),
  deleteVersion: (noteId: string, path: string) => deleteNoteVersion(noteId, path),

  /** Opens the note in a tab; with `at`, its caret goes to that block or line, scrolled into view. */
  openNote(noteId: string, options?: { newTab?: boolean; at?: CaretTarget }): void {
    update((s) => {
      const location = findNote(s.notebooks, noteId);
      return location ? openTabFor(s as MainStore, location, options?.newTab ?? false) : {};
    });
    if (options?.at && findNote(get().notebooks, noteId)) requestCaret(noteId, options.at);
  },

  openSpecialTab(tabNoteId: string): void {
    update((s) => {
      const existing = s.editorTabs.find((t) => t.noteId === tabNoteId);
      if (existing) return { activeTabId: existing.id };
      const tab: EditorTab = {
        id: tabId(),
        noteId: tabNoteId,
        notebookId: "",
        folderId: "",
        preview: false,
        isDirty: false,
      };
      return { editorTabs: [...s.editorTabs, tab], activeTabId: tab.id };
    });
  },

  activateTab(id: string): void {
    update((s) => {
      const tab = s.editorTabs.find((t) => t.id === id);
      if (!tab) return {};
      if (isSpecialTab(tab)) return { activeTabId: id };
      return {
        activeTabId: id,
        activeNoteId: tab.noteId,
        activeNotebookId: tab.notebookId,
        activeFolderId: tab.folderId,
      };
    });
  },

  // Closing a note's last tab discards it when it is empty (nothing written, nothing to keep), or
  // when the user chose to discard it while closing.
  closeTab(id: string, options?: { discard?: boolean }): Promise<void> {
    const s = get();
    const index = s.editorTabs.findIndex((t) => t.id === id);
    const closing = s.editorTabs[index];
    if (!closing || closing.noteId === HOME_TAB) return Promise.resolve();
    const tabs = s.editorTabs.filter((t) => t.id !== id);
    const closedTabsHistory = [...s.closedTabsHistory, closing].slice(-20);
    if (s.activeTabId !== id) update({ editorTabs: tabs, closedTabsHistory });
    else {
      const next = tabs[Math.min(index, tabs.length - 1)];
      update({
        editorTabs: tabs,
        closedTabsHistory,
        activeTabId: next?.id ?? null,
        ...(next && !isSpecialTab(next)
          ? { activeNoteId: next.noteId, activeNotebookId: next.notebookId, activeFolderId: next.folderId }
          : {}),
      });
    }
    // The note's last tab: its undo history goes with it, so reopening starts afresh.
    if (tabs.some((t) => t.noteId === closing.noteId)) return Promise.resolve();
    void ops.forgetEditorSession(closing.noteId);
    const note = findNote(get().notebooks, closing.noteId)?.note;
    return note && (options?.discard || ops.isEmptyNote(note)) ? ops.discardNote(note.id) : Promise.resolve();
  },

  /** Whether closing this tab closes the last one of its note, which may then be discarded. */
  closesLastTabOfNote(id: string): boolean {
    const tabs = get().editorTabs;
    const tab = tabs.find((t) => t.id === id);
    if (!tab || !findNote(get().notebooks, tab.noteId)) return false;
    return !tabs.some((t) => t.id !== id && t.noteId === tab.noteId);
  },

  selectSection(notebookId: string, sectionId: string | null): void {
    update({ activeNotebookId: notebookId, activeFolderId: sectionId, lastViewWasArchive: false });
  },

  toggleCollapsed(key: string): void {
    update((s) => {
      const collapsed = new Set(s.collapsedFolders);
      if (collapsed.has(key)) collapsed.delete(key);
      else collapsed.add(key);
      return { collapsedFolders: collapsed };
    });
  },

  // A change of order keeps the section's grouping, and a change of grouping its order.
  setSortConfig(sectionKey: string, config: Partial<SortConfig>): void {
    update((s) => ({
      folderSortConfigs: {
        ...s.folderSortConfigs,
        [sectionKey]: { ...s.defaultSortConfig, ...s.folderSortConfigs[sectionKey], ...config },
      },
    }));
  },

  showArchive(show: boolean): void {
    update({ lastViewWasArchive: show });
  },
};

export const NOTEBOOK_COLORS = ["#d0883c", "#6f9f6a", "#5c8fc9", "#a07cc5", "#c9606f", "#4fa6a0", "#b59a46"];

export function flushPendingSaves(): void {
  flushMainStore();
}
