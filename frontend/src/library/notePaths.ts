// Where each note file lives in the notes folder: folder names, day folders, file names and the
// rules that keep them readable and unique. Names compare without regard to case.
import type { Section, Note, Notebook } from "../store/types";
import { utcDayKey } from "./dayKeys";
import { cutText } from "../blockeditor/cutText";

export interface FolderMaps {
  notebookDirs: Record<string, string>;
  folderDirs: Record<string, string>;
}

export const defaultNotebookDir = (id: string) => `notebook-${id.slice(0, 8)}`;
export const defaultFolderDir = (id: string) => `section-${id.slice(0, 8)}`;

export const notebookDir = (maps: FolderMaps, id: string) => maps.notebookDirs[id] ?? defaultNotebookDir(id);
export const folderDir = (maps: FolderMaps, id: string) => maps.folderDirs[id] ?? defaultFolderDir(id);

// The UTC day a note's folder is named after: the day it was made, or `now` without one.
export function utcDayOf(createdAt: number | undefined, now = Date.now()): string {
  return utcDayKey(createdAt ? createdAt : now);
}

// The day folder of a note made at `createdAt`, each day's name made once: paths are built for
// thousands of notes at a time.
const dayNames = new Map<number, string>();
export function noteDayFolder(createdAt: number | undefined): string {
  if (!createdAt) return utcDayOf(createdAt);
  const day = Math.floor(createdAt / 86_400_000);
  let name = dayNames.get(day);
  if (name === undefined) {
    name = utcDayOf(createdAt);
    dayNames.set(day, name);
  }
  return name;
}

function strippedTitle(title: string): string {
  return title.replace(/[^A-Za-z0-9\s_-]/g, "").trim();
}

export function legacyName(note: Pick<Note, "title" | "createdAt">, now = Date.now()): string {
  return strippedTitle(note.title ?? "") || `untitled-${note.createdAt ?? now}`;
}

// The name older versions used to look for a missing file: "untitled" with no time.
export function legacyLookupName(title: string): string {
  return strippedTitle(title ?? "") || "untitled";
}

export const fileNameOf = (note: Pick<Note, "title" | "createdAt" | "fileName">, now = Date.now()) =>
  note.fileName ?? legacyName(note, now);

const RESERVED = /^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])(\..*)?$/i;

// A name safe on every file system: no control characters or reserved marks, runs of dots made
// one ellipsis, no dots or spaces at the ends, no device names, at most `max` UTF-16 units.
export function sanitizeName(text: string, max: number): string {
  let name = text
    // eslint-disable-next-line no-control-regex -- control characters are what this removes
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*]/g, " ")
    .replace(/\.{2,}/g, "…")
    .replace(/\s+/g, " ")
    .replace(/^[\s.]+|[\s.]+$/g, "");
  if (name.length > max) name = cutText(name, max).replace(/^[\s.]+|[\s.]+$/g, "");
  if (RESERVED.test(name)) name += "_";
  return name;
}

export function uniqueName(wanted: string, id: string, taken: Pick<Set<string>, "has">): string {
  if (!taken.has(wanted.toLowerCase())) return wanted;
  const compact = id.replace(/[^A-Za-z0-9]/g, "") || "copy";
  for (const length of [6, 12]) {
    const candidate = `${wanted} (${compact.slice(0, length)})`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
  return `${wanted} (${compact})`;
}

export const readableBaseName = (title: string) => sanitizeName(title, 60) || "Untitled";
export const readableSectionBase = (name: string, fallback: "Notebook" | "Section") =>
  sanitizeName(name, 40) || fallback;

const RESERVED_ROOT_NAMES = ["library.json", "settings.json"];

export function readableFolderName(
  name: string,
  fallback: "Notebook" | "Section",
  id: string,
  taken: Iterable<string>,
): string {
  const set = new Set([...taken, ...RESERVED_ROOT_NAMES].map((n) => n.toLowerCase()));
  return uniqueName(readableSectionBase(name, fallback), id, set);
}

export function noteRelativePath(
  maps: FolderMaps,
  notebookId: string,
  folderId: string,
  note: Note,
  now = Date.now(),
): string {
  return `${notebookDir(maps, notebookId)}/${folderDir(maps, folderId)}/${utcDayOf(note.createdAt, now)}/${fileNameOf(note, now)}.md`;
}

export const quickNoteRelativePath = (id: string) => `.quick-notes/${id}.md`;

export const joinPath = (root: string, relative: string) => `${root}/${relative}`;

export const samePath = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

// Every note of the library, trashed ones included, with where it is filed; with `keep`, only the
// notes it keeps.
export interface PlacedNote {
  note: Note;
  notebookId: string;
  folderId: string;
  trashed: boolean;
}

export function placedNotes(
  notebooks: Notebook[],
  trash: import("../store/types").ArchiveEntry[],
  keep?: (note: Note, folderId: string, trashed: boolean) => boolean,
): PlacedNote[] {
  const result: PlacedNote[] = [];
  const add = (note: Note, notebookId: string, folderId: string, trashed: boolean) => {
    if (!keep || keep(note, folderId, trashed)) result.push({ note, notebookId, folderId, trashed });
  };
  const fromSection = (notebookId: string, section: Section, trashed: boolean) => {
    for (const note of section.notes) add(note, notebookId, section.id, trashed);
  };
  for (const notebook of notebooks) for (const folder of notebook.folders) fromSection(notebook.id, folder, false);
  for (const entry of trash) {
    if (entry.type === "note") add(entry.note, entry.originalNotebookId, entry.originalFolderId, true);
    else if (entry.type === "folder") {
      for (const folder of [entry.folder, ...(entry.subfolders ?? [])])
        fromSection(entry.originalNotebookId, folder, true);
    } else for (const folder of entry.notebook.folders) fromSection(entry.notebook.id, folder, true);
  }
  return result;
}

// A readable file name for a note in a section and day, unique against the other notes filed
// there (trashed ones and `extra` names given earlier in the same operation included).
export function readableNoteFileName(
  maps: FolderMaps,
  all: PlacedNote[],
  target: { noteId: string; title: string; notebookId: string; folderId: string; createdAt: number },
  extra: { notebookId: string; folderId: string; day: string; fileName: string }[] = [],
  now = Date.now(),
): string {
  const nbDir = notebookDir(maps, target.notebookId).toLowerCase();
  const fDir = folderDir(maps, target.folderId).toLowerCase();
  const day = utcDayOf(target.createdAt, now);
  const taken = new Set<string>();
  const sameSpot = (notebookId: string, folderId: string, d: string) =>
    notebookDir(maps, notebookId).toLowerCase() === nbDir &&
    folderDir(maps, folderId).toLowerCase() === fDir &&
    d === day;
  for (const placed of all) {
    if (placed.note.id === target.noteId) continue;
    if (sameSpot(placed.notebookId, placed.folderId, utcDayOf(placed.note.createdAt, now)))
      taken.add(fileNameOf(placed.note, now).toLowerCase());
  }
  for (const name of extra)
    if (sameSpot(name.notebookId, name.folderId, name.day)) taken.add(name.fileName.toLowerCase());
  return uniqueName(readableBaseName(target.title), target.noteId, taken);
}
