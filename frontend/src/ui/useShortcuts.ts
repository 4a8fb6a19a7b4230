import { useEffect } from "react";
import { SHORTCUTS } from "../library/shortcutCatalogue";
import { keysOfPress, matchesShortcut } from "../library/shortcutMatching";
import { activeProfile } from "../library/shortcutProfiles";
import { useView } from "./state/view";
import { leaveFocusMode } from "./editor/focusMode";
import { useOverlays } from "../shared/overlays";
import { ACTIONS, runShortcut } from "./shortcutActions";
import { useReminderView } from "../features/reminders/reminders";

/** A modal dialog or panel owns the keyboard while it is open. */
function modalOpen(): boolean {
  return document.querySelector('[role="dialog"][aria-modal="true"]') !== null;
}

// Escape closes the innermost layer: menu, dialog, a reminder's alert, search, version history,
// find bar, the quick-notes or calendar panel, then focus mode. A modal this list does not know
// closes itself; nothing behind it closes first.
function closeInnermostLayer(): boolean {
  const overlays = useOverlays.getState();
  const view = useView.getState();
  const alerts = useReminderView.getState();
  if (overlays.menu) overlays.closeMenu();
  else if (overlays.prompt) overlays.closePrompt(null);
  // The alert goes out of the way; the reminder itself stays as it is, in the reminders list.
  else if (alerts.alertIds.length || alerts.timeUp) useReminderView.setState({ alertIds: [], timeUp: null });
  else if (view.searchOpen) view.setSearchOpen(false);
  else if (view.dialog) view.setDialog(null);
  else if (view.historyNoteId) view.setHistoryNote(null);
  else if (modalOpen()) return false;
  else if (view.findOpen) view.setFindOpen(false);
  else if (view.view !== "library") view.setView("library");
  else if (view.focusMode) void leaveFocusMode();
  else return false;
  return true;
}

/** Every wired shortcut the key press matches, in catalogue order. */
function shortcutsFor(event: KeyboardEvent): string[] {
  const keys = keysOfPress(event);
  if (!keys.length) return [];
  const profile = activeProfile();
  const quick = useView.getState().view === "quick";
  return SHORTCUTS.filter(
    (s) => ACTIONS[s.id] && matchesShortcut(s.id, keys, profile, { quickNotesLibraryShown: quick }),
  ).map((s) => s.id);
}

// One listener in the capture phase, so shortcuts work from the first screen and inside the editor.
export function useShortcutHandler(): void {
  useEffect(() => {
    // Tab right after Escape moves the focus on, as everywhere else, instead of indenting.
    let escaped = false;
    const onKey = (event: KeyboardEvent) => {
      if ((event.target as HTMLElement)?.closest?.("[data-recording-shortcut]")) return;
      if (event.key === "Escape") {
        escaped = true;
        if (closeInnermostLayer()) event.preventDefault();
        return;
      }
      if (event.key === "Tab" && escaped) return;
      if (event.key !== "Shift") escaped = false;
      // While a modal is open, only its own keys work: nothing acts on the page behind it.
      if (modalOpen()) return;
      // Keys shared by two actions go to the first that applies where they were pressed.
      if (shortcutsFor(event).some((id) => runShortcut(id))) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
