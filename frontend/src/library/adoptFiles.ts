// Note files that no library entry names (a notebook another window made at the same time, an
// older library.json, a library rebuilt after its index was lost) are taken into the library at
// start: into the section whose folder holds them, or into a section made for that folder and
// named after it (in a notebook made for its folder and named after it when no notebook has it).
// The files stay where they are, so nothing is moved or rewritten.
import type { ReadNoteStatus } from "../host/commandTypes";
import { arrayOfLength } from "../host/noteStorage";
import type { MainStore } from "../store/mainStore";
import type { Section, Note, Notebook } from "../store/types";
import type { LibraryContext } from "./context";
import { newId } from "./ids";
import { isHexColor } from "./noteTags";
import { utcDayOf, folderDir, joinPath, notebookDir, noteRelativePath, placedNotes } from "./notePaths";

const READ_BATCH = 40;

// Colours, by notebook name in lower case, that notebooks made for their folders take: those a
// damaged library.json still shows (see startWithoutLibraryIndex).
let notebookColors = new Map<string, string>();

// Notebook colours from a library.json that no longer parses (a write cut short, bytes lost): each
// notebook entry writes its colour right after its name, so every entry the damage spared is read.
// A section writes its colour after its notes, so a section's is never taken for a notebook's.
function salvageNotebookColors(text: string): Map<string, string> {
  const colors = new Map<string, string>();
  const entry = /"name":\s*("(?:[^"\\\n]|\\.)*")\s*,\s*"color":\s*("(?:[^"\\\n]|\\.)*")/g;
  for (const [, name, color] of text.matchAll(entry)) {
    let key: string, value: string;
    try {
      [key, value] = [(JSON.parse(name) as string).toLowerCase(), JSON.parse(color) as string];
    } catch {
      continue; // an escape the damage left half
    }
    if (isHexColor(value) && !colors.has(key)) colors.set(key, value.toLowerCase());
  }
  return colors;
}

/**
 * A first start with no library.json to rebuild from (missing, or damaged past reading) while note
 * files stand in the folder: the library is made from those files as the start reads them
 * (adoptUnlistedNoteFiles), with the colours `libraryText` still shows, rather than beside the
 * first start's sample notebook. Answers whether note files were found.
 */
export async function startWithoutLibraryIndex(ctx: LibraryContext, libraryText: string | null): Promise<boolean> {
  const files = await ctx.storage.listNoteFiles().catch(() => []);
  if (!Array.isArray(files) || !files.some((f) => typeof f === "string" && layoutParts(f) !== null)) return false;
  notebookColors = libraryText ? salvageNotebookColors(libraryText) : new Map();
  ctx.main.getState().update({
    notebooks: [],
    notebookDirs: {},
    folderDirs: {},
    gettingStartedNoteId: null,
    activeNotebookId: null,
    activeFolderId: null,
    activeNoteId: null,
  } as Partial<MainStore>);
  return true;
}

// Noon UTC of the day, so that the note's day folder (its creation time's UTC date) is that day.
function createdOnDay(day: string): number {
  const [y, m, d] = day.split("-").map(Number);
  return Date.UTC(y, m - 1, d, 12);
}

// "Notebook/Section/2024-05-01/Name.md" into its parts; null for any other shape.
function layoutParts(path: string): { notebook: string; section: string; day: string; name: string } | null {
  const parts = path.split("/");
  if (parts.length !== 4 || !/^\d{4}-\d{2}-\d{2}$/.test(parts[2]) || !parts[3].endsWith(".md")) return null;
  // A day that is no calendar date could not be the note's day folder.
  if (utcDayOf(createdOnDay(parts[2])) !== parts[2]) return null;
  return { notebook: parts[0], section: parts[1], day: parts[2], name: parts[3].slice(0, -3) };
}

async function readContents(ctx: LibraryContext, root: string, paths: string[]): Promise<string[]> {
  const out: string[] = [];
  for (let i = 0; i < paths.length; i += READ_BATCH) {
    const batch = paths.slice(i, i + READ_BATCH);
    const answer = arrayOfLength<ReadNoteStatus>(
      await ctx.storage.readNotes(batch.map((p) => joinPath(root, p))).catch(() => null),
      batch.length,
    );
    batch.forEach((_, k) => out.push(answer?.[k]?.status === "ok" ? (answer[k] as { content: string }).content : ""));
  }
  return out;
}

/**
 * Adds every unlisted note file to the library; answers how many were added. `alsoListed` names
 * files that already belong to a note although it is filed elsewhere (the older place a note's
 * text was read from, which is left in place).
 */
export async function adoptUnlistedNoteFiles(
  ctx: LibraryContext,
  root: string,
  alsoListed: string[] = [],
): Promise<number> {
  const files = await ctx.storage.listNoteFiles().catch((error) => {
    console.error("Failed to list the note files:", error);
    return [];
  });
  const s = ctx.main.getState();
  const listed = new Set(
    [
      ...placedNotes(s.notebooks, s.trashItems).map((p) => noteRelativePath(s, p.notebookId, p.folderId, p.note)),
      ...alsoListed,
    ].map((p) => p.toLowerCase()),
  );
  const unlisted = (Array.isArray(files) ? files : []).filter(
    (f): f is string => typeof f === "string" && !listed.has(f.toLowerCase()) && layoutParts(f) !== null,
  );
  if (unlisted.length === 0) return 0;
  const contents = await readContents(ctx, root, unlisted);

  const now = ctx.main.getState();
  const notebooks: Notebook[] = now.notebooks.map((nb) => ({ ...nb, folders: [...nb.folders] }));
  const notebookDirs = { ...now.notebookDirs };
  const folderDirs = { ...now.folderDirs };
  const maps = { notebookDirs, folderDirs };
  const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
  const sectionFor = (notebookFolder: string, sectionFolder: string): Section => {
    let notebook = notebooks.find((nb) => same(notebookDir(maps, nb.id), notebookFolder));
    if (!notebook) {
      const at = Date.now();
      const color = notebookColors.get(notebookFolder.toLowerCase());
      notebook = {
        id: newId(),
        name: notebookFolder,
        ...(color && { color }),
        createdAt: at,
        updatedAt: at,
        folders: [],
      };
      notebooks.push(notebook);
      notebookDirs[notebook.id] = notebookFolder;
    }
    let section = notebook.folders.find((f) => same(folderDir(maps, f.id), sectionFolder));
    if (!section) {
      section = { id: newId(), name: sectionFolder, notes: [] };
      notebook.folders.push(section);
      folderDirs[section.id] = sectionFolder;
    }
    return section;
  };

  const added = new Map<string, Note[]>();
  unlisted.forEach((path, i) => {
    const parts = layoutParts(path)!;
    const section = sectionFor(parts.notebook, parts.section);
    const at = Date.now();
    const note: Note = {
      id: newId(),
      title: parts.name,
      titleSource: "manual",
      content: contents[i],
      includeInAiContext: true,
      titleDirection: /[\u0590-\u08ff]/.test(parts.name) ? "rtl" : "ltr",
      createdAt: createdOnDay(parts.day),
      updatedAt: at,
      fileName: parts.name,
    };
    added.set(section.id, [...(added.get(section.id) ?? []), note]);
  });
  const withNotes = notebooks.map((nb) =>
    nb.folders.some((f) => added.has(f.id))
      ? {
          ...nb,
          updatedAt: Date.now(),
          folders: nb.folders.map((f) => (added.has(f.id) ? { ...f, notes: [...f.notes, ...added.get(f.id)!] } : f)),
        }
      : nb,
  );
  // A library made from the files alone shows its first notebook.
  const first = ctx.main.getState().activeNotebookId === null ? withNotes[0] : undefined;
  ctx.main.getState().update({
    notebooks: withNotes,
    notebookDirs,
    folderDirs,
    ...(first && { activeNotebookId: first.id, activeFolderId: first.folders[0]?.id ?? null }),
  } as Partial<MainStore>);
  return unlisted.length;
}
