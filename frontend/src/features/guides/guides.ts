// Guides: the links "pemro://guide/<id>" in the Getting Started note start one. A guide is a few
// steps, each pointing at one control of the window with a short text beside it; the OneNote import
// guide is a page of advice shown before a OneNote file is chosen. A guide shown once in a session
// is marked in session storage, so that one shown on its own does not come back until the next start.
import { create } from "zustand";
import type { StringKey } from "../../strings";
import { LOCAL_KEYS, clearLocal, readLocal, writeLocal } from "../../store/localKeys";

interface GuideStep {
  /** The control the step points at. */
  target: string;
  title: StringKey;
  body: StringKey;
}

const STEPS = {
  notebooks: { target: ".nav .tree", title: "guideSectionsTitle", body: "guideSectionsBody" },
  "new-note": { target: '.explorer [data-action="new-note"]', title: "guideNewNoteTitle", body: "guideNewNoteBody" },
  search: { target: '.nav [data-action="open-search"]', title: "guideSearchTitle", body: "guideSearchBody" },
  "quick-notes": { target: '.nav [data-nav="quick"]', title: "guideQuickNotesTitle", body: "guideQuickNotesBody" },
  import: { target: '.explorer [data-action="import-menu"]', title: "guideImportTitle", body: "guideImportBody" },
} satisfies Record<string, GuideStep>;

/** The guides a link can start, by id: their steps in order. */
export const GUIDES: Record<string, GuideStep[]> = {
  tour: [STEPS.notebooks, STEPS["new-note"], STEPS.search, STEPS["quick-notes"], STEPS.import],
  notebooks: [STEPS.notebooks],
  "new-note": [STEPS["new-note"]],
  search: [STEPS.search],
  "quick-notes": [STEPS["quick-notes"]],
  import: [STEPS.import],
};

/** The guide shown before a OneNote file is chosen. */
export const ONENOTE_IMPORT_GUIDE = "onenote-import";

const SHOWN_KEY = "pemro.guideShownThisSession.";

function session(): Storage | null {
  try {
    return typeof globalThis.sessionStorage === "undefined" ? null : globalThis.sessionStorage;
  } catch {
    return null;
  }
}

export function shownThisSession(id: string): boolean {
  try {
    return session()?.getItem(SHOWN_KEY + id) === "1";
  } catch {
    return false;
  }
}

function markShown(id: string): void {
  try {
    session()?.setItem(SHOWN_KEY + id, "1");
  } catch {
    // A guide that cannot be marked may simply show again.
  }
}

/** The steps whose controls are on the screen now; the others are passed over. */
export function presentSteps(steps: GuideStep[], present: (selector: string) => boolean): GuideStep[] {
  return steps.filter((step) => present(step.target));
}

interface GuideState {
  /** The steps of the guide on the screen and the one shown. */
  running: { id: string; steps: GuideStep[]; index: number } | null;
  /** The OneNote import guide: open, and what "Choose a file" goes on to (none: it only informs). */
  onenote: { proceed: (() => void) | null } | null;
  start(id: string, steps: GuideStep[]): void;
  next(): void;
  stop(): void;
  closeOnenote(): void;
}

export const useGuides = create<GuideState>()((set, get) => ({
  running: null,
  onenote: null,
  start: (id, steps) => {
    markShown(id);
    set({ running: { id, steps, index: 0 } });
  },
  next: () => {
    const running = get().running;
    if (!running) return;
    set({ running: running.index + 1 < running.steps.length ? { ...running, index: running.index + 1 } : null });
  },
  stop: () => set({ running: null }),
  closeOnenote: () => set({ onenote: null }),
}));

/**
 * Before a OneNote file is chosen: shows the OneNote import guide and answers true (the guide's
 * button goes on with `proceed`), unless the user turned it off or it was shown in this session.
 */
export function onenoteGuideFirst(proceed: () => void): boolean {
  if (readLocal(LOCAL_KEYS.onenoteImportGuideDismissed) || shownThisSession(ONENOTE_IMPORT_GUIDE)) return false;
  markShown(ONENOTE_IMPORT_GUIDE);
  useGuides.setState({ onenote: { proceed } });
  return true;
}

/** The user asked to see the OneNote import guide: it shows again, now and before later imports. */
export function showOnenoteGuideAgain(proceed: (() => void) | null): void {
  clearLocal(LOCAL_KEYS.onenoteImportGuideDismissed);
  markShown(ONENOTE_IMPORT_GUIDE);
  useGuides.setState({ onenote: { proceed } });
}

/** The guide's "Don't show this again". */
export function dismissOnenoteGuide(): void {
  writeLocal(LOCAL_KEYS.onenoteImportGuideDismissed, true);
}
