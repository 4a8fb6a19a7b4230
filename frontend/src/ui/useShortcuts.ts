import { useEffect } from "react";
import { DEFAULT_SHORTCUTS, eventKeys, sameKeys } from "./shortcuts";
import { useBindings } from "./state/shortcutBindings";
import { useLibrary, library } from "./state/store";
import { useView } from "./state/view";
import { newNote, openSettings } from "./actions";
import { closeWindow } from "./frame/windowControls";
import { enterFocusMode, leaveFocusMode } from "./editor/focusMode";
import { toast, useOverlays } from "./common/overlays";
import { currentT } from "./common/i18n";
import { HOME_TAB, SETTINGS_TAB } from "./state/types";

function activeNoteTab(): string | null {
  const s = useLibrary.getState();
  const tab = s.editorTabs.find((t) => t.id === s.activeTabId);
  return tab && tab.noteId !== HOME_TAB && tab.noteId !== SETTINGS_TAB ? tab.noteId : null;
}

const run: Record<string, () => void> = {
  newNote: () => { useView.getState().setView("library"); void newNote(); },
  find: () => { if (activeNoteTab()) useView.getState().setFindOpen(true); },
  closeTab: () => { const s = useLibrary.getState(); if (s.activeTabId) library.closeTab(s.activeTabId); },
  saveVersion: () => {
    const id = activeNoteTab();
    if (id) void library.saveVersion(id).then((made) => { if (made) toast(currentT()("versionSaved")); });
  },
  settings: openSettings,
  zoomIn: () => library.setPreference("appScale", useLibrary.getState().appScale + 5),
  zoomOut: () => library.setPreference("appScale", useLibrary.getState().appScale - 5),
  zoomReset: () => library.setPreference("appScale", 100),
  focusMode: () => void (useView.getState().focusMode ? leaveFocusMode() : enterFocusMode()),
  quit: () => void closeWindow(),
};

// Escape closes the innermost layer: menu, dialog, version history, find bar, then focus mode.
function closeInnermostLayer(): void {
  const overlays = useOverlays.getState();
  const view = useView.getState();
  if (overlays.menu) overlays.closeMenu();
  else if (overlays.prompt) overlays.closePrompt(null);
  else if (view.historyNoteId) view.setHistoryNote(null);
  else if (view.findOpen) view.setFindOpen(false);
  else if (view.focusMode) void leaveFocusMode();
}

export function findShortcut(keys: string[]): string | null {
  const bindings = useBindings.getState();
  for (const def of DEFAULT_SHORTCUTS) {
    const bound = bindings.keysOf(def.id);
    if (bound && sameKeys(bound, keys)) return def.id;
  }
  return null;
}

// One listener in the capture phase, so shortcuts work from the first screen and inside the editor.
export function useShortcutHandler(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.target as HTMLElement)?.closest?.("[data-recording-shortcut]")) return;
      if (event.key === "Escape") {
        closeInnermostLayer();
        return;
      }
      const id = findShortcut(eventKeys(event));
      if (!id) return;
      event.preventDefault();
      event.stopPropagation();
      run[id]?.();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
