// Quick notes and their files in ".quick-notes": every change of a quick note's text is saved;
// texts are read from the files the first time the quick notes are shown.
import type { ReadNoteStatus } from "../host/commandTypes";
import { arrayOfLength } from "../host/noteStorage";
import type { QuickNote } from "../store/types";
import { libraryContext, type LibraryContext } from "./context";
import { newId } from "./ids";
import { DEFAULT_QUICK_NOTE_TITLE, quickNoteAutoTitle, titleFollowsContent } from "./autoTitle";
import { joinPath, quickNoteRelativePath } from "./notePaths";
import { deleteQuickNoteFile, saveQuickNoteFile } from "./operations";
import { READ_BATCH } from "./hydrate";

export async function loadQuickNoteContents(ctx: LibraryContext = libraryContext()): Promise<void> {
  const store = ctx.quickNotes;
  if (store.getState().contentsLoaded) return;
  const folder = await ctx.dataFolder();
  if (!folder || ctx.main.getState().storageLoadFailed) return;
  const before = new Map(store.getState().items.map((q) => [q.id, q.content]));
  const ids = [...before.keys()];
  const texts = new Map<string, string>();
  for (let i = 0; i < ids.length; i += READ_BATCH) {
    const batch = ids.slice(i, i + READ_BATCH);
    const paths = batch.map((id) => joinPath(folder.path, quickNoteRelativePath(id)));
    const answer = arrayOfLength<ReadNoteStatus>(await ctx.storage.readNotes(paths).catch(() => null), batch.length);
    batch.forEach((id, k) => {
      const entry = answer?.[k];
      if (entry?.status === "ok") texts.set(id, entry.content);
    });
  }
  // The file wins, unless the text in memory changed while the files were read.
  store.getState().update((s) => ({
    items: s.items.map((q) =>
      texts.has(q.id) && q.content === before.get(q.id) ? { ...q, content: texts.get(q.id)! } : q,
    ),
    contentsLoaded: true,
  }));
}

export function setQuickNoteContent(
  id: string,
  content: string,
  changes: Partial<QuickNote> = {},
  ctx: LibraryContext = libraryContext(),
): Promise<void> {
  let updated: QuickNote | undefined;
  ctx.quickNotes.getState().update((s) => ({
    items: s.items.map((q) => {
      if (q.id !== id) return q;
      const title = titleFollowsContent(q, DEFAULT_QUICK_NOTE_TITLE) ? { title: quickNoteAutoTitle(content) } : {};
      return (updated = { ...q, ...title, ...changes, content, updatedAt: Date.now() });
    }),
  }));
  return updated ? saveQuickNoteFile(updated, ctx) : Promise.resolve();
}

export function createQuickNote(ctx: LibraryContext = libraryContext()): QuickNote {
  const now = Date.now();
  const note: QuickNote = {
    id: newId(),
    title: DEFAULT_QUICK_NOTE_TITLE,
    titleSource: "auto",
    content: "",
    tagIds: [],
    createdAt: now,
    updatedAt: now,
    finalized: false,
  };
  ctx.quickNotes.getState().update((s) => ({ items: [note, ...s.items] }));
  return note;
}

/** Marks a quick note finished (it leaves the drafts) or a draft again. */
export function finishQuickNote(id: string, finished: boolean, ctx: LibraryContext = libraryContext()): void {
  ctx.quickNotes.getState().update((s) => ({
    items: s.items.map((q) => (q.id === id ? { ...q, finalized: finished, updatedAt: Date.now() } : q)),
  }));
}

/**
 * A copy of a quick note under a new id, as a draft placed right after it, with its text written
 * to a file of its own; a title given by hand is followed by " (Copy)".
 */
export async function duplicateQuickNote(
  id: string,
  ctx: LibraryContext = libraryContext(),
): Promise<QuickNote | null> {
  const source = ctx.quickNotes.getState().items.find((q) => q.id === id);
  if (!source) return null;
  const now = Date.now();
  const copy: QuickNote = {
    ...source,
    id: newId(),
    title: source.titleSource === "manual" ? `${source.title} (Copy)` : source.title,
    tagIds: [...source.tagIds],
    createdAt: now,
    updatedAt: now,
    finalized: false,
  };
  ctx.quickNotes.getState().update((s) => {
    const at = s.items.findIndex((q) => q.id === id);
    return { items: [...s.items.slice(0, at + 1), copy, ...s.items.slice(at + 1)] };
  });
  await saveQuickNoteFile(copy, ctx);
  return copy;
}

/** Removes archived quick notes for good, with their files. */
export async function deleteArchivedQuickNotes(ids: string[], ctx: LibraryContext = libraryContext()): Promise<void> {
  ctx.quickNotes.getState().update((s) => ({ archivedItems: s.archivedItems.filter((q) => !ids.includes(q.id)) }));
  await Promise.all(ids.map((id) => deleteQuickNoteFile(id, ctx)));
}

// Archiving keeps the file of a quick note worth keeping (finished, or with text or its own title).
export async function archiveQuickNote(id: string, ctx: LibraryContext = libraryContext()): Promise<void> {
  const item = ctx.quickNotes.getState().items.find((q) => q.id === id);
  if (!item) return;
  ctx.quickNotes.getState().update((s) => ({
    items: s.items.filter((q) => q.id !== id),
    archivedItems: [{ ...item, archivedAt: Date.now() }, ...s.archivedItems],
  }));
  const worth =
    item.finalized ||
    item.content.replace(/<[^>]*>/g, "").trim() !== "" ||
    (item.titleSource === "manual" && item.title.trim() !== "");
  if (!worth) await deleteQuickNoteFile(id, ctx);
}

async function readArchivedQuickNote(id: string, ctx: LibraryContext = libraryContext()): Promise<string> {
  const folder = await ctx.dataFolder();
  if (!folder) return "";
  return ctx.storage.readNote(joinPath(folder.path, quickNoteRelativePath(id))).catch(() => "");
}

export async function restoreQuickNotes(ids: string[], ctx: LibraryContext = libraryContext()): Promise<void> {
  const archived = ctx.quickNotes.getState().archivedItems.filter((q) => ids.includes(q.id));
  const restored = await Promise.all(
    archived.map(async (q) => {
      const { archivedAt: _archivedAt, ...rest } = q;
      return { ...rest, content: q.content || (await readArchivedQuickNote(q.id, ctx)) } as QuickNote;
    }),
  );
  ctx.quickNotes.getState().update((s) => ({
    items: [...restored, ...s.items],
    archivedItems: s.archivedItems.filter((q) => !ids.includes(q.id)),
  }));
  await Promise.all(
    restored.map((q) =>
      saveQuickNoteFile(q, ctx).catch((error) => console.error("Failed to save a restored quick note:", error)),
    ),
  );
}
