// One gesture can reach the page twice: once on the editor, which takes the pictures, and once on
// the page, which imports files. The second arrival of the same files within 750 ms, at the other
// place, is ignored.
import { uriListLines } from "./uriList";

export type DropPlace = "editor" | "page";

const SAME_DROP_MS = 750;

/** What identifies the files of a drop: their addresses, else their names. */
export function dropKey(data: Pick<DataTransfer, "getData" | "files"> | null | undefined): string {
  const uris = uriListLines(data?.getData("text/uri-list") ?? "");
  const names = uris.length ? uris : Array.from(data?.files ?? [], (f) => f.name);
  return [...names].sort().join("\n");
}

export function createDropGuard(now: () => number = Date.now) {
  let last: { place: DropPlace; key: string; at: number } | null = null;
  return {
    /** Whether a drop at this place is to be handled; a handled drop is remembered. */
    claim(place: DropPlace, key: string): boolean {
      const at = now();
      if (key && last && last.place !== place && last.key === key && at - last.at < SAME_DROP_MS) return false;
      last = { place, key, at };
      return true;
    },
  };
}

export const dropGuard = createDropGuard();
