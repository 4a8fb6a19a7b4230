// Where imported files come from: the import dialog, the OneNote dialog, the PDF dialog, a folder
// picked for import, and files or folders dropped onto the page. Each source gives the files it
// takes as candidates (read only when the import runs) and the ones it passed over.
import type { ConvertedSection, ImportFolderScan } from "../../host/commandTypes";
import { measure } from "../../blockeditor/importWalk";
import { noteStorage, type NoteStorage } from "../../host/noteStorage";
import { openFile, openFiles } from "../../host/dialog";
import { readDir, readFile, readFileRange } from "../../host/fs";
import type { ImportItem } from "../../library/importPlacement";
import { fromDroppedPath, walkDroppedFolder, type DroppedEntry, type FolderListingEntry } from "./folderWalk";
import {
  extensionOf,
  IMPORT_EXTENSIONS,
  MAX_IMPORT_FILES,
  isOneNote,
  oneNoteItems,
  selectImportFiles,
  textItem,
  withoutNotebookSections,
} from "./importFiles";
import { readTextInPieces } from "./importFiles";
import type { Candidate } from "./importRun";
import { NO_PDF_TEXT, pdfNote, readPdfPieces } from "./pdfText";

export interface PassedOver {
  // The file's name, or its path inside an imported folder.
  name: string;
  reason: string;
}

export interface Selection {
  candidates: Candidate[];
  skipped: PassedOver[];
  // Every entry passed over, also those beyond the listed ones.
  skippedCount: number;
  truncated: boolean;
}

export interface SourceDeps {
  storage: NoteStorage;
  readBytes(path: string): Promise<Uint8Array>;
  readRange(path: string, offset: number, length: number): Promise<Uint8Array>;
  pdfPieces: typeof readPdfPieces;
  listFolder(path: string): Promise<FolderListingEntry[]>;
}

const defaults = (): SourceDeps => ({
  storage: noteStorage(),
  readBytes: readFile,
  readRange: readFileRange,
  pdfPieces: readPdfPieces,
  listFolder: readDir,
});
const nameOfPath = (path: string) => path.slice(path.lastIndexOf("/") + 1);
const isHtml = (name: string) => ["html", "htm"].includes(extensionOf(name));

const empty = (): Selection => ({ candidates: [], skipped: [], skippedCount: 0, truncated: false });

function selection<F extends { name: string; size?: number }>(
  files: F[],
  toCandidate: (file: F) => Candidate,
): Selection {
  const picked = selectImportFiles(files);
  return {
    candidates: picked.accepted.map(toCandidate),
    skipped: picked.skipped,
    skippedCount: picked.skipped.length,
    truncated: picked.truncated,
  };
}

// A OneNote file's sections as the converter answers them; the review waits for this answer
// before anything else, so its time is measured.
async function converted(convert: () => Promise<ConvertedSection[]>): Promise<ConvertedSection[]> {
  const start = performance.now();
  const sections = await convert();
  measure("convert", start);
  return sections;
}

// A chosen path: OneNote files through the converter, the others read as text.
function pathCandidate(path: string, deps: SourceDeps): Candidate {
  const name = nameOfPath(path);
  if (isOneNote(name)) {
    return {
      id: `path:${path}`,
      name,
      folder: "",
      path,
      kind: "onenote",
      produce: async (run) => oneNoteItems(await converted(() => deps.storage.convertOnenote(path)), run, path),
    };
  }
  return {
    id: `path:${path}`,
    name,
    folder: "",
    produce: async (run) => [await textItem(name, await chosenText(path, deps, run), run)],
  };
}

// A chosen HTML file is read in pieces and decoded as they come: a large page handed over as one
// text, or as one block of bytes, would hold the window while it arrives.
async function chosenText(path: string, deps: SourceDeps, run: Parameters<Candidate["produce"]>[0]): Promise<string> {
  if (!isHtml(nameOfPath(path))) return deps.storage.readChosenTextFile(path);
  return readTextInPieces((offset, length) => deps.readRange(path, offset, length), run.slicing);
}

const IMPORT_FILTER = { name: "Markdown, text, HTML, OneNote", extensions: IMPORT_EXTENSIONS };
const ONENOTE_FILTERS = [
  { name: "OneNote & HTML", extensions: ["one", "onetoc2", "onepkg", "html", "htm"] },
  { name: "OneNote", extensions: ["one", "onetoc2", "onepkg"] },
  { name: "HTML", extensions: ["html", "htm"] },
];

export function pathsSelection(paths: string[], deps = defaults()): Selection {
  return selection(
    withoutNotebookSections(paths).map((path) => ({ name: nameOfPath(path), path })),
    (file) => pathCandidate(file.path, deps),
  );
}

export async function chooseFiles(title: string, deps = defaults()): Promise<Selection | null> {
  const paths = await openFiles({ title, filters: [IMPORT_FILTER] });
  return paths.length ? pathsSelection(paths, deps) : null;
}

// The OneNote dialog: a notebook (.onetoc2) as well as sections and packages, and HTML pages.
export async function chooseOneNote(title: string, deps = defaults()): Promise<Selection | null> {
  const paths = await openFiles({ title, filters: ONENOTE_FILTERS });
  if (!paths.length) return null;
  return {
    ...empty(),
    candidates: withoutNotebookSections(paths).map((path): Candidate => {
      const name = nameOfPath(path);
      if (isHtml(name))
        return {
          id: `path:${path}`,
          name,
          folder: "",
          produce: async (run) => [await textItem(name, await chosenText(path, deps, run), run)],
        };
      return {
        id: `path:${path}`,
        name,
        folder: "",
        path,
        kind: "onenote",
        produce: async (run) => oneNoteItems(await converted(() => deps.storage.convertOnenote(path)), run, path),
      };
    }),
  };
}

export function pdfCandidate(path: string, deps = defaults()): Candidate {
  const name = nameOfPath(path);
  return {
    id: `path:${path}`,
    name,
    folder: "",
    produce: async () => {
      const note = pdfNote(name, await deps.pdfPieces(await deps.readBytes(path)));
      if (!note) throw new Error(NO_PDF_TEXT);
      return [note];
    },
  };
}

export async function choosePdf(title: string, deps = defaults()): Promise<Selection | null> {
  const path = await openFile({ title, filters: [{ name: "PDF", extensions: ["pdf"] }] });
  return path ? { ...empty(), candidates: [pdfCandidate(path, deps)] } : null;
}

// A folder picked in the folder dialog, scanned by the core; its files are read when imported.
export function folderSelection(scan: ImportFolderScan, deps = defaults()): Selection {
  return {
    candidates: scan.files.map((file): Candidate => {
      const parts = file.relativePath.split("/");
      const name = parts[parts.length - 1];
      const folders = [scan.rootName, ...parts.slice(0, -1)];
      return {
        id: `folder:${scan.root}:${file.relativePath}`,
        name,
        folder: folders.join("/"),
        size: file.size,
        produce: async (run) => [
          await textItem(name, await deps.storage.readImportFile(scan.root, file.relativePath), run, folders),
        ],
      };
    }),
    skipped: scan.skipped.map((s) => ({ name: `${scan.rootName}/${s.relativePath}`, reason: s.reason })),
    skippedCount: scan.skippedCount,
    truncated: scan.truncated,
  };
}

export async function chooseFolder(title: string, deps = defaults()): Promise<Selection | null> {
  const scan = await deps.storage.pickImportFolder(title);
  return scan ? folderSelection(scan, deps) : null;
}

// A dropped file's text, read and decoded a piece at a time as a chosen file is.
const fileText = (file: Blob, run: Parameters<Candidate["produce"]>[0]) =>
  readTextInPieces(
    async (offset, length) => new Uint8Array(await file.slice(offset, offset + length).arrayBuffer()),
    run.slicing,
  );

// Files dropped as browser files: OneNote files go to the converter as bytes, the rest as text.
function droppedFileCandidate(file: File, deps: SourceDeps): Candidate {
  if (isOneNote(file.name)) {
    return {
      id: `drop:${file.name}`,
      name: file.name,
      folder: "",
      size: file.size,
      kind: "onenote",
      produce: async (run) =>
        oneNoteItems(
          await converted(async () =>
            deps.storage.convertOnenoteBytes(file.name, new Uint8Array(await file.arrayBuffer())),
          ),
          run,
          file.name,
        ),
    };
  }
  return {
    id: `drop:${file.name}`,
    name: file.name,
    folder: "",
    size: file.size,
    produce: async (run) => [await textItem(file.name, await fileText(file, run), run)],
  };
}

export const droppedFilesSelection = (files: File[], deps = defaults()) =>
  selection(files, (file) => droppedFileCandidate(file, deps));

// Loose dropped files (already selected) and dropped folders, each folder walked in the page; the
// limits count over the whole drop.
export async function droppedSelection(loose: Selection, folders: DroppedEntry[]): Promise<Selection> {
  const result: Selection = { ...loose, candidates: [...loose.candidates], skipped: [...loose.skipped] };
  for (const root of folders) {
    const walk = await walkDroppedFolder(root);
    for (const walked of walk.files) {
      const folders = walked.folder.split("/");
      result.candidates.push({
        id: `drop:${walked.folder}/${walked.name}`,
        name: walked.name,
        folder: walked.folder,
        size: walked.file.size,
        produce: async (run): Promise<ImportItem[]> => [
          await textItem(walked.name, await walked.file.text(), run, folders),
        ],
      });
    }
    result.skipped.push(...walk.skipped.map((s) => ({ name: s.path, reason: s.reason })));
    result.skippedCount += walk.skippedCount;
    result.truncated ||= walk.truncated;
  }
  if (result.candidates.length > MAX_IMPORT_FILES) {
    result.candidates.length = MAX_IMPORT_FILES;
    result.truncated = true;
  }
  return result;
}

// Paths dropped from the file manager: a path the shell lists is a folder, any other a file.
export async function droppedPathsSelection(paths: string[], deps = defaults()): Promise<Selection> {
  const files: string[] = [];
  const folders: DroppedEntry[] = [];
  for (const path of paths) {
    try {
      const entries = await deps.listFolder(path);
      folders.push(
        fromDroppedPath(
          path,
          async (p) => (p === path ? entries : deps.listFolder(p)),
          deps.storage.readChosenTextFile,
        ),
      );
    } catch {
      files.push(path);
    }
  }
  return droppedSelection(pathsSelection(files, deps), folders);
}
