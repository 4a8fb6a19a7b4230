// Reading library.json as far as it goes: a record this version cannot use (a notebook without an
// id, a section without its note list) is rebuilt alone and the rest is kept; a file of a later
// version is read for what this one knows, and the members it does not know are carried into the
// next write. What could not be read as it stood is said, so that the file is kept aside first.
import type { MainStore } from "../store/mainStore";
import { isPlainObject } from "../store/localStore";
import { newId } from "./ids";
import { parseVersionedJson } from "./versionedJson";

export const LIBRARY_FORMAT = "pemro-library";
export const LIBRARY_VERSION = 1;
export const LIBRARY_ABOUT =
  "Tovrin's list of your notebooks, sections and notes. Each note's text is in the .md file named by \"file\" (relative to this folder). Tovrin uses this to rebuild your library if its own storage is lost.";

type Json = Record<string, unknown>;

// The state's values kept under "library", with their names in the file.
export const LIBRARY_VALUES: [stateKey: keyof MainStore, fileKey: string][] = [
  ["goalNoteIds", "goalNoteIds"],
  ["goalKeptAt", "goalKeptAt"],
  ["tagDefinitions", "tagDefinitions"],
  ["pemroHub", "pemroHub"],
  ["gettingStartedNoteId", "gettingStartedNoteId"],
  ["notebookTypes", "notebookTypes"],
  ["noteAiConfigs", "noteAiConfigs"],
  ["defaultContextItems", "defaultContextItems"],
  ["folderSortConfigs", "sectionSortConfigs"],
  ["notebookSortConfig", "notebookSortConfig"],
  ["defaultSortConfig", "defaultSortConfig"],
  ["notebookDirs", "notebookFolders"],
  ["folderDirs", "sectionFolders"],
  ["savedPrompts", "savedPrompts"],
];

const TOP_MEMBERS = new Set([
  "format",
  "version",
  "about",
  "notebooks",
  "archive",
  "library",
  "tags",
  "quickNotes",
  "savedAt",
]);
const LIBRARY_MEMBERS = new Set(LIBRARY_VALUES.map(([, fileKey]) => fileKey));
const QUICK_MEMBERS = new Set(["items", "archivedItems"]);

// Members of the file this version does not know (a later version's), written back as they were.
export interface CarriedMembers {
  top: Json;
  library: Json;
  quickNotes: Json;
}

export const NOTHING_CARRIED: CarriedMembers = { top: {}, library: {}, quickNotes: {} };

// Why the file cannot be used as it stands: written by a later version, or records rebuilt.
type IndexProblem = "newer" | "records";

export interface ParsedLibraryIndex {
  format: string;
  version: number;
  savedAt: string;
  about: string;
  notebooks: Json[];
  archive: Json[];
  library: Json;
  tags: Json[];
  quickNotes: { items: Json[]; archivedItems: Json[] };
  // Folder names of notebooks and sections whose ids were rebuilt, from their notes' "file".
  notebookFolders: Record<string, string>;
  sectionFolders: Record<string, string>;
  problems: IndexProblem[];
  carried: CarriedMembers;
}

function unknownMembers(value: Json, known: Set<string>): Json {
  const rest: Json = {};
  for (const key in value) if (!known.has(key)) rest[key] = value[key];
  return rest;
}

const isId = (value: unknown): value is string => typeof value === "string" && value !== "";

// Noon UTC of a note's day folder ("Notebook/Section/2024-05-01/Name.md"), for a note that lost
// its creation time: the time its file's folder is named after.
function dayOfFile(file: unknown): number | null {
  if (typeof file !== "string") return null;
  const day = /^[^/]+\/[^/]+\/(\d{4})-(\d{2})-(\d{2})\/[^/]+$/.exec(file);
  return day ? Date.UTC(Number(day[1]), Number(day[2]) - 1, Number(day[3]), 12) : null;
}

interface Repair {
  // Set when a record had to be rebuilt or was left out.
  touched: boolean;
  notebookFolders: Record<string, string>;
  sectionFolders: Record<string, string>;
}

// A record's list: the members that are records, the others left out.
function recordsOf(value: unknown, repair: Repair): Json[] {
  if (value === undefined) return [];
  if (!Array.isArray(value)) {
    repair.touched = true;
    return [];
  }
  const records = value.filter(isPlainObject);
  if (records.length !== value.length) repair.touched = true;
  return records;
}

// A record without a usable id gets a new one; everything else it holds is kept.
function withId(record: Json, repair: Repair): Json {
  if (isId(record.id)) return record;
  repair.touched = true;
  return { ...record, id: newId() };
}

function textMember(record: Json, key: string, repair: Repair): Json {
  if (typeof record[key] === "string") return record;
  repair.touched = true;
  return { ...record, [key]: record[key] === undefined || record[key] === null ? "" : String(record[key]) };
}

function repairNote(stored: Json, repair: Repair): Json {
  let note = textMember(withId(stored, repair), "title", repair);
  if (typeof note.createdAt !== "number" || !Number.isFinite(note.createdAt)) {
    repair.touched = true;
    note = { ...note, createdAt: dayOfFile(note.file) ?? Date.now() };
  }
  if (typeof note.updatedAt !== "number" || !Number.isFinite(note.updatedAt)) {
    repair.touched = true;
    note = { ...note, updatedAt: note.createdAt };
  }
  return note;
}

// The folder names a rebuilt record's notes still give: its notes' files keep their places.
function folderOfNotes(notes: Json[], part: 0 | 1): string | null {
  for (const note of notes) {
    if (typeof note.file === "string" && dayOfFile(note.file) !== null) return note.file.split("/")[part];
  }
  return null;
}

function repairSection(stored: Json, repair: Repair): Json {
  const notes = recordsOf(stored.notes ?? null, repair).map((note) => repairNote(note, repair));
  const section = textMember(withId({ ...stored, notes }, repair), "name", repair);
  if (section.id !== stored.id) {
    const folder = folderOfNotes(notes, 1);
    if (folder !== null) repair.sectionFolders[section.id as string] = folder;
  }
  return section;
}

function repairNotebook(stored: Json, repair: Repair): Json {
  const sections = recordsOf(stored.sections ?? stored.folders ?? null, repair).map((s) => repairSection(s, repair));
  const { folders: _folders, ...rest } = stored;
  const notebook = textMember(withId({ ...rest, sections }, repair), "name", repair);
  if (notebook.id !== stored.id) {
    const folder = folderOfNotes(
      sections.flatMap((s) => s.notes as Json[]),
      0,
    );
    if (folder !== null) repair.notebookFolders[notebook.id as string] = folder;
  }
  return notebook;
}

// An archive entry holds the record it archived; one that lost it is left out.
function archiveEntryHolds(entry: Json): boolean {
  if (entry.type === "notebook")
    return isPlainObject(entry.notebook) && Array.isArray(entry.notebook.sections ?? entry.notebook.folders);
  if (entry.type === "section" || entry.type === "folder") return isPlainObject(entry.section ?? entry.folder);
  return isPlainObject(entry.note);
}

function archiveOf(value: unknown, repair: Repair): Json[] {
  const entries = recordsOf(value, repair);
  const whole = entries.filter(archiveEntryHolds);
  if (whole.length !== entries.length) repair.touched = true;
  return whole;
}

// Null for text that is not a JSON object of this format (nothing, damaged, another program's).
export function parseLibraryIndex(text: string | null | undefined): ParsedLibraryIndex | null {
  // A later version's file is read too, for what this version knows of it.
  const value = parseVersionedJson(text, LIBRARY_FORMAT, Number.POSITIVE_INFINITY);
  if (!value) return null;
  const repair: Repair = { touched: false, notebookFolders: {}, sectionFolders: {} };
  const notebooks = recordsOf(value.notebooks, repair).map((nb) => repairNotebook(nb, repair));
  const library = isPlainObject(value.library) ? value.library : {};
  const quick = isPlainObject(value.quickNotes) ? value.quickNotes : {};
  const problems: IndexProblem[] = [];
  if (value.version > LIBRARY_VERSION) problems.push("newer");
  const parsed: ParsedLibraryIndex = {
    format: LIBRARY_FORMAT,
    version: value.version,
    savedAt: value.savedAt === undefined ? "" : String(value.savedAt),
    about: LIBRARY_ABOUT,
    notebooks,
    archive: archiveOf(value.archive, repair),
    library,
    tags: recordsOf(value.tags, repair).map((tag) => withId(tag, repair)),
    quickNotes: {
      items: recordsOf(quick.items, repair).map((item) => withId(item, repair)),
      archivedItems: recordsOf(quick.archivedItems, repair).map((item) => withId(item, repair)),
    },
    notebookFolders: repair.notebookFolders,
    sectionFolders: repair.sectionFolders,
    problems,
    carried: {
      top: unknownMembers(value, TOP_MEMBERS),
      library: unknownMembers(library, LIBRARY_MEMBERS),
      quickNotes: unknownMembers(quick, QUICK_MEMBERS),
    },
  };
  if (repair.touched) problems.push("records");
  return parsed;
}
