// A folder dropped onto the page, walked in the page: which text files it holds (down to a depth
// of twelve folders), which folders, and what was passed over and why. The limits are those of
// the folder picked in the import dialog.
import { extensionOf, MAX_IMPORT_BYTES, MAX_IMPORT_FILES } from "./importFiles";

const MAX_WALK_FOLDERS = 2000;
const MAX_WALK_SKIPPED = 500;
const MAX_WALK_DEPTH = 12;
const WALK_EXTENSIONS = ["md", "markdown", "txt"];

type SkipReason = "hidden" | "deep" | "type" | "unreadable" | "tooLarge" | "link";

// A file's size and a way to read its text (a browser File is one).
type EntryFile = Pick<File, "size" | "text">;

// What the walk needs of a dropped entry; `fromFileSystemEntry` adapts the browser's entries and
// `fromDroppedPath` a folder dropped from the file manager.
export interface DroppedEntry {
  name: string;
  isFolder: boolean;
  isLink?: boolean;
  children(): Promise<DroppedEntry[]>;
  file(): Promise<EntryFile>;
}

interface WalkedFile {
  // "/"-separated from the dropped folder's name down to the file's folder.
  folder: string;
  name: string;
  file: EntryFile;
}

interface FolderWalk {
  rootName: string;
  files: WalkedFile[];
  folders: string[];
  skipped: { path: string; reason: SkipReason }[];
  skippedCount: number;
  truncated: boolean;
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
const isHiddenFolder = (name: string) =>
  name.startsWith(".") || name.startsWith("$") || name.toLowerCase() === "node_modules";

export async function walkDroppedFolder(root: DroppedEntry): Promise<FolderWalk> {
  const walk: FolderWalk = {
    rootName: root.name,
    files: [],
    folders: [root.name],
    skipped: [],
    skippedCount: 0,
    truncated: false,
  };
  const skip = (path: string, reason: SkipReason) => {
    walk.skippedCount++;
    if (walk.skipped.length < MAX_WALK_SKIPPED) walk.skipped.push({ path, reason });
  };

  const visit = async (folder: DroppedEntry, path: string, depth: number): Promise<void> => {
    let entries: DroppedEntry[];
    try {
      entries = [...(await folder.children())].sort((a, b) => collator.compare(a.name, b.name));
    } catch {
      skip(path, "unreadable");
      return;
    }
    for (const entry of entries) {
      const entryPath = `${path}/${entry.name}`;
      if (entry.isLink) {
        skip(entryPath, "link");
        continue;
      }
      if (entry.isFolder) {
        if (isHiddenFolder(entry.name)) skip(entryPath, "hidden");
        else if (depth >= MAX_WALK_DEPTH) skip(entryPath, "deep");
        else if (walk.folders.length >= MAX_WALK_FOLDERS) walk.truncated = true;
        else {
          walk.folders.push(entryPath);
          await visit(entry, entryPath, depth + 1);
        }
        continue;
      }
      if (!WALK_EXTENSIONS.includes(extensionOf(entry.name))) {
        skip(entryPath, "type");
        continue;
      }
      let file: EntryFile;
      try {
        file = await entry.file();
      } catch {
        skip(entryPath, "unreadable");
        continue;
      }
      if (file.size > MAX_IMPORT_BYTES) skip(entryPath, "tooLarge");
      else if (walk.files.length >= MAX_IMPORT_FILES) walk.truncated = true;
      else walk.files.push({ folder: path, name: entry.name, file });
    }
  };

  await visit(root, root.name, 0);
  return walk;
}

// The browser's own entry of a dropped item (webkitGetAsEntry); a folder is read in batches until
// its reader answers with none.
export function fromFileSystemEntry(entry: FileSystemEntry): DroppedEntry {
  return {
    name: entry.name,
    isFolder: entry.isDirectory,
    file: () => new Promise<File>((resolve, reject) => (entry as FileSystemFileEntry).file(resolve, reject)),
    children: async () => {
      const reader = (entry as FileSystemDirectoryEntry).createReader();
      const all: DroppedEntry[] = [];
      for (;;) {
        const batch = await new Promise<FileSystemEntry[]>((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) return all;
        all.push(...batch.map(fromFileSystemEntry));
      }
    },
  };
}

export interface FolderListingEntry {
  name: string;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
}

// A folder dropped from the file manager, known by its path: listed and read through the shell's
// file access, which admits what lies below a dropped folder.
export function fromDroppedPath(
  path: string,
  list: (path: string) => Promise<FolderListingEntry[]>,
  readText: (path: string) => Promise<string>,
  entry?: FolderListingEntry,
): DroppedEntry {
  return {
    name: entry?.name ?? path.slice(path.lastIndexOf("/") + 1),
    isFolder: entry ? entry.isDirectory : true,
    isLink: entry?.isSymlink ?? false,
    children: async () =>
      (await list(path)).map((child) => fromDroppedPath(`${path}/${child.name}`, list, readText, child)),
    file: async () => ({ size: entry?.size ?? 0, text: () => readText(path) }),
  };
}
