// Which list the quick-notes panel shows: every quick note, the drafts not finished yet, or the
// archived ones.
import { create } from "zustand";

export type QuickNotesTab = "all" | "drafts" | "archived";

export const useQuickNotesTab = create<{ tab: QuickNotesTab; setTab(tab: QuickNotesTab): void }>()((set) => ({
  tab: "all",
  setTab: (tab) => set({ tab }),
}));
