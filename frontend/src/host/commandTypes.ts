// The records the core's commands take and answer, as src/app/commands.def names them. Only JSON
// shapes: the page's own meaning of them lives in the modules that use them.

export interface DataFolderAnswer {
  path: string;
  outcome: "ready" | "moved" | "moveFailed";
}

export interface SystemSpecs {
  ram_gb: number;
  tier: string;
  recommended_model: string;
}

export type ReadNoteStatus =
  { status: "ok"; content: string; stamp?: string } | { status: "missing" } | { status: "error"; error: string };

export interface PathMove {
  from: string;
  to: string;
}

export interface MovedFileQuery {
  dateFolder: string;
  fileName: string;
}

// A note for search_notes: its file relative to the notes folder, and its text only when the page
// holds one not yet saved.
export interface NoteToSearch {
  path: string;
  title: string;
  updatedAt: number;
  html?: string;
}

export interface NoteSearchHit {
  /** Its place among the notes sent. */
  note: number;
  inTitle: boolean;
  snippet: { before: string; match: string; after: string } | null;
  matched: string;
}

export interface NoteSearchAnswer {
  total: number;
  results: NoteSearchHit[];
}

// After the notes folder vanished: where it was renamed to, and the pictures neither in it nor brought back.
export interface VanishedPictures {
  movedTo: string | null;
  missing: string[];
}

export interface ImageAsset {
  ref: string;
  path: string;
  fileSize: number;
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

export type BackupNowAnswer =
  | { status: "saved"; name: string; noteFiles: number; copied: number; linked: number }
  | { status: "skipped"; reason: "empty" | "missing" };

export interface NoteBackupDay {
  name: string;
  noteFiles: number;
  savedAt: number;
}

export interface RestoreEntry {
  target: string;
  sources: string[];
}

export interface RestoreCounts {
  notes: number;
  other: number;
}

// A saved version of a note: its path and when it was last changed, in milliseconds.
export type NoteVersion = [path: string, modifiedMs: number];

export interface ReminderSettings {
  dailySummaryEnabled: boolean;
}

export interface ReminderEvent {
  action: string;
  at: number;
  previousDate: string | null;
}

// A reminder as the reminders file keeps it; the core refuses other values of `status` and `sourceType`.
export interface Reminder {
  id: string;
  title: string;
  description: string;
  dueDate: string;
  dueTime: string | null;
  status: "pending" | "completed" | "deleted";
  sourceType: "note" | "quickNote" | null;
  sourceId: string | null;
  sourceTitle: string | null;
  sourceBlockId: number | null;
  sourceLineText: string | null;
  sourceTaskId: string | null;
  createdAt: number;
  updatedAt: number;
  completedAt: number | null;
  acknowledgedOn: string | null;
  snoozedUntil: number | null;
  history: ReminderEvent[];
}

// The reminders file's contents, which a save answers as written.
export interface ReminderCollection {
  schemaVersion: number;
  revision: number;
  reminders: Reminder[];
  settings: ReminderSettings;
}

// A load's answer: the collection, and whether it came from the backup copy.
export interface LoadedReminders {
  collection: ReminderCollection;
  recoveredFromBackup: boolean;
}

// A misspelt word of a line, in UTF-16 code units.
export interface MisspeltRange {
  start: number;
  end: number;
}

export interface ConvertedSection {
  name: string;
  pages: { title: string; html: string; level: number }[];
  /** Set, without pages, for a section of a notebook that could not be read: why. */
  unreadable?: string;
  /** The places (from 1) among the section's pages of those it lists that could not be read. */
  lostPages?: number[];
}
