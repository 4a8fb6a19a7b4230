// An import's files read one after another: each candidate produces its notes, progress is
// reported per file, a failing file is listed with its reason while the others go on, and a
// cancel stops the file being read and the ones after it (nothing has been created at that point).
import type { Attachment, ForeignOptions } from "../../blockeditor/importConvert";
import { CANCELLED, type Slicing } from "../../blockeditor/importWalk";
import type { ImportItem } from "../../library/importPlacement";
import { failureText, isMissingFailure } from "../../host/failures";
import type { StringParams } from "../../strings";
import {
  distinctEnds,
  extensionOf,
  isOneNote,
  NO_PAGES,
  READ_TOO_LARGE,
  type CleanUp,
  type ProduceRun,
} from "./importFiles";

/** An attachment a page carried that was not brought into the note. */
export interface SkippedAttachment extends Attachment {
  file: string;
  page: string;
}

export interface Candidate {
  id: string;
  name: string;
  // "/"-separated folder path inside the import; empty for single files.
  folder: string;
  // The file's full path, where it was chosen by one.
  path?: string;
  size?: number;
  kind?: "onenote";
  produce(run: ProduceRun): Promise<ImportItem[]>;
}

export interface Progress {
  done: number;
  total: number;
  current: string;
}

/**
 * Why a file, or a section of a OneNote notebook, could not be read, said in the interface's own
 * words.
 */
export type FailureReason =
  | "missing"
  | "noAccess"
  | "notAFile"
  | "readTooLarge"
  | "unreadable"
  | "passwordProtected"
  | "oldFormat"
  | "damagedSection"
  | "missingSection"
  | "emptyFile"
  | "notOneNote"
  | "packageTooLarge"
  | "packageTooManyFiles"
  | "damagedPackage"
  | "packageNoNotebook"
  | "noPages"
  | "notExported"
  | "lostPage";

// The converter's words for a section it could not read, as a notebook's answer gives them.
const SECTION_REASONS: Record<string, FailureReason> = {
  passwordProtected: "passwordProtected",
  oldFormat: "oldFormat",
  damaged: "damagedSection",
  missing: "missingSection",
};

// What the converter says of a OneNote file it cannot read, in the interface's words. A package
// that cannot be unpacked is damaged or holds no notebook: it is an export already, so exporting
// again is no advice for it. A section or notebook file whose content cannot be read (OneNote's
// own header, then damage) looks like a copy of a synced folder: exporting it from OneNote helps.
// Anything else (no temporary folder, a page that failed to clean up) keeps the text it came with.
function oneNoteReason(name: string, error: string): Pick<Failure, "reason" | "params"> | null {
  if (error.includes("The section is password-protected")) return { reason: "passwordProtected" };
  if (error.includes("The section was made by OneNote 2007 or earlier")) return { reason: "oldFormat" };
  if (error.endsWith("OneNote file: the file is empty")) return { reason: "emptyFile" };
  if (error.endsWith("OneNote file: not a OneNote file")) return { reason: "notOneNote" };
  const large = /package is too large to unpack \((\d+) MB unpacked\)$/.exec(error);
  if (large) return { reason: "packageTooLarge", params: { size: Number(large[1]) } };
  if (error.includes("package holds too many entries to unpack")) return { reason: "packageTooManyFiles" };
  if (error.includes("package does not contain a .onetoc2 file")) return { reason: "packageNoNotebook" };
  if (error === NO_PAGES) return { reason: "noPages" };
  if (!error.startsWith(CONVERT_FAILED)) return null;
  if (extensionOf(name) !== "onepkg") return { reason: "notExported" };
  // A package's damage is told as such; a fault of this machine's (writing it out) is not.
  return error.startsWith(`${CONVERT_FAILED}I/O failure: `) ? null : { reason: "damagedPackage" };
}

const CONVERT_FAILED = "Failed to convert OneNote file: ";

export interface Failure {
  name: string;
  // What the core or the reader said, for the log.
  error: string;
  // Set where the failure is the file's access rather than its content: what the user is shown.
  reason?: FailureReason;
  // Set for a section of a notebook the file stands for, rather than the file itself.
  section?: true;
  // Set for a page of a section that could not be read, while the section's other pages came in.
  page?: true;
  // The file a section failure belongs to.
  file?: string;
  // What the reason's words name (a package's size).
  params?: StringParams;
}

/** A file whose pages are cleaned up once the review shows, and the attachments they carried. */
interface LaterFile {
  name: string;
  attachments: SkippedAttachment[];
}

/** An item of the outcome whose content is still to be cleaned up. */
interface LaterCleanUp {
  item: ImportItem;
  file: LaterFile;
  cleanUp: CleanUp;
}

interface ReadOutcome {
  items: ImportItem[];
  failures: Failure[];
  // The attachments of pages cleaned up later join this list once their file is cleaned up.
  attachments: SkippedAttachment[];
  // The clean-ups that wait for the review, in the order of the items.
  later: LaterCleanUp[];
  cancelled: boolean;
}

// A failure to reach the file (gone, not allowed, a folder, too large) rather than to read what
// it holds; null for any other.
export function failureReason(error: string): FailureReason | null {
  if (error.includes(READ_TOO_LARGE)) return "readTooLarge";
  if (!/\(os error \d+\)|^Could not read |^forbidden path: /.test(error)) return null;
  if (isMissingFailure(error)) return "missing";
  if (/os error (1|13)(?!\d)/.test(error)) return "noAccess";
  if (/os error 21(?!\d)|not a regular file/.test(error)) return "notAFile";
  return "unreadable";
}

// A file that could not be reached says why in words of our own (the system's text and number go
// to the log), as does a OneNote file the converter could not read; any other file keeps its own
// reason.
function failureOf(name: string, error: unknown): Failure {
  const text = failureText(error);
  const access = failureReason(text);
  const known = access ? { reason: access } : isOneNote(name) ? oneNoteReason(name, text) : null;
  if (known) {
    console.warn(`Import of ${name} failed:`, text);
    return { name, error: text, ...known };
  }
  return { name, error: text };
}

// Failures that would read alike (two notebooks' tables of contents share their name, and each
// misses a section of one name) name their files with as many of their folders as tell them apart.
function tellApart(failures: Failure[], paths: Map<Failure, string>): void {
  const byName = new Map<string, Failure[]>();
  for (const f of failures) byName.set(f.name, [...(byName.get(f.name) ?? []), f]);
  for (const alike of byName.values()) {
    const known = alike.filter((f) => paths.has(f));
    const folders = known.map((f) => paths.get(f)!.split("/").slice(0, -1).filter(Boolean));
    if (new Set(folders.map((path) => path.join("/"))).size < 2) continue;
    distinctEnds(folders).forEach((end, n) => {
      if (end.length) known[n].name = `${end.join("/")}/${known[n].name}`;
    });
  }
}

export async function readCandidates(
  candidates: Candidate[],
  onProgress: (progress: Progress) => void,
  isCancelled: () => boolean = () => false,
  options: ForeignOptions = {},
): Promise<ReadOutcome> {
  const outcome: ReadOutcome = { items: [], failures: [], attachments: [], later: [], cancelled: false };
  const paths = new Map<Failure, string>();
  // OneNote pages after the last file of any other kind are cleaned up once the review shows:
  // clean-ups then still run in the files' order, so tags are made and attachments listed as before.
  let laterFrom = candidates.length;
  while (laterFrom > 0 && candidates[laterFrom - 1].kind === "onenote") laterFrom--;
  for (let index = 0; index < candidates.length; index++) {
    if (isCancelled()) {
      outcome.cancelled = true;
      break;
    }
    const candidate = candidates[index];
    onProgress({ done: index, total: candidates.length, current: candidate.name });
    const found: SkippedAttachment[] = [];
    const lost: Failure[] = [];
    const later: LaterCleanUp[] = [];
    const file: LaterFile = { name: candidate.name, attachments: found };
    const run: ProduceRun = {
      options,
      slicing: { isCancelled },
      attachment: (page, a) => found.push({ ...a, file: candidate.name, page }),
      unreadable: (section, why) =>
        lost.push({
          name: `${candidate.name} › ${section}`,
          error: why,
          reason: SECTION_REASONS[why] ?? "damagedSection",
          section: true,
          file: candidate.name,
        }),
      lostPage: (section, place) =>
        lost.push({
          name: `${candidate.name} › ${section}`,
          error: `page ${place} of the section could not be read`,
          reason: "lostPage",
          params: { place },
          page: true,
          file: candidate.name,
        }),
      ...(index < laterFrom ? {} : { later: (item, cleanUp) => later.push({ item, file, cleanUp }) }),
    };
    try {
      const items = await candidate.produce(run);
      // The core reads a OneNote file in one call, seconds for a large one: a cancel meanwhile
      // leaves its notes out.
      if (isCancelled()) {
        outcome.cancelled = true;
        break;
      }
      outcome.items.push(...items);
      if (later.length === 0) outcome.attachments.push(...found);
      outcome.failures.push(...lost);
      outcome.later.push(...later);
      if (candidate.path) lost.forEach((f) => paths.set(f, candidate.path!));
    } catch (error) {
      if (error instanceof Error && error.message === CANCELLED) {
        outcome.cancelled = true;
        break;
      }
      const failure = failureOf(candidate.name, error);
      outcome.failures.push(failure);
      if (candidate.path) paths.set(failure, candidate.path);
    }
  }
  tellApart(outcome.failures, paths);
  // No report of the end: what follows (the review, or the summary) takes the progress's place in
  // the same turn, so "all read" would never be drawn, only cost a render on the way to the review.
  return outcome;
}

/**
 * Runs the clean-ups that waited for the review, one after another in order: each item's content.
 * A file one of whose pages fails is listed with its reason while the others go on, and none of its
 * pages is kept, as when its pages are cleaned up as it is read; a kept file's attachments join the
 * outcome's. Once cancelled it starts none, so a page small enough to need no pause makes no tag
 * after a cancel.
 */
export async function cleanUpLater(
  outcome: Pick<ReadOutcome, "later" | "failures" | "attachments">,
  slicing: Slicing,
): Promise<Map<ImportItem, string>> {
  const contents = new Map<ImportItem, string>();
  const failed = new Set<LaterFile>();
  for (const [n, { item, file, cleanUp }] of outcome.later.entries()) {
    if (slicing.isCancelled?.()) throw new Error(CANCELLED);
    if (failed.has(file)) continue;
    try {
      contents.set(item, await cleanUp(slicing));
    } catch (error) {
      if (error instanceof Error && error.message === CANCELLED) throw error;
      failed.add(file);
      outcome.failures.push(failureOf(file.name, error));
      for (const other of outcome.later) if (other.file === file) contents.delete(other.item);
      continue;
    }
    if (outcome.later[n + 1]?.file !== file) outcome.attachments.push(...file.attachments);
  }
  return contents;
}
