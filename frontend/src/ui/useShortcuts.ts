import { useEffect } from "react";
import { keysOfPress, matchesShortcut, SHORTCUTS, activeProfile } from "../library/shortcuts";
import { findNote, library, useLibrary } from "./state/store";
import { useView } from "./state/view";
import { newNote, newNotebook, newSection, openSettings, renameNote } from "./actions";
import { enterFocusMode, leaveFocusMode } from "./editor/focusMode";
import { toast, useOverlays } from "./common/overlays";
import { currentT } from "./common/i18n";
import { HOME_TAB, SETTINGS_TAB } from "./state/types";
import { steppedScale, zoomAreaOf } from "./look/zoomAreas";

function activeNoteTab(): string | null {
  const s = useLibrary.getState();
  const tab = s.editorTabs.find((t) => t.id === s.activeTabId);
  return tab && tab.noteId !== HOME_TAB && tab.noteId !== SETTINGS_TAB ? tab.noteId : null;
}

function cycleTab(step: number): void {
  const s = useLibrary.getState();
  const index = s.editorTabs.findIndex((t) => t.id === s.activeTabId);
  const next = s.editorTabs[(index + step + s.editorTabs.length) % s.editorTabs.length];
  if (next) library.activateTab(next.id);
}

// The zoom keys change the whole window, or in the "editor" zoom mode the area under the pointer.
function zoom(step: number | "reset"): void {
  const s = useLibrary.getState();
  if (s.interfaceZoomMode === "editor") {
    const hovered = Array.from(document.querySelectorAll(":hover")).at(-1) ?? null;
    library.setPreference("interfaceScale", steppedScale(s.interfaceScale, zoomAreaOf(hovered) ?? "editor", step));
  } else {
    library.setPreference("appScale", step === "reset" ? 100 : s.appScale + step);
  }
}

function toggle(key: "showStatusBar" | "showBreadcrumb" | "showLineNumbers" | "spellcheckEnabled"): void {
  library.setPreference(key, !useLibrary.getState()[key]);
}

// What each shortcut of the catalogue does here; shortcuts of features not built do nothing.
const run: Record<string, () => void> = {
  "new-note": () => { useView.getState().setView("library"); void newNote(); },
  "new-notebook": () => void newNotebook(),
  "new-section": () => { const id = useLibrary.getState().activeNotebookId; if (id) void newSection(id); },
  replace: () => { if (activeNoteTab()) useView.getState().setFindOpen(true); },
  closetab: () => { const s = useLibrary.getState(); if (s.activeTabId) library.closeTab(s.activeTabId); },
  nexttab: () => cycleTab(1),
  lefttab: () => cycleTab(-1),
  righttab: () => cycleTab(1),
  reopen: () => {
    const s = useLibrary.getState();
    const last = s.closedTabsHistory.at(-1);
    if (last && findNote(s.notebooks, last.noteId)) {
      useLibrary.getState().update({ closedTabsHistory: s.closedTabsHistory.slice(0, -1) });
      library.openNote(last.noteId, { newTab: true });
    }
  },
  save: () => {
    const id = activeNoteTab();
    if (id) void library.saveVersion(id).then((made) => { if (made) toast(currentT()("versionSaved")); });
  },
  "version-history": () => { const id = activeNoteTab(); if (id) useView.getState().setHistoryNote(id); },
  // F2 renames the note focused in the list, else the open one.
  rename: () => {
    const focused = (document.activeElement as HTMLElement | null)?.closest<HTMLElement>(".note-row[data-note-id]")?.dataset.noteId;
    const id = focused ?? activeNoteTab();
    if (id) void renameNote(id);
  },
  "open-settings": openSettings,
  "open-home": () => { useView.getState().setView("library"); library.activateTab(useLibrary.getState().editorTabs[0]?.id ?? ""); },
  "open-quick-notes": () => useView.getState().setView("quick"),
  "open-calendar": () => useView.getState().setView("calendar"),
  "zoom-in": () => zoom(5),
  "zoom-out": () => zoom(-5),
  "zoom-reset": () => zoom("reset"),
  "focus-mode": () => void (useView.getState().focusMode ? leaveFocusMode() : enterFocusMode()),
  "toggle-theme": () => library.setPreference("theme", useLibrary.getState().theme === "dark" ? "light" : "dark"),
  "toggle-sidebar": () => useLibrary.getState().update({ isSidebarOpen: !useLibrary.getState().isSidebarOpen }),
  "toggle-status-bar": () => toggle("showStatusBar"),
  "toggle-breadcrumb": () => toggle("showBreadcrumb"),
  "toggle-spellcheck": () => toggle("spellcheckEnabled"),
};

// Escape closes the innermost layer: menu, dialog, version history, find bar, then focus mode.
function closeInnermostLayer(): boolean {
  const overlays = useOverlays.getState();
  const view = useView.getState();
  if (overlays.menu) overlays.closeMenu();
  else if (overlays.prompt) overlays.closePrompt(null);
  else if (view.dialog) view.setDialog(null);
  else if (view.historyNoteId) view.setHistoryNote(null);
  else if (view.findOpen) view.setFindOpen(false);
  else if (view.focusMode) void leaveFocusMode();
  else return false;
  return true;
}

export function shortcutFor(event: KeyboardEvent): string | null {
  const keys = keysOfPress(event);
  if (!keys.length) return null;
  const profile = activeProfile();
  const quick = useView.getState().view === "quick";
  for (const shortcut of SHORTCUTS) {
    if (run[shortcut.id] && matchesShortcut(shortcut.id, keys, profile, { quickNotesLibraryShown: quick })) return shortcut.id;
  }
  return null;
}

// One listener in the capture phase, so shortcuts work from the first screen and inside the editor.
export function useShortcutHandler(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.target as HTMLElement)?.closest?.("[data-recording-shortcut]")) return;
      if (event.key === "Escape") {
        if (closeInnermostLayer()) event.preventDefault();
        return;
      }
      // While a dialog is open, its own keys come first.
      if (useOverlays.getState().prompt) return;
      const id = shortcutFor(event);
      if (!id) return;
      event.preventDefault();
      event.stopPropagation();
      run[id]();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
