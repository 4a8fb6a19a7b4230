// Which panel fills the space beside the navigation column, and the transient editor layers.
import { create } from "zustand";

export type MainView = "library" | "quick" | "calendar";

interface ViewState {
  view: MainView;
  findOpen: boolean;
  // Words the find bar starts with when it opens (a note opened from the search of all notes).
  findSeed: string | null;
  searchOpen: boolean;
  focusMode: boolean;
  splitNoteId: string | null;
  historyNoteId: string | null;
  // A note just made: its title takes the focus once its editor shows.
  titleFocusNoteId: string | null;
  dialog: { kind: "about" } | { kind: "whatsNew"; version: string } | null;
  setDialog(dialog: ViewState["dialog"]): void;
  setView(view: MainView): void;
  setFindOpen(open: boolean): void;
  setSearchOpen(open: boolean): void;
  openFindWith(words: string): void;
  setFocusMode(on: boolean): void;
  setSplitNote(id: string | null): void;
  setHistoryNote(id: string | null): void;
  focusTitleOf(id: string | null): void;
}

export const useView = create<ViewState>()((set) => ({
  view: "library",
  findOpen: false,
  findSeed: null,
  searchOpen: false,
  focusMode: false,
  splitNoteId: null,
  historyNoteId: null,
  titleFocusNoteId: null,
  dialog: null,
  setDialog: (dialog) => set({ dialog }),
  setView: (view) => set({ view }),
  setFindOpen: (findOpen) => set(findOpen ? { findOpen } : { findOpen, findSeed: null }),
  setSearchOpen: (searchOpen) => set({ searchOpen }),
  openFindWith: (words) => set({ findOpen: true, findSeed: words }),
  setFocusMode: (focusMode) => set({ focusMode }),
  setSplitNote: (splitNoteId) => set({ splitNoteId }),
  setHistoryNote: (historyNoteId) => set({ historyNoteId }),
  focusTitleOf: (titleFocusNoteId) => set({ titleFocusNoteId }),
}));
