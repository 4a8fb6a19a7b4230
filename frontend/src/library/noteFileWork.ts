// The file work under the library's operations: where a note's file is, and moving, saving and
// deleting it through the note's queue. Nothing is written while the library failed to load.
import { failureText, isMissingFailure } from "../host/failures";
import type { MainStore } from "../store/mainStore";
import type { LibraryContext } from "./context";
import { joinPath, noteRelativePath, placedNotes, samePath, type PlacedNote } from "./notePaths";
import { findNote, mapNote } from "./tree";

export const noteKey = (id: string) => `note:${id}`;
export const quickKey = (id: string) => `quick-note:${id}`;

export function state(ctx: LibraryContext): MainStore {
  return ctx.main.getState();
}

// Nothing is written while the initial library stands in for one that could not be loaded.
export async function absolute(ctx: LibraryContext, relative: string): Promise<string | null> {
  if (state(ctx).storageLoadFailed) return null;
  const folder = await ctx.dataFolder();
  return folder ? joinPath(folder.path, relative) : null;
}

export function relativeOf(s: MainStore, noteId: string): string | null {
  const found = findNote(s.notebooks, noteId);
  return found ? noteRelativePath(s, found.notebook.id, found.section.id, found.note) : null;
}

export function placed(s: MainStore): PlacedNote[] {
  return placedNotes(s.notebooks, s.trashItems);
}

// Whether a note other than `exceptId` has its file at this relative path.
function pathUsedByOther(s: MainStore, relative: string, exceptId: string): boolean {
  return placed(s).some(
    (p) => p.note.id !== exceptId && samePath(noteRelativePath(s, p.notebookId, p.folderId, p.note), relative),
  );
}

export function log(what: string) {
  return (error: unknown) => console.error(what, error);
}

// The move rule: read the old file, save the text (memory's when it has one) under the new
// path, then delete the old file unless another note still points at it.
export function moveNoteFile(ctx: LibraryContext, noteId: string, fromRel: string, toRel: string): Promise<void> {
  if (fromRel === toRel) return Promise.resolve();
  if (samePath(fromRel, toRel)) return renameCaseOnly(ctx, noteId, fromRel, toRel);
  return ctx.queue.enqueueFileWork(noteKey(noteId), async (rewrite) => {
    const from = await absolute(ctx, fromRel);
    const to = await absolute(ctx, toRel);
    if (!from || !to) return;
    let fileText: string | null = null;
    try {
      fileText = await ctx.storage.readNote(rewrite(from));
    } catch (error) {
      if (!isMissingFailure(error)) throw error;
    }
    const memory = findNote(state(ctx).notebooks, noteId)?.note.content ?? "";
    // Another program changed the file since the page read it: its text goes along, unless the
    // note holds typing of its own too, when the old file is left where it is with that text.
    const known = ctx.files.get(noteId);
    const outside = known !== undefined && fileText !== null && fileText !== known.text;
    const takeFile = outside && (memory === known.text || memory === "");
    const text = (takeFile ? fileText : memory || fileText) ?? "";
    const stamp = await ctx.storage.saveNoteChecked(rewrite(to), text, "*");
    ctx.files.set(noteId, { path: rewrite(to), stamp, text });
    if (takeFile) {
      const s = state(ctx);
      s.update({ notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, content: text })) });
    }
    if (fileText !== null && !(outside && !takeFile) && !pathUsedByOther(state(ctx), fromRel, noteId)) {
      await ctx.storage.deleteNote(rewrite(from)).catch(log("Failed to delete the note's old file:"));
    }
  });
}

// Names differing only in case are two files here, so such a rename really renames the file
// (in place, nothing deleted); when it fails the note keeps its old name.
export function renameCaseOnly(ctx: LibraryContext, noteId: string, fromRel: string, toRel: string): Promise<void> {
  return ctx.queue.enqueueFileWork(noteKey(noteId), async () => {
    if (state(ctx).storageLoadFailed) return;
    const answer = await ctx.storage
      .moveNotePaths([{ from: fromRel, to: toRel }])
      .catch((error) => [failureText(error)]);
    const result = Array.isArray(answer) && answer.length === 1 ? answer[0] : "No answer";
    if (result === null) return;
    const oldName = fromRel.slice(fromRel.lastIndexOf("/") + 1, -".md".length);
    const s = state(ctx);
    s.update({ notebooks: mapNote(s.notebooks, noteId, (note) => ({ ...note, fileName: oldName })) });
    console.error("Failed to rename a note's file:", result);
  });
}

export async function saveQueued(
  ctx: LibraryContext,
  noteId: string,
  relative: string,
  content: string,
): Promise<void> {
  const path = await absolute(ctx, relative);
  if (path) await ctx.queue.saveNoteQueued(noteKey(noteId), path, content);
}

export async function deleteIfUnshared(ctx: LibraryContext, noteId: string, relative: string): Promise<void> {
  if (pathUsedByOther(state(ctx), relative, noteId)) return;
  const path = await absolute(ctx, relative);
  if (!path) return;
  await ctx.queue
    .enqueueFileWork(noteKey(noteId), (rewrite) => ctx.storage.deleteNote(rewrite(path)))
    .catch(log("Failed to delete a note file:"));
}
