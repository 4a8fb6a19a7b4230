// The "/" menu's reading of the note's text: where a "/" that opens it stands, what has been typed
// after it, and which entries of the editor's menus that text picks.
import type { MenuItem } from "../../shared/overlays";

const LONGEST_QUERY = 32;

/** Where the "/" just typed at the end of `before` stands, when it opens the menu: at the start of a
 *  line or after a space, not inside a word or an address ("and/or", "http://"). */
export function slashOpening(before: string | null): number | null {
  if (before === null || !before.endsWith("/")) return null;
  const at = before.length - 1;
  return at === 0 || /\s/.test(before[at - 1]) ? at : null;
}

/** What has been typed after the "/" at `at`, or null once the menu no longer applies (the "/" was
 *  deleted, the caret left it, or the text runs on past a word or two). */
export function slashQuery(before: string | null, at: number): string | null {
  if (before === null || before.length <= at || before[at] !== "/") return null;
  const query = before.slice(at + 1);
  if (query.length > LONGEST_QUERY || /^\s/.test(query) || /\s\s/.test(query)) return null;
  return query;
}

const folded = (text: string) =>
  text
    .toLocaleLowerCase()
    .normalize("NFD")
    .replace(/[\u0300-\u036f\u064b-\u065f]/g, "");

/** The entries whose names hold every word of `query`, best first (a name that starts with it
 *  before one that holds it); with no query, all of them with their separators. */
export function slashEntries(items: MenuItem[], query: string): MenuItem[] {
  const words = folded(query).split(/\s+/).filter(Boolean);
  if (words.length === 0) {
    // No separator at either end or two in a row.
    return items.filter((item, i) => !item.separator || (i > 0 && i < items.length - 1 && !items[i - 1].separator));
  }
  const scored = items
    .filter((item) => !item.separator && !item.disabled)
    .map((item) => ({ item, name: folded(item.label) }))
    .filter(({ name }) => words.every((w) => name.includes(w)));
  const starts = scored.filter(({ name }) => name.startsWith(words[0]) || name.includes(` ${words[0]}`));
  const rest = scored.filter((entry) => !starts.includes(entry));
  return [...starts, ...rest].map(({ item }) => item);
}
