// The notes-storage access layer: one operation per core command of the note library, the
// backups and the imports, each passing its arguments under the command's keys and answering
// as the core answers. Shape checks and failure classes are applied by the callers
// (library/), which know the batch they sent.
import { invoke as bridgeInvoke, type Invoke } from "./bridge";
import { createCommands } from "./commands";
import type {
  BackupNowAnswer,
  ConvertedSection,
  ImportFolderScan,
  MovedFileQuery,
  NoteBackupDay,
  NoteToSearch,
  NoteVersion,
  PathMove,
  RestoreCounts,
  RestoreEntry,
  VanishedPictures,
} from "./commandTypes";
import { readTextFile, writeTextFile } from "./fs";

// Reading and writing files the user chose in a dialog goes through the shell's file plugin.
interface ChosenFiles {
  writeText(path: string, text: string): Promise<void>;
  readText(path: string): Promise<string>;
}

export interface NoteStorage {
  saveNote(path: string, content: string): Promise<void>;
  /**
   * Saves only over the file whose stamp is `expected` ("" for no file, "*" for any) and answers
   * the new file's stamp; a file changed meanwhile fails with `NOTE_CHANGED_OUTSIDE`.
   */
  saveNoteChecked(path: string, content: string, expected: string): Promise<string>;
  readNote(path: string): Promise<string>;
  readNotes(paths: string[]): Promise<unknown>;
  /** readNotes with paths relative to the notes folder; with `stamps`, each text comes with its file's stamp. */
  readNotesRelative(relativePaths: string[], options?: { stamps?: boolean }): Promise<unknown>;
  /** The stamp of each note file (absolute paths), null where there is none. */
  noteFileStamps(paths: string[]): Promise<unknown>;
  findMovedNoteFiles(queries: MovedFileQuery[]): Promise<unknown>;
  /** Find in all notes over a batch of notes, whose files the core reads. */
  searchNotes(query: string, notes: NoteToSearch[], limit: number): Promise<unknown>;
  moveNotePaths(moves: PathMove[]): Promise<unknown>;
  noteFoldersExist(paths: string[]): Promise<unknown>;
  /** The note files directly inside a folder of the notes folder (absolute path), as paths. */
  listNotes(directory: string): Promise<unknown>;
  listNoteFiles(): Promise<unknown>;
  /** The file's text, or its UTF-8 bytes (sent as the request's own body). */
  saveLibraryIndex(content: string | Uint8Array): Promise<void>;
  readLibraryIndex(): Promise<string | null>;
  /** Keeps library.json aside before a save replaces it; answers the copy's file name or null. */
  keepLibraryIndexCopy(unusable: boolean): Promise<string | null>;
  saveSettingsFile(content: string): Promise<void>;
  readSettingsFile(): Promise<string | null>;
  backupNotesNow(today: string): Promise<BackupNowAnswer>;
  listNoteBackups(): Promise<NoteBackupDay[]>;
  restoreMissingFromBackup(name: string, notes: RestoreEntry[]): Promise<RestoreCounts>;
  backupHasNoteFiles(name: string, notes: string[][]): Promise<unknown>;
  noteBackupsFolder(): Promise<string>;
  openNoteBackupsFolder(): Promise<void>;
  deleteNote(path: string): Promise<void>;
  createBackup(notePath: string, backupDir: string, timestamp: number, prefix?: string): Promise<string>;
  listBackups(backupDir: string, noteFilename: string): Promise<NoteVersion[]>;
  renameBackups(backupDir: string, oldPrefix: string, newPrefix: string): Promise<number>;
  convertOnenote(inputPath: string): Promise<ConvertedSection[]>;
  pickImportFolder(title: string): Promise<ImportFolderScan | null>;
  readImportFile(root: string, relativePath: string): Promise<string>;
  convertOnenoteBytes(fileName: string, bytes: Uint8Array): Promise<ConvertedSection[]>;
  writeChosenTextFile(path: string, text: string): Promise<void>;
  readChosenTextFile(path: string): Promise<string>;
  /** After the notes folder vanished: where it went, and the pictures neither there nor brought back. */
  restoreVanishedPictures(names: string[]): Promise<VanishedPictures>;
  openMovedNotesFolder(): Promise<void>;
}

// Percent-encodes as a URI component, so a header value is always printable ASCII.
function headerSafeName(name: string): string {
  return encodeURIComponent(name);
}

const shellChosenFiles: ChosenFiles = { writeText: writeTextFile, readText: readTextFile };

export function createNoteStorage(call: Invoke = bridgeInvoke, files: ChosenFiles = shellChosenFiles): NoteStorage {
  const core = createCommands(call);
  return {
    saveNote: async (path, content) => void (await core.saveNote({ path, content })),
    saveNoteChecked: async (path, content, expected) => String(await core.saveNote({ path, content, expected })),
    readNote: (path) => core.readNote({ path }),
    readNotes: (paths) => core.readNotes({ paths }),
    readNotesRelative: (paths, options) =>
      core.readNotesRelative(options?.stamps ? { paths, stamps: true } : { paths }),
    noteFileStamps: (paths) => core.noteFileStamps({ paths }),
    findMovedNoteFiles: (queries) => core.findMovedNoteFiles({ queries }),
    searchNotes: (query, notes, limit) => core.searchNotes({ query, notes, limit }),
    moveNotePaths: (moves) => core.moveNotePaths({ moves }),
    noteFoldersExist: (paths) => core.noteFoldersExist({ paths }),
    listNotes: (directory) => core.listNotes({ directory }),
    listNoteFiles: () => core.listNoteFiles(),
    saveLibraryIndex: (content) =>
      typeof content === "string" ? core.saveLibraryIndex({ content }) : core.saveLibraryIndexBytes(content),
    readLibraryIndex: () => core.readLibraryIndex(),
    keepLibraryIndexCopy: (unusable) => core.keepLibraryIndexCopy({ unusable }),
    saveSettingsFile: (content) => core.saveSettingsFile({ content }),
    readSettingsFile: () => core.readSettingsFile(),
    backupNotesNow: (today) => core.backupNotesNow({ today }),
    listNoteBackups: () => core.listNoteBackups(),
    restoreMissingFromBackup: (name, notes) => core.restoreMissingFromBackup({ name, notes }),
    backupHasNoteFiles: (name, notes) => core.backupHasNoteFiles({ name, notes }),
    noteBackupsFolder: () => core.noteBackupsFolder(),
    openNoteBackupsFolder: () => core.openNoteBackupsFolder(),
    deleteNote: (path) => core.deleteNote({ path }),
    createBackup: (notePath, backupDir, timestamp, prefix = "") =>
      core.createBackup({ notePath, backupDir, timestamp, prefix }),
    listBackups: (backupDir, noteFilename) => core.listBackups({ backupDir, noteFilename }),
    renameBackups: (backupDir, oldPrefix, newPrefix) => core.renameBackups({ backupDir, oldPrefix, newPrefix }),
    convertOnenote: (inputPath) => core.convertOnenote({ inputPath }),
    pickImportFolder: (title) => core.pickImportFolder({ title }),
    readImportFile: (root, relativePath) => core.readImportFile({ root, relativePath }),
    convertOnenoteBytes: (fileName, bytes) =>
      core.convertOnenoteBytes(bytes, { "x-file-name": headerSafeName(fileName) }),
    writeChosenTextFile: (path, text) => files.writeText(path, text),
    readChosenTextFile: (path) => files.readText(path),
    restoreVanishedPictures: (names) => core.restoreVanishedPictures({ names }),
    openMovedNotesFolder: () => core.openMovedNotesFolder(),
  };
}

// save_note's refusal when the note's file is no longer the one the page knew.
export const NOTE_CHANGED_OUTSIDE = "The note file was changed by another program.";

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
