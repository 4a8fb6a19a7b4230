// The notes-storage access layer: one operation per core command of the note library, the
// backups and the imports, each passing its arguments under the command's keys and answering
// as the core answers. Shape checks and failure classes are applied by the callers
// (library/), which know the batch they sent.
import { invoke as bridgeInvoke, type Invoke } from "./bridge";
import { readTextFile, writeTextFile } from "./fs";

export type ReadNoteStatus =
  { status: "ok"; content: string } | { status: "missing" } | { status: "error"; error: string };

interface MovedFileQuery {
  dateFolder: string;
  fileName: string;
}

export interface PathMove {
  from: string;
  to: string;
}

export type BackupNowAnswer =
  | { status: "saved"; name: string; noteFiles: number; copied: number; linked: number }
  | { status: "skipped"; reason: "empty" | "missing" };

export interface NoteBackupDay {
  name: string;
  noteFiles: number;
  savedAt: number;
}

interface RestoreEntry {
  target: string;
  sources: string[];
}

export interface ImportFolderScan {
  root: string;
  rootName: string;
  files: { relativePath: string; size: number }[];
  folders: string[];
  skipped: { relativePath: string; reason: string }[];
  skippedCount: number;
  truncated: boolean;
}

export interface ConvertedSection {
  name: string;
  pages: { title: string; html: string; level: number }[];
  /** Set, without pages, for a section of a notebook that could not be read: why. */
  unreadable?: string;
}

// Reading and writing files the user chose in a dialog goes through the shell's file plugin.
interface ChosenFiles {
  writeText(path: string, text: string): Promise<void>;
  readText(path: string): Promise<string>;
}

export interface NoteStorage {
  saveNote(path: string, content: string): Promise<void>;
  readNote(path: string): Promise<string>;
  readNotes(paths: string[]): Promise<unknown>;
  /** readNotes with paths relative to the notes folder. */
  readNotesRelative(relativePaths: string[]): Promise<unknown>;
  findMovedNoteFiles(queries: MovedFileQuery[]): Promise<unknown>;
  moveNotePaths(moves: PathMove[]): Promise<unknown>;
  noteFoldersExist(paths: string[]): Promise<unknown>;
  /** The note files directly inside a folder of the notes folder (absolute path), as paths. */
  listNotes(directory: string): Promise<unknown>;
  listNoteFiles(): Promise<unknown>;
  /** The file's text, or its UTF-8 bytes (sent as the request's own body). */
  saveLibraryIndex(content: string | Uint8Array): Promise<void>;
  readLibraryIndex(): Promise<string | null>;
  saveSettingsFile(content: string): Promise<void>;
  readSettingsFile(): Promise<string | null>;
  backupNotesNow(today: string): Promise<BackupNowAnswer>;
  listNoteBackups(): Promise<NoteBackupDay[]>;
  restoreMissingFromBackup(name: string, notes: RestoreEntry[]): Promise<{ notes: number; other: number }>;
  backupHasNoteFiles(name: string, notes: string[][]): Promise<unknown>;
  noteBackupsFolder(): Promise<string>;
  openNoteBackupsFolder(): Promise<void>;
  deleteNote(path: string): Promise<void>;
  createBackup(notePath: string, backupDir: string, timestamp: number, prefix?: string): Promise<string>;
  listBackups(backupDir: string, noteFilename: string): Promise<[string, number][]>;
  renameBackups(backupDir: string, oldPrefix: string, newPrefix: string): Promise<number>;
  convertOnenote(inputPath: string): Promise<ConvertedSection[]>;
  pickImportFolder(title: string): Promise<ImportFolderScan | null>;
  readImportFile(root: string, relativePath: string): Promise<string>;
  convertOnenoteBytes(fileName: string, bytes: Uint8Array): Promise<ConvertedSection[]>;
  writeChosenTextFile(path: string, text: string): Promise<void>;
  readChosenTextFile(path: string): Promise<string>;
}

// Percent-encodes as a URI component, so a header value is always printable ASCII.
function headerSafeName(name: string): string {
  return encodeURIComponent(name);
}

const shellChosenFiles: ChosenFiles = { writeText: writeTextFile, readText: readTextFile };

export function createNoteStorage(call: Invoke = bridgeInvoke, files: ChosenFiles = shellChosenFiles): NoteStorage {
  return {
    saveNote: (path, content) => call("save_note", { path, content }),
    readNote: (path) => call("read_note", { path }),
    readNotes: (paths) => call("read_notes", { paths }),
    readNotesRelative: (paths) => call("read_notes_relative", { paths }),
    findMovedNoteFiles: (queries) => call("find_moved_note_files", { queries }),
    moveNotePaths: (moves) => call("move_note_paths", { moves }),
    noteFoldersExist: (paths) => call("note_folders_exist", { paths }),
    listNotes: (directory) => call("list_notes", { directory }),
    listNoteFiles: () => call("list_note_files", {}),
    saveLibraryIndex: (content) =>
      typeof content === "string" ? call("save_library_index", { content }) : call("save_library_index_bytes", content),
    readLibraryIndex: () => call("read_library_index", {}),
    saveSettingsFile: (content) => call("save_settings_file", { content }),
    readSettingsFile: () => call("read_settings_file", {}),
    backupNotesNow: (today) => call("backup_notes_now", { today }),
    listNoteBackups: () => call("list_note_backups", {}),
    restoreMissingFromBackup: (name, notes) => call("restore_missing_from_backup", { name, notes }),
    backupHasNoteFiles: (name, notes) => call("backup_has_note_files", { name, notes }),
    noteBackupsFolder: () => call("note_backups_folder", {}),
    openNoteBackupsFolder: () => call("open_note_backups_folder", {}),
    deleteNote: (path) => call("delete_note", { path }),
    createBackup: (notePath, backupDir, timestamp, prefix = "") =>
      call("create_backup", { notePath, backupDir, timestamp, prefix }),
    listBackups: (backupDir, noteFilename) => call("list_backups", { backupDir, noteFilename }),
    renameBackups: (backupDir, oldPrefix, newPrefix) => call("rename_backups", { backupDir, oldPrefix, newPrefix }),
    convertOnenote: (inputPath) => call("convert_onenote", { inputPath }),
    pickImportFolder: (title) => call("pick_import_folder", { title }),
    readImportFile: (root, relativePath) => call("read_import_file", { root, relativePath }),
    convertOnenoteBytes: (fileName, bytes) =>
      call("convert_onenote_bytes", bytes, { headers: { "x-file-name": headerSafeName(fileName) } }),
    writeChosenTextFile: (path, text) => files.writeText(path, text),
    readChosenTextFile: (path) => files.readText(path),
  };
}

// Batch answers are used only when they are an array exactly as long as the batch sent.
export function arrayOfLength<T>(answer: unknown, length: number): T[] | null {
  return Array.isArray(answer) && answer.length === length ? (answer as T[]) : null;
}

// The one access layer of the page; tests install their own over a fake host.
let current: NoteStorage | null = null;

export function noteStorage(): NoteStorage {
  if (!current) current = createNoteStorage();
  return current;
}
