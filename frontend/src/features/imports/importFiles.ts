// Files chosen or dropped for import turned into notes: which files are taken, the title of each
// note, and the OneNote converter's answer read as pages grouped by section.
import {
  convertForeignPageInSlices,
  convertText,
  type Attachment,
  type ForeignOptions,
} from "../../blockeditor/importConvert";
import { CANCELLED, measure, type Slicing } from "../../blockeditor/importWalk";
import type { ImportItem } from "../../library/importPlacement";
import { storeEmbeddedImages } from "../images/imageAssets";

/** What a file's reading is given: how to write its content, when to pause, where to report what it left out. */
export interface ProduceRun {
  options: ForeignOptions;
  slicing: Slicing;
  attachment(page: string, attachment: Attachment): void;
  /** A section of a notebook that could not be read, by its name in the notebook, and why. */
  unreadable?(section: string, why: string): void;
  /** A page a section lists that could not be read, by its place (from 1) among the section's pages. */
  lostPage?(section: string, place: number): void;
  /**
   * Where given, a page's clean-up waits until the review shows, which needs only its title: the
   * item is listed with no content yet, and `cleanUp` gives the content it is to keep.
   */
  later?(item: ImportItem, cleanUp: CleanUp): void;
}

/** A page's clean-up that waited for the review: the note's content, what it left out reported as it goes. */
export type CleanUp = (slicing: Slicing) => Promise<string>;

// A notebook's table of contents is taken where its path is known (chosen or dropped from the
// file manager): the converter reads the sections beside it.
export const IMPORT_EXTENSIONS = ["md", "markdown", "txt", "html", "htm", "one", "onepkg", "onetoc2"];
export const MAX_IMPORT_BYTES = 20 * 1024 * 1024;
export const MAX_IMPORT_FILES = 2000;

// The converter's answer for a notebook or section that holds no page at all.
export const NO_PAGES = "No readable pages were found in the converted OneNote file.";

export const extensionOf = (name: string) =>
  name.includes(".") ? name.slice(name.lastIndexOf(".") + 1).toLowerCase() : "";
export const isOneNote = (name: string) => ["one", "onepkg", "onetoc2"].includes(extensionOf(name));
const baseName = (name: string) => (name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name);

const folderOfPath = (path: string) => path.slice(0, path.lastIndexOf("/") + 1);

/**
 * The chosen paths without the sections that lie beside a chosen notebook's table of contents: the
 * notebook reads every section of its folder, so such a section would come in twice.
 */
export function withoutNotebookSections(paths: string[]): string[] {
  const notebooks = new Set(paths.filter((path) => extensionOf(path) === "onetoc2").map(folderOfPath));
  return paths.filter((path) => extensionOf(path) !== "one" || !notebooks.has(folderOfPath(path)));
}

interface ImportFile {
  name: string;
  size?: number;
}

interface Skipped {
  name: string;
  reason: "type" | "tooLarge";
}

export function selectImportFiles<F extends ImportFile>(
  files: F[],
): { accepted: F[]; skipped: Skipped[]; truncated: boolean } {
  const accepted: F[] = [];
  const skipped: Skipped[] = [];
  let truncated = false;
  for (const file of files) {
    if (!IMPORT_EXTENSIONS.includes(extensionOf(file.name))) skipped.push({ name: file.name, reason: "type" });
    else if (file.size !== undefined && file.size > MAX_IMPORT_BYTES)
      skipped.push({ name: file.name, reason: "tooLarge" });
    else if (accepted.length >= MAX_IMPORT_FILES) truncated = true;
    else accepted.push(file);
  }
  return { accepted, skipped, truncated };
}

interface OneNoteSection {
  name: string;
  // The section groups it lies in inside its notebook, outermost first.
  groups?: string[];
  pages: { title: string; html: string; level?: number }[];
  unreadable?: string;
  lostPages?: number[];
}

// The notebook a OneNote file stands for: a package is named after it, and a notebook's table of
// contents lies in the notebook's folder. A single section has none.
export function oneNoteNotebookName(path: string): string | undefined {
  const parts = path.split("/");
  const name = parts[parts.length - 1];
  const ext = extensionOf(name);
  if (ext === "onepkg") return baseName(name).trim() || undefined;
  if (ext === "onetoc2") return parts[parts.length - 2]?.trim() || undefined;
  return undefined;
}

const READ_PIECE_BYTES = 1024 * 1024;
// As much as a chosen file read whole may hold.
const MAX_READ_BYTES = 256 * 1024 * 1024;
export const READ_TOO_LARGE = "the file is larger than 256 MiB";

/** Reads `length` bytes from `offset` on; fewer once the file ends. */
type ReadRange = (offset: number, length: number) => Promise<Uint8Array>;

// A file read a piece at a time and decoded as UTF-8 while the pieces come (a character cut
// between two pieces is kept whole), so no step holds the page; a cancel stops it between pieces.
export async function readTextInPieces(
  read: ReadRange,
  slicing: Slicing,
  piece = READ_PIECE_BYTES,
  limit = MAX_READ_BYTES,
): Promise<string> {
  const decoder = new TextDecoder("utf-8");
  const start = performance.now();
  let text = "";
  for (let offset = 0; ;) {
    if (slicing.isCancelled?.()) throw new Error(CANCELLED);
    const bytes = await read(offset, piece);
    offset += bytes.length;
    if (offset > limit) throw new Error(READ_TOO_LARGE);
    text += decoder.decode(bytes, { stream: true });
    if (bytes.length < piece) {
      measure("read", start);
      return text + decoder.decode();
    }
  }
}

// As long as a note's title taken from a page's text may be: a page without a title is named
// after its first paragraph, which can be a whole passage.
const MAX_PAGE_TITLE = 80;

// A page's title as one line of at most MAX_PAGE_TITLE characters, cut at a word where one ends
// near the limit.
function pageTitle(title: string): string {
  const line = title.replace(/\s+/g, " ").trim();
  const chars = [...line];
  if (chars.length <= MAX_PAGE_TITLE) return line;
  const cut = chars.slice(0, MAX_PAGE_TITLE - 1).join("");
  const space = cut.lastIndexOf(" ");
  return `${space > cut.length / 2 ? cut.slice(0, space) : cut}…`;
}

// A sub-page's level as the converter gives it (0 for a page of its own); OneNote nests pages at
// most two deep.
const subPageLevel = (level: number | undefined) => (Number.isInteger(level) && level! > 0 ? Math.min(level!, 2) : 0);

// Each page of each converted section, in order; sections are kept by their trimmed names. `path`
// is the file's path (its name alone when dropped): a notebook's pages carry the notebook's name,
// a single section's the folders it lies in.
export async function oneNoteItems(sections: OneNoteSection[], run: ProduceRun, path = ""): Promise<ImportItem[]> {
  const notebook = oneNoteNotebookName(path);
  const folders = notebook ? [] : path.split("/").slice(0, -1).filter(Boolean);
  const items: ImportItem[] = [];
  for (const section of sections) {
    if (section.unreadable) run.unreadable?.(section.name, section.unreadable);
    section.lostPages?.forEach((place) => run.lostPage?.(section.name.trim(), place));
    for (const page of section.pages) {
      const title = pageTitle(page.title) || "Untitled Page";
      const item: ImportItem = {
        title,
        content: "",
        onenoteSection: section.name.trim(),
        ...(section.groups?.length ? { onenoteGroups: section.groups.map((g) => g.trim()) } : {}),
        ...(notebook ? { notebook } : {}),
        ...(folders.length ? { onenoteFolders: folders } : {}),
        ...(subPageLevel(page.level) ? { pageLevel: subPageLevel(page.level) } : {}),
      };
      const cleanUp: CleanUp = async (slicing) => {
        // The converter gives the page's title beside its HTML, which holds none.
        const options = { ...run.options, pageTitle: pageTitle(page.title) };
        const converted = await convertForeignPageInSlices(page.html, options, slicing);
        converted.attachments.forEach((a) => run.attachment(title, a));
        return converted.html;
      };
      if (run.later) run.later(item, cleanUp);
      else item.content = await cleanUp(run.slicing);
      items.push(item);
    }
  }
  return items;
}

// Each path's shortest end (a path being a list of folder names) that no other path ends in.
export function distinctEnds(paths: string[][]): string[][] {
  const end = (path: string[], n: number) => path.slice(-n).join("/");
  return paths.map((path) => {
    let n = 1;
    while (n < path.length && paths.some((other) => other !== path && end(other, n) === end(path, n))) n++;
    return path.slice(-n);
  });
}

/**
 * Sections of one name and place that came from different files are kept apart. Where any such
 * place is shared, every notebook's pages are placed under their notebook's name; single sections
 * that still share a place are placed under the folders they were chosen from, as many of the
 * folders' last names as tell each apart, also from a notebook of one of those names. Changes the
 * items in place (the clean-ups that wait for the review know them by identity).
 */
export function keepSectionsApart(items: ImportItem[]): void {
  const oneNote = items.filter((i) => i.onenoteSection !== undefined);
  const place = (item: ImportItem) => [...(item.onenoteGroups ?? []), item.onenoteSection].join("\u0000");
  const fileOf = (item: ImportItem) =>
    item.notebook ? `\u0001${item.notebook}` : (item.onenoteFolders ?? []).join("/");
  const filesAt = (list: ImportItem[]) => {
    const at = new Map<string, Map<string, string[]>>();
    for (const item of list) {
      const files = at.get(place(item)) ?? new Map<string, string[]>();
      files.set(fileOf(item), item.onenoteFolders ?? []);
      at.set(place(item), files);
    }
    return at;
  };
  if (![...filesAt(oneNote).values()].some((files) => files.size > 1)) return;
  for (const item of oneNote) if (item.notebook) item.onenoteGroups = [item.notebook, ...(item.onenoteGroups ?? [])];
  const notebookPlaces = new Set(oneNote.filter((i) => i.notebook).map(place));
  const single = oneNote.filter((i) => !i.notebook);
  for (const [at, files] of filesAt(single)) {
    if (files.size < 2) continue;
    const paths = [...files.values()];
    // A folder may bear a notebook's name: such an end takes one folder more, where there is one.
    const ends = distinctEnds(paths).map((end, n) => {
      let out = end;
      while (out.length < paths[n].length && notebookPlaces.has([...out, at].join("\u0000")))
        out = paths[n].slice(-(out.length + 1));
      return out;
    });
    const endOf = new Map([...files.keys()].map((file, n) => [file, ends[n]]));
    for (const item of single)
      if (place(item) === at) item.onenoteGroups = [...endOf.get(fileOf(item))!, ...(item.onenoteGroups ?? [])];
  }
}

export async function textItem(
  fileName: string,
  text: string,
  run: ProduceRun,
  folders?: string[],
): Promise<ImportItem> {
  const ext = extensionOf(fileName);
  if (ext === "html" || ext === "htm") {
    const converted = await convertForeignPageInSlices(text, run.options, run.slicing);
    const title = converted.title || baseName(fileName);
    converted.attachments.forEach((a) => run.attachment(title, a));
    return { title, content: converted.html, folders };
  }
  return { title: baseName(fileName), content: convertText(text), folders };
}

// Embedded pictures of every imported note become stored files before the note is kept.
export async function withStoredImages(items: ImportItem[]): Promise<ImportItem[]> {
  const out: ImportItem[] = [];
  for (const item of items) out.push({ ...item, content: await storeEmbeddedImages(item.content) });
  return out;
}
