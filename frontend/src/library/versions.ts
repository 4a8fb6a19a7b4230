// Version copies of a note in the ".backups" folder, named by the note's id (copies named after
// an older title are taken over); the 50 newest are kept.
import { libraryContext, type LibraryContext } from "./context";
import { joinPath, legacyLookupName, noteRelativePath } from "./notePaths";
import { findNote, mapNote, type NoteLocation } from "./tree";
import { noteTextOf, textHeld } from "./noteTexts";
import { HEADING_TAGS } from "../blockeditor/model";

const KEEP_VERSIONS = 50;

// Elements that start a line of their own; the cells of a table row share one line.
const LINE_TAGS = new Set([
  "P",
  "DIV",
  "LI",
  "UL",
  "OL",
  ...HEADING_TAGS,
  "BLOCKQUOTE",
  "PRE",
  "TABLE",
  "TR",
  "FIGURE",
  "FIGCAPTION",
  "HR",
]);

// The text a reader sees: each paragraph, list item, heading and table row on its own line (the
// cells of a row joined by " | "), blank lines dropped.
export function visibleText(html: string): string {
  if (typeof DOMParser === "undefined")
    return html
      .replace(/<[^>]*>/g, "\n")
      .split("\n")
      .map((l) => l.trim())
      .filter(Boolean)
      .join("\n");
  const lines: string[] = [];
  let current = "";
  const flush = () => {
    lines.push(current);
    current = "";
  };
  const walk = (node: Node) => {
    if (node.nodeType === 3) {
      current += node.nodeValue ?? "";
      return;
    }
    if (!(node instanceof Element)) return;
    const tag = node.tagName;
    if (tag === "BR") return flush();
    if ((tag === "TD" || tag === "TH") && node.previousElementSibling) current += " | ";
    const line = LINE_TAGS.has(tag);
    if (line) flush();
    node.childNodes.forEach(walk);
    if (line) flush();
  };
  walk(new DOMParser().parseFromString(html, "text/html").body);
  flush();
  return lines
    .join("\n")
    .split("\n")
    .map((l) => l.trim())
    .filter(Boolean)
    .join("\n");
}

export interface VersionCopy {
  path: string;
  modifiedAt: number;
}

async function notePaths(ctx: LibraryContext, noteId: string) {
  const folder = await ctx.dataFolder();
  const s = ctx.main.getState();
  const found = findNote(s.notebooks, noteId);
  if (!folder || !found || s.storageLoadFailed) return null;
  return {
    found,
    path: joinPath(folder.path, noteRelativePath(s, found.notebook.id, found.section.id, found.note)),
    backupDir: folder.backupsDir,
  };
}

export async function listVersions(noteId: string, ctx: LibraryContext = libraryContext()): Promise<VersionCopy[]> {
  const folder = await ctx.dataFolder();
  if (!folder) return [];
  const list = await ctx.storage.listBackups(folder.backupsDir, noteId);
  return list.map(([path, modifiedAt]) => ({ path, modifiedAt }));
}

// Steps shared by a checkpoint and a restore: skip when the newest copy reads the same, else
// copy the note file and prune beyond the 50 newest. Answers whether a copy was made.
async function copyUnlessSame(
  ctx: LibraryContext,
  noteId: string,
  path: string,
  backupDir: string,
  content: string,
): Promise<boolean> {
  const newest = (await ctx.storage.listBackups(backupDir, noteId).catch(() => []))[0];
  if (newest) {
    const text = await ctx.storage.readNote(newest[0]).catch(() => null);
    if (text !== null && visibleText(text) === visibleText(content)) return false;
  }
  await ctx.storage.createBackup(path, backupDir, Date.now(), noteId);
  const all = await ctx.storage.listBackups(backupDir, noteId).catch(() => []);
  for (const [old] of all.slice(KEEP_VERSIONS)) {
    await ctx.storage.deleteNote(old).catch((error) => console.error("Failed to prune a version copy:", error));
  }
  return true;
}

// The note's text, in its file: a held text is written first; one still in the file is read
// from it (and the version is not made when it cannot be).
async function savedText(ctx: LibraryContext, where: { path: string; found: NoteLocation }): Promise<string> {
  if (!textHeld(where.found.note, ctx)) return (await noteTextOf(where.found.note.id, ctx)) ?? "";
  // Through the note's queue: never over a file another program changed, whose text the note takes.
  const noteId = where.found.note.id;
  await ctx.queue.saveNoteQueued(`note:${noteId}`, where.path, where.found.note.content);
  return findNote(ctx.main.getState().notebooks, noteId)?.note.content ?? where.found.note.content;
}

export async function createNoteVersion(noteId: string, ctx: LibraryContext = libraryContext()): Promise<boolean> {
  const where = await notePaths(ctx, noteId);
  if (!where) return false;
  const content = await savedText(ctx, where);
  const legacyPrefix = legacyLookupName(where.found.note.title);
  const legacy = await ctx.storage.listBackups(where.backupDir, legacyPrefix).catch(() => []);
  if (legacy.length > 0) await ctx.storage.renameBackups(where.backupDir, legacyPrefix, noteId).catch(() => undefined);
  return copyUnlessSame(ctx, noteId, where.path, where.backupDir, content);
}

// Puts a version's text back as the note's content, keeping the current text as a version first.
export async function restoreNoteVersion(
  noteId: string,
  versionPath: string,
  ctx: LibraryContext = libraryContext(),
): Promise<string | null> {
  const where = await notePaths(ctx, noteId);
  if (!where) return null;
  await copyUnlessSame(ctx, noteId, where.path, where.backupDir, await savedText(ctx, where));
  const text = await ctx.storage.readNote(versionPath);
  await ctx.queue.saveNoteQueued(`note:${noteId}`, where.path, text);
  const s = ctx.main.getState();
  s.update({
    notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, content: text, updatedAt: Date.now() }), Date.now()),
  });
  return text;
}

// Removes one version copy the user chose. Only a copy listed for this note is deleted, so a path
// from the page can never name another file; one that is gone already needs nothing.
export async function deleteNoteVersion(
  noteId: string,
  versionPath: string,
  ctx: LibraryContext = libraryContext(),
): Promise<void> {
  const listed = await listVersions(noteId, ctx);
  if (listed.some((v) => v.path === versionPath)) await ctx.storage.deleteNote(versionPath);
}
