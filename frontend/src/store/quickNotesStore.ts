// The quick notes and their window's preferences, persisted as "pemro-quick-notes-v1". Quick-note
// texts are their files; the entry keeps each text empty.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { isPlainObject } from "./localStore";
import { boolOr, clamp, isFiniteNumber, oneOf } from "./normalisers";
import { memoPartialize, writeThroughStorage } from "./jsonStorage";
import type { QuickNote } from "./types";

export const QUICK_NOTES_KEY = "pemro-quick-notes-v1";
const QUICK_NOTES_VERSION = 1;

export interface QuickNotesAppearance {
  placement: "footer" | "floating";
  calendarPlacement: "footer" | "floating";
  backgroundOpacity: number;
  showHistoryGutter: boolean;
  showLineNumbers: boolean;
  showQuickNotesButton: boolean;
  showCalendarButton: boolean;
  noteWidth?: "readable" | "wide" | "full";
}

interface QuickNotesWindowPreferences {
  width: number;
  height: number;
  maximized: boolean;
  libraryWidth?: number;
}

interface QuickNotesSortConfig {
  by: "none" | "title" | "created" | "updated";
  dir: "asc" | "desc";
}

interface QuickNotesPreferences {
  appearance: QuickNotesAppearance;
  startupView: "library" | "composer";
  windowPreferences: QuickNotesWindowPreferences;
  libraryLayout: "rows" | "cards";
  sortConfig: QuickNotesSortConfig;
}

export const QUICK_NOTE_SETTING_KEYS: (keyof QuickNotesPreferences)[] = [
  "appearance",
  "startupView",
  "windowPreferences",
  "libraryLayout",
  "sortConfig",
];

export function normaliseAppearance(value: unknown): QuickNotesAppearance {
  const s = isPlainObject(value) ? value : {};
  const placement = oneOf(s.placement, ["footer", "floating"], "floating");
  const result: QuickNotesAppearance = {
    placement,
    calendarPlacement:
      s.calendarPlacement === undefined ? placement : oneOf(s.calendarPlacement, ["footer", "floating"], "floating"),
    backgroundOpacity: isFiniteNumber(s.backgroundOpacity) ? clamp(Math.round(s.backgroundOpacity), 15, 100) : 60,
    showHistoryGutter: s.showHistoryGutter !== false,
    showLineNumbers: s.showLineNumbers !== false,
    showQuickNotesButton: s.showQuickNotesButton !== false,
    showCalendarButton: s.showCalendarButton !== false,
  };
  if (s.noteWidth === "readable" || s.noteWidth === "wide" || s.noteWidth === "full") result.noteWidth = s.noteWidth;
  return result;
}

export function normaliseWindowPreferences(value: unknown): QuickNotesWindowPreferences {
  const s = isPlainObject(value) ? value : {};
  const result: QuickNotesWindowPreferences = {
    width: isFiniteNumber(s.width) ? clamp(Math.round(s.width), 680, 1500) : 786,
    height: isFiniteNumber(s.height) ? clamp(Math.round(s.height), 500, 1000) : 609,
    maximized: boolOr(s.maximized, false),
  };
  if (isFiniteNumber(s.libraryWidth)) result.libraryWidth = clamp(Math.round(s.libraryWidth), 300, 580);
  return result;
}

function normaliseQuickNotesPreferences(s: Record<string, unknown>): QuickNotesPreferences {
  const sort = isPlainObject(s.sortConfig) ? s.sortConfig : {};
  return {
    appearance: normaliseAppearance(s.appearance),
    startupView: oneOf(s.startupView, ["library", "composer"], "library"),
    windowPreferences: normaliseWindowPreferences(s.windowPreferences),
    libraryLayout: oneOf(s.libraryLayout, ["rows", "cards"], "rows"),
    sortConfig: {
      by: oneOf(sort.by, ["none", "title", "created", "updated"], "updated"),
      dir: oneOf(sort.dir, ["asc", "desc"], "desc"),
    },
  };
}

export interface QuickNotesState extends QuickNotesPreferences {
  items: QuickNote[];
  archivedItems: QuickNote[];
  isOpen: boolean;
  contentsLoaded: boolean;
  update(partial: Partial<QuickNotesState> | ((state: QuickNotesState) => Partial<QuickNotesState>)): void;
}

function storedQuickNote(note: QuickNote): QuickNote {
  return { ...note, content: "" };
}

export function mergeQuickNotes(stored: Record<string, unknown>, now = Date.now()) {
  const tagIdsOf = (item: Record<string, unknown>) =>
    Array.isArray(item.tagIds) ? item.tagIds : Array.isArray(item.categoryIds) ? item.categoryIds : [];
  const items = (Array.isArray(stored.items) ? stored.items : []).filter(isPlainObject).map((item) => {
    const { categoryIds: _retired, ...rest } = item;
    return { ...rest, tagIds: tagIdsOf(item) } as unknown as QuickNote;
  });
  const archivedItems = (Array.isArray(stored.archivedItems) ? stored.archivedItems : [])
    .filter((item): item is Record<string, unknown> => isPlainObject(item) && typeof item.id === "string")
    .map((item) => {
      const { categoryIds: _retired, ...rest } = item;
      return {
        ...rest,
        tagIds: Array.isArray(item.tagIds) ? item.tagIds : [],
        archivedAt: typeof item.archivedAt === "number" ? item.archivedAt : now,
      } as unknown as QuickNote;
    });
  return { items, archivedItems, ...normaliseQuickNotesPreferences(stored), isOpen: false, contentsLoaded: false };
}

export function createQuickNotesStore() {
  return create<QuickNotesState>()(
    persist(
      (set) => ({
        items: [],
        archivedItems: [],
        ...normaliseQuickNotesPreferences({}),
        isOpen: false,
        contentsLoaded: false,
        update: (partial) => set(partial as Partial<QuickNotesState>),
      }),
      {
        name: QUICK_NOTES_KEY,
        version: QUICK_NOTES_VERSION,
        storage: writeThroughStorage(),
        partialize: memoPartialize((s: QuickNotesState) => ({
          items: s.items.map(storedQuickNote),
          archivedItems: s.archivedItems.map(storedQuickNote),
          appearance: s.appearance,
          startupView: s.startupView,
          windowPreferences: s.windowPreferences,
          libraryLayout: s.libraryLayout,
          sortConfig: s.sortConfig,
        })) as never,
        migrate: (stored) => stored as never,
        merge: (stored, current) => ({ ...current, ...mergeQuickNotes(isPlainObject(stored) ? stored : {}) }),
      },
    ),
  );
}

export const useQuickNotesStore = createQuickNotesStore();
