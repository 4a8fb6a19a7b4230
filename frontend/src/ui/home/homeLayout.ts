// Home's sections as the user arranges them: order, visibility, how many notes each shows.
import type { HomePreferences, HomeSection } from "../../store/preferences";
import type { Note } from "../../store/types";

export type { HomePreferences, HomeSection };

// The counts a section may show; a count below the section's default is never stored.
export const LIMIT_CHOICES: Record<HomeSection, number[]> = {
  resume: [1, 2, 3],
  goals: [4, 8, 12, 20],
  today: [4, 8, 12, 20],
  recent: [3],
};

// Moves a section one place up (-1) or down (+1); at either end nothing changes.
export function moveSection(order: HomeSection[], section: HomeSection, step: -1 | 1): HomeSection[] {
  const from = order.indexOf(section);
  const to = from + step;
  if (from < 0 || to < 0 || to >= order.length) return order;
  const next = [...order];
  [next[from], next[to]] = [next[to], next[from]];
  return next;
}

export function sortGoals(goals: Note[], sort: HomePreferences["goalSort"], locale: string): Note[] {
  if (sort === "original") return goals;
  if (sort === "recentlyEdited") return [...goals].sort((a, b) => b.updatedAt - a.updatedAt);
  const collator = new Intl.Collator(locale, { sensitivity: "base", numeric: true });
  const sign = sort === "nameDescending" ? -1 : 1;
  return [...goals].sort((a, b) => sign * collator.compare(a.title, b.title));
}

export function withSection<K extends "visible" | "collapsed" | "previewLimits">(
  home: HomePreferences,
  key: K,
  section: HomeSection,
  value: HomePreferences[K][HomeSection],
): HomePreferences {
  return { ...home, [key]: { ...home[key], [section]: value } };
}
