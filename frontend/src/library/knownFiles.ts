// What the page last read from or wrote to each note's file: where, the file's stamp from the
// core (which file stood there and how it was last written) and the text. A save hands the stamp
// back, and the core writes only over that same file: one another program changed or replaced
// meanwhile is never overwritten with the page's older copy.

interface KnownFile {
  // Where it was read or written: absolute, or relative to the notes folder when read so.
  path: string;
  // "" for no file there; null when the read gave no stamp.
  stamp: string | null;
  text: string;
}

export interface KnownFiles {
  get(noteId: string): KnownFile | undefined;
  set(noteId: string, file: KnownFile): void;
  // How many times the note took its file's text in place of its own: a text edited from an
  // earlier one is no longer the note's.
  taken(noteId: string): number;
  took(noteId: string): void;
}

export function createKnownFiles(): KnownFiles {
  const files = new Map<string, KnownFile>();
  const taken = new Map<string, number>();
  return {
    get: (noteId) => files.get(noteId),
    set: (noteId, file) => void files.set(noteId, file),
    taken: (noteId) => taken.get(noteId) ?? 0,
    took: (noteId) => void taken.set(noteId, (taken.get(noteId) ?? 0) + 1),
  };
}

// Whether an absolute path names the file known at `known` (absolute, or relative to the folder).
function samePlace(known: string, path: string): boolean {
  return known === path || (!known.startsWith("/") && path.endsWith(`/${known}`));
}

// What a save to `path` must find there: the known file when it is at that path, no file when
// the note's file is a new one (a new name), anything when nothing is known of it.
export function expectedStamp(known: KnownFile | undefined, path: string): string {
  if (!known || known.stamp === null) return "*";
  return samePlace(known.path, path) ? known.stamp : "";
}
