// Folder and file names on disk kept in step with the library: readable folder names for
// notebooks and sections (moved with move_note_paths, never while a save runs), folders found
// again after they were renamed by hand, readable file names once, and notes that shared one
// file given their own.
import { classifyFailure } from "../host/failures";
import { raiseNotice } from "../host/notices";
import type { PathMove } from "../host/commandTypes";
import { arrayOfLength } from "../host/noteStorage";
import type { MainStore } from "../store/mainStore";
import type { Note, Notebook } from "../store/types";
import { libraryContext, type LibraryContext } from "./context";
import { backUpNotesToday } from "./dailyBackup";
import {
  utcDayOf,
  defaultFolderDir,
  defaultNotebookDir,
  fileNameOf,
  folderDir,
  joinPath,
  legacyName,
  notebookDir,
  noteRelativePath,
  placedNotes,
  readableSectionBase,
  readableFolderName,
  readableBaseName,
  readableNoteFileName,
  uniqueName,
  type FolderMaps,
  type PlacedNote,
} from "./notePaths";
import { findSection } from "./tree";

const MOVE_BATCH = 400;
const NO_ANSWER = "No answer";

type Level = { kind: "notebook" } | { kind: "section"; notebook: Notebook };

interface Owner {
  id: string;
  name: string;
  holdsNotes: boolean;
}

function ownersAt(s: MainStore, level: Level): Owner[] {
  if (level.kind === "notebook")
    return s.notebooks.map((nb) => ({
      id: nb.id,
      name: nb.name,
      holdsNotes: nb.folders.some((f) => f.notes.length > 0),
    }));
  return level.notebook.folders.map((f) => ({ id: f.id, name: f.name, holdsNotes: f.notes.length > 0 }));
}

const dirOf = (s: FolderMaps, level: Level, id: string) =>
  level.kind === "notebook" ? notebookDir(s, id) : folderDir(s, id);
const parentPath = (s: FolderMaps, level: Level) =>
  level.kind === "notebook" ? "" : `${notebookDir(s, level.notebook.id)}/`;
const fallback = (level: Level) => (level.kind === "notebook" ? "Notebook" : "Section");
const mapKey = (level: Level) => (level.kind === "notebook" ? "notebookDirs" : "folderDirs");

interface FolderMove extends PathMove {
  id: string;
  name: string;
  level: Level;
}

// The folder moves that give each notebook or section a folder named after it.
function planFolderMoves(s: MainStore, level: Level, reserved: Set<string> = new Set()): FolderMove[] {
  const owners = ownersAt(s, level);
  const current = new Map(owners.map((o) => [o.id, dirOf(s, level, o.id)]));
  const moves: FolderMove[] = [];
  for (const owner of owners) {
    const dir = current.get(owner.id)!;
    const base = readableSectionBase(owner.name, fallback(level)).toLowerCase();
    const entry = s[mapKey(level)][owner.id];
    if (entry !== undefined && (entry.toLowerCase() === base || entry.toLowerCase().startsWith(`${base} (`))) continue;
    if (owners.some((o) => o.id !== owner.id && current.get(o.id)!.toLowerCase() === dir.toLowerCase())) continue;
    const taken = [...owners.filter((o) => o.id !== owner.id).map((o) => current.get(o.id)!), ...reserved];
    const name = readableFolderName(owner.name, fallback(level), owner.id, taken);
    if (name === dir) continue;
    current.set(owner.id, name);
    const prefix = parentPath(s, level);
    moves.push({ id: owner.id, name, level, from: `${prefix}${dir}`, to: `${prefix}${name}` });
  }
  return moves;
}

// Sends moves in batches of 400; answers each move's result (null when moved).
async function sendMoves(ctx: LibraryContext, moves: PathMove[]): Promise<(string | null)[]> {
  const results: (string | null)[] = [];
  for (let i = 0; i < moves.length; i += MOVE_BATCH) {
    const batch = moves.slice(i, i + MOVE_BATCH);
    const answer = await ctx.storage.moveNotePaths(batch.map(({ from, to }) => ({ from, to }))).catch(() => null);
    const list = arrayOfLength<string | null>(answer, batch.length);
    results.push(...(list ?? batch.map(() => NO_ANSWER)));
  }
  return results;
}

async function runFolderMoves(ctx: LibraryContext, root: string, levels: () => Level[]): Promise<void> {
  const reserved = new Map<string, Set<string>>();
  for (let pass = 0; pass < 2; pass++) {
    let clashed = false;
    for (const level of levels()) {
      const key = level.kind === "notebook" ? "" : level.notebook.id;
      const s = ctx.main.getState();
      const moves = planFolderMoves(s, level, reserved.get(key));
      if (moves.length === 0) continue;
      const results = await sendMoves(ctx, moves);
      const map = { ...ctx.main.getState()[mapKey(level)] };
      moves.forEach((move, i) => {
        const result = results[i];
        if (result === null) {
          map[move.id] = move.name;
          ctx.queue.recordFolderMove(joinPath(root, move.from), joinPath(root, move.to));
        } else if (classifyFailure(result) === "clash") {
          clashed = true;
          const set = reserved.get(key) ?? new Set();
          set.add(move.name);
          reserved.set(key, set);
        } else {
          console.error("Failed to rename a folder:", result);
        }
      });
      ctx.main.getState().update({ [mapKey(level)]: map } as Partial<MainStore>);
    }
    if (!clashed) break;
  }
}

const levelsOf = (ctx: LibraryContext) => (): Level[] => [
  { kind: "notebook" },
  ...ctx.main.getState().notebooks.map((notebook) => ({ kind: "section", notebook }) as Level),
];

// ---- Lost folders ------------------------------------------------------------------------------

const ID_SUFFIX = / \([A-Za-z0-9]{6,32}\)$/;

function withSuffixes(name: string, id: string): string[] {
  const compact = id.replace(/[^A-Za-z0-9]/g, "") || "copy";
  return [`${name} (${compact.slice(0, 6)})`, `${name} (${compact.slice(0, 12)})`, `${name} (${compact})`];
}

async function existing(ctx: LibraryContext, paths: string[]): Promise<boolean[] | null> {
  const result: boolean[] = [];
  for (let i = 0; i < paths.length; i += MOVE_BATCH) {
    const batch = paths.slice(i, i + MOVE_BATCH);
    const answer = arrayOfLength<boolean>(await ctx.storage.noteFoldersExist(batch).catch(() => null), batch.length);
    if (!answer) return null;
    result.push(...answer);
  }
  return result;
}

async function findLostFolders(ctx: LibraryContext, level: Level): Promise<void> {
  const s = ctx.main.getState();
  const owners = ownersAt(s, level);
  const prefix = parentPath(s, level);
  const exists = await existing(
    ctx,
    owners.map((o) => `${prefix}${dirOf(s, level, o.id)}`),
  );
  if (!exists) return;
  const map = s[mapKey(level)];
  const lost = owners.filter((o, i) => !exists[i] && (map[o.id] !== undefined || o.holdsNotes));
  if (lost.length === 0) return;
  const candidates = lost.map((o) => {
    const plain = [readableSectionBase(o.name, fallback(level))];
    if (map[o.id] !== undefined) plain.push(map[o.id].replace(ID_SUFFIX, ""));
    const unique = [...new Set(plain)];
    return { owner: o, plain: unique, suffixed: unique.flatMap((name) => withSuffixes(name, o.id)) };
  });
  const all = [...new Set(candidates.flatMap((c) => [...c.plain, ...c.suffixed]))];
  const found = await existing(
    ctx,
    all.map((name) => `${prefix}${name}`),
  );
  if (!found) return;
  const there = new Set(all.filter((_, i) => found[i]).map((n) => n.toLowerCase()));
  const inUse = (name: string, id: string) =>
    owners.some((o) => o.id !== id && dirOf(s, level, o.id).toLowerCase() === name.toLowerCase());
  const chosen = new Map<string, string>();
  for (const c of candidates) {
    const suffixed = c.suffixed.find((n) => there.has(n.toLowerCase()) && !inUse(n, c.owner.id));
    if (suffixed) chosen.set(c.owner.id, suffixed);
  }
  const takenByChoice = (name: string, id: string) =>
    [...chosen].some(([other, n]) => other !== id && n.toLowerCase() === name.toLowerCase());
  for (const c of candidates) {
    if (chosen.has(c.owner.id)) continue;
    const plain = c.plain.find(
      (n) => there.has(n.toLowerCase()) && !inUse(n, c.owner.id) && !takenByChoice(n, c.owner.id),
    );
    if (plain) chosen.set(c.owner.id, plain);
  }
  if (chosen.size === 0) return;
  ctx.main.getState().update({
    [mapKey(level)]: { ...ctx.main.getState()[mapKey(level)], ...Object.fromEntries(chosen) },
  } as Partial<MainStore>);
}

// ---- File names --------------------------------------------------------------------------------

interface NoteFileMove extends PathMove {
  noteId: string;
  fileName: string;
}

// Notes still under their legacy name get a readable one (later notes see earlier choices).
export function planNoteFileMoves(s: MainStore): NoteFileMove[] {
  const all = placedNotes(s.notebooks, s.trashItems);
  // Names can clash only within one section folder and day. Each such spot counts the names its
  // notes hold and keeps the names this plan gave, so a note is checked without visiting the
  // others: comparing each note with its neighbours took minutes for thousands on one day.
  const spotOf = (p: PlacedNote) =>
    `${notebookDir(s, p.notebookId).toLowerCase()}/${folderDir(s, p.folderId).toLowerCase()}/${utcDayOf(p.note.createdAt)}`;
  const spots = new Map<string, { held: Map<string, number>; ids: Set<string>; given: Set<string> }>();
  const spotFor = (key: string) => {
    let spot = spots.get(key);
    if (!spot) spots.set(key, (spot = { held: new Map(), ids: new Set(), given: new Set() }));
    return spot;
  };
  const hold = (held: Map<string, number>, name: string, by: number) => held.set(name, (held.get(name) ?? 0) + by);
  for (const p of all) {
    const spot = spotFor(spotOf(p));
    if (spot.ids.has(p.note.id)) continue;
    spot.ids.add(p.note.id);
    hold(spot.held, fileNameOf(p.note).toLowerCase(), 1);
  }
  const moves: NoteFileMove[] = [];
  const renamed = new Set<string>();
  for (const p of all) {
    const legacy = legacyName(p.note);
    if (fileNameOf(p.note) !== legacy) continue;
    const spot = spotFor(spotOf(p));
    // The note's own name is not in its way (unless it was renamed already and gave it up).
    const own = renamed.has(p.note.id) ? "" : legacy.toLowerCase();
    const taken = {
      has: (name: string) => (spot.held.get(name) ?? 0) > (name === own ? 1 : 0) || spot.given.has(name),
    };
    const fileName = uniqueName(readableBaseName(p.note.title), p.note.id, taken);
    if (fileName === legacy) continue;
    if (!renamed.has(p.note.id)) hold(spot.held, legacy.toLowerCase(), -1);
    renamed.add(p.note.id);
    spot.given.add(fileName.toLowerCase());
    const from = noteRelativePath(s, p.notebookId, p.folderId, p.note);
    moves.push({ noteId: p.note.id, fileName, from, to: from.slice(0, from.lastIndexOf("/") + 1) + `${fileName}.md` });
  }
  return moves;
}

// Gives each note of `names` (by id) the file name there.
export function setFileNames(ctx: LibraryContext, names: Map<string, string>): void {
  if (names.size === 0) return;
  const s = ctx.main.getState();
  const change = (note: Note) => (names.has(note.id) ? { ...note, fileName: names.get(note.id) } : note);
  // One pass over the tree: looking each note up on its own costs minutes for large libraries.
  const renamedIn = (notes: Note[]) => (notes.some((note) => names.has(note.id)) ? notes.map(change) : notes);
  const notebooks = s.notebooks.map((nb) => {
    const sections = nb.folders.map((f) => {
      const notes = renamedIn(f.notes);
      return notes === f.notes ? f : { ...f, notes };
    });
    return sections.every((f, i) => f === nb.folders[i]) ? nb : { ...nb, folders: sections };
  });
  const trashItems = s.trashItems.map((entry) => {
    if (entry.type === "note") return names.has(entry.note.id) ? { ...entry, note: change(entry.note) } : entry;
    if (entry.type === "folder") {
      return {
        ...entry,
        folder: { ...entry.folder, notes: entry.folder.notes.map(change) },
        ...(entry.subfolders
          ? { subfolders: entry.subfolders.map((f) => ({ ...f, notes: f.notes.map(change) })) }
          : {}),
      };
    }
    return {
      ...entry,
      notebook: {
        ...entry.notebook,
        folders: entry.notebook.folders.map((f) => ({ ...f, notes: f.notes.map(change) })),
      },
    };
  });
  s.update({ notebooks, trashItems });
}

// Notes that shared one file (same title, section and day, no stored names) each get their own.
async function separateSharedFiles(ctx: LibraryContext, root: string): Promise<void> {
  const s0 = ctx.main.getState();
  const all0 = placedNotes(s0.notebooks, s0.trashItems);
  const unnamed = new Map(
    all0.filter((p) => p.note.fileName === undefined).map((p) => [p.note.id, legacyName(p.note)]),
  );
  setFileNames(ctx, unnamed);
  const s = ctx.main.getState();
  const all = placedNotes(s.notebooks, s.trashItems);
  const groups = new Map<string, PlacedNote[]>();
  for (const p of all) {
    const key = noteRelativePath(s, p.notebookId, p.folderId, p.note).toLowerCase();
    const group = groups.get(key);
    if (group) group.push(p);
    else groups.set(key, [p]);
  }
  const shared = [...groups.values()].filter((g) => g.length > 1);
  if (shared.length === 0) return;
  const given: { notebookId: string; folderId: string; day: string; fileName: string }[] = [];
  const names = new Map<string, string>();
  for (const group of shared) {
    const [keeper, ...others] = [...group].sort((a, b) => (a.note.createdAt ?? 0) - (b.note.createdAt ?? 0));
    const sharedPath = joinPath(root, noteRelativePath(s, keeper.notebookId, keeper.folderId, keeper.note));
    const text = await ctx.storage.readNote(sharedPath).catch(() => null);
    for (const p of others) {
      const fileName = readableNoteFileName(
        s,
        all.filter((o) => o.note.id !== p.note.id),
        {
          noteId: p.note.id,
          title: p.note.title,
          notebookId: p.notebookId,
          folderId: p.folderId,
          createdAt: p.note.createdAt,
        },
        given,
      );
      given.push({ notebookId: p.notebookId, folderId: p.folderId, day: utcDayOf(p.note.createdAt), fileName });
      if (text !== null) {
        const rel = noteRelativePath(s, p.notebookId, p.folderId, { ...p.note, fileName });
        const saved = await ctx.queue.saveNoteQueued(`note:${p.note.id}`, joinPath(root, rel), text).then(
          () => true,
          () => false,
        );
        if (!saved) continue;
      }
      names.set(p.note.id, fileName);
    }
  }
  setFileNames(ctx, names);
  const titles = [...new Set(shared.flat().map((p) => p.note.title))].map((t) => `“${t}”`).join(", ");
  raiseNotice({ kind: "warning", title: "noticeSharedFilesTitle", text: "noticeSharedFilesText", params: { titles } });
}

// ---- Runs --------------------------------------------------------------------------------------

function chained<T>(ctx: LibraryContext, work: () => Promise<T>): Promise<T> {
  const run = ctx.folderChain.tail.then(() => ctx.queue.runWithSavesHeld(work));
  ctx.folderChain.tail = run.catch(() => undefined);
  return run;
}

// The start-up run: shared files, lost folders, folder moves and (once) readable file names.
export async function nameNoteFolders(ctx: LibraryContext = libraryContext()): Promise<void> {
  if (ctx.main.getState().storageLoadFailed) return;
  const folder = await ctx.dataFolder();
  if (!folder) return;
  // Shared files are separated through the notes' queues, so before the saves are held.
  await separateSharedFiles(ctx, folder.path);
  return chained(ctx, async () => {
    await findLostFolders(ctx, { kind: "notebook" });
    for (const notebook of ctx.main.getState().notebooks) await findLostFolders(ctx, { kind: "section", notebook });
    const s = ctx.main.getState();
    const anyFolderMove = levelsOf(ctx)().some((level) => planFolderMoves(s, level).length > 0);
    const fileMoves = s.noteFileNamesReadable ? [] : planNoteFileMoves(s);
    if (anyFolderMove || fileMoves.length > 0) {
      try {
        await backUpNotesToday(ctx);
      } catch (error) {
        console.error("The backup before renaming folders failed; nothing is renamed this time:", error);
        return;
      }
    }
    if (anyFolderMove) await runFolderMoves(ctx, folder.path, levelsOf(ctx));
    if (!ctx.main.getState().noteFileNamesReadable) {
      const moves = planNoteFileMoves(ctx.main.getState());
      const results = await sendMoves(ctx, moves);
      setFileNames(ctx, new Map(moves.filter((_, i) => results[i] === null).map((m) => [m.noteId, m.fileName])));
      ctx.main.getState().update({ noteFileNamesReadable: true });
    }
  });
}

// The folder moves after a notebook or section was renamed.
function renameFoldersToMatch(ctx: LibraryContext = libraryContext()): Promise<void> {
  return chained(ctx, async () => {
    if (ctx.main.getState().storageLoadFailed) return;
    const folder = await ctx.dataFolder();
    if (folder) await runFolderMoves(ctx, folder.path, levelsOf(ctx));
  });
}

export async function renameNotebook(
  notebookId: string,
  name: string,
  ctx: LibraryContext = libraryContext(),
): Promise<void> {
  const s = ctx.main.getState();
  s.update({
    notebooks: s.notebooks.map((nb) => (nb.id === notebookId ? { ...nb, name, updatedAt: Date.now() } : nb)),
  });
  await renameFoldersToMatch(ctx);
}

export async function renameSection(
  folderId: string,
  name: string,
  ctx: LibraryContext = libraryContext(),
): Promise<void> {
  const s = ctx.main.getState();
  const found = findSection(s.notebooks, folderId);
  if (!found) return;
  s.update({
    notebooks: s.notebooks.map((nb) =>
      nb.id === found.notebook.id
        ? { ...nb, updatedAt: Date.now(), folders: nb.folders.map((f) => (f.id === folderId ? { ...f, name } : f)) }
        : nb,
    ),
  });
  await renameFoldersToMatch(ctx);
}

// Notebooks and sections seen for the first time in this run get their readable folder name
// (no folder is made; the first save makes it).
export function watchNewFolders(ctx: LibraryContext = libraryContext()): () => void {
  const seen = new Set<string>();
  const assign = (s: MainStore) => {
    const notebookDirs = { ...s.notebookDirs };
    const folderDirs = { ...s.folderDirs };
    let changed = false;
    for (const nb of s.notebooks) {
      if (!seen.has(nb.id) && notebookDirs[nb.id] === undefined) {
        notebookDirs[nb.id] = readableFolderName(
          nb.name,
          "Notebook",
          nb.id,
          s.notebooks.filter((o) => o.id !== nb.id).map((o) => notebookDirs[o.id] ?? defaultNotebookDir(o.id)),
        );
        changed = true;
      }
      seen.add(nb.id);
      for (const f of nb.folders) {
        if (!seen.has(f.id) && folderDirs[f.id] === undefined) {
          folderDirs[f.id] = readableFolderName(
            f.name,
            "Section",
            f.id,
            nb.folders.filter((o) => o.id !== f.id).map((o) => folderDirs[o.id] ?? defaultFolderDir(o.id)),
          );
          changed = true;
        }
        seen.add(f.id);
      }
    }
    if (changed) s.update({ notebookDirs, folderDirs });
  };
  // What the library holds at start keeps its folders; the start-up run names those.
  for (const nb of ctx.main.getState().notebooks) {
    seen.add(nb.id);
    for (const f of nb.folders) seen.add(f.id);
  }
  return ctx.main.subscribe((state, prev) => {
    if (state.notebooks !== prev.notebooks) assign(state);
  });
}

// ---- Restoring missing notes -------------------------------------------------------------------

export function noteRestorePaths(s: FolderMaps, p: PlacedNote): string[] {
  const day = utcDayOf(p.note.createdAt);
  const defaults = `${defaultNotebookDir(p.notebookId)}/${defaultFolderDir(p.folderId)}/${day}/`;
  const paths = [
    noteRelativePath(s, p.notebookId, p.folderId, p.note),
    `${defaults}${fileNameOf(p.note)}.md`,
    `${defaults}${legacyName(p.note)}.md`,
  ];
  return paths.filter((path, i) => paths.findIndex((o) => o === path) === i);
}

export function missingNoteRestores(s: MainStore): { target: string; sources: string[] }[] {
  const missing = new Set(s.missingNoteIds);
  return placedNotes(s.notebooks, [])
    .filter((p) => missing.has(p.note.id))
    .map((p) => {
      const sources = noteRestorePaths(s, p);
      return { target: sources[0], sources };
    });
}
