// The command palette's list: the catalogue's actions with their keys and the notes by title,
// narrowed by what is typed, with the three items used last first. An item's id is the catalogue
// id of an action, or "note:" and the note's id.
import { create } from "zustand";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";

export interface PaletteItem {
  id: string;
  label: string;
  /** The action's keys as text, or where a note lives. */
  detail: string;
  kind: "action" | "note";
}

const NOTE_ITEM = "note:";

export const noteItemId = (noteId: string): string => `${NOTE_ITEM}${noteId}`;

/** The note an item opens, or null for an action. */
export const noteOfItem = (id: string): string | null => (id.startsWith(NOTE_ITEM) ? id.slice(NOTE_ITEM.length) : null);

/** The most items listed at once; typing narrows a long library down to them. */
const PALETTE_LIMIT = 200;

// How well `label` answers the typed words: every word must be in it; a label starting with the
// typing beats one with a word starting so, which beats a match inside a word. Null: no match.
function rank(label: string, words: string[], typed: string): number | null {
  const text = label.toLocaleLowerCase();
  if (!words.every((w) => text.includes(w))) return null;
  if (text.startsWith(typed)) return 0;
  const starts = words.every((w) => text.startsWith(w) || text.includes(` ${w}`) || text.includes(`/${w}`));
  return starts ? 1 : 2;
}

/**
 * The items to list for `query`: without typing, the recent items first and then everything in
 * its order; with typing, the items whose label holds every typed word, the better matches first,
 * actions before notes at the same rank.
 */
export function paletteMatches(items: PaletteItem[], query: string, recent: string[]): PaletteItem[] {
  const typed = query.trim().toLocaleLowerCase();
  if (!typed) {
    const byId = new Map(items.map((item) => [item.id, item]));
    const first = recent.map((id) => byId.get(id)).filter((item): item is PaletteItem => !!item);
    return [...first, ...items.filter((item) => !recent.includes(item.id))].slice(0, PALETTE_LIMIT);
  }
  const words = typed.split(/\s+/);
  const ranked: { item: PaletteItem; score: number; at: number }[] = [];
  items.forEach((item, at) => {
    const score = rank(item.label, words, typed);
    if (score !== null) ranked.push({ item, score: score * 2 + (item.kind === "note" ? 1 : 0), at });
  });
  ranked.sort((a, b) => a.score - b.score || a.at - b.at);
  return ranked.slice(0, PALETTE_LIMIT).map((r) => r.item);
}

/** The ids of the items used last, newest first. */
export const recentPaletteItems = (): string[] => readLocal(LOCAL_KEYS.commandPaletteRecent);

/** Keeps `id` as the item used last. */
export function rememberPaletteItem(id: string): void {
  writeLocal(LOCAL_KEYS.commandPaletteRecent, [id, ...recentPaletteItems().filter((r) => r !== id)]);
}

interface PaletteState {
  open: boolean;
  setOpen(open: boolean): void;
}

export const usePalette = create<PaletteState>()((set) => ({
  open: false,
  setOpen: (open) => set({ open }),
}));
