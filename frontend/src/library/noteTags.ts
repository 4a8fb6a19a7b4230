// Note tags: the tag list lives in the tags store, a note names its tags by id in `tagIds`. Both go
// to library.json with the rest of the library, so a tag change is a change of the index only.
import type { ArchiveEntry, Note, Notebook, QuickNote, Tag } from "../store/types";
import { libraryContext, type LibraryContext } from "./context";
import { newId } from "./ids";
import { mapNote } from "./tree";
import { cutText } from "../blockeditor/cutText";

const TAG_COLORS = ["#d0883c", "#6f9f6a", "#5c8fc9", "#a07cc5", "#c9606f", "#4fa6a0", "#b59a46", "#8a8f98"];
const MAX_TAG_NAME = 48;

type TagError = "empty" | "exists" | "missing";

// Inner white space collapses; the length is bounded so a name fits a chip.
export function cleanTagName(name: string): string {
  return cutText(name.replace(/\s+/g, " ").trim(), MAX_TAG_NAME);
}

const folded = (name: string) => cleanTagName(name).toLocaleLowerCase();

export function findTagByName(tags: Tag[], name: string): Tag | undefined {
  const wanted = folded(name);
  return tags.find((tag) => folded(tag.name) === wanted);
}

export function isHexColor(value: string): boolean {
  return /^#[0-9a-fA-F]{6}$/.test(value);
}

// A tag by that name (ignoring case), made when there is none yet.
export function ensureTag(name: string, ctx: LibraryContext = libraryContext()): Tag | TagError {
  const clean = cleanTagName(name);
  if (!clean) return "empty";
  const tags = ctx.tags.getState().tags;
  const existing = findTagByName(tags, clean);
  if (existing) return existing;
  const now = Date.now();
  const tag: Tag = {
    id: newId(),
    name: clean,
    description: "",
    color: TAG_COLORS[tags.length % TAG_COLORS.length],
    createdAt: now,
    updatedAt: now,
  };
  ctx.tags.getState().update({ tags: [...tags, tag] });
  return tag;
}

export function renameTag(tagId: string, name: string, ctx: LibraryContext = libraryContext()): TagError | null {
  const clean = cleanTagName(name);
  if (!clean) return "empty";
  const tags = ctx.tags.getState().tags;
  if (!tags.some((t) => t.id === tagId)) return "missing";
  const other = findTagByName(tags, clean);
  if (other && other.id !== tagId) return "exists";
  ctx.tags
    .getState()
    .update({ tags: tags.map((t) => (t.id === tagId ? { ...t, name: clean, updatedAt: Date.now() } : t)) });
  return null;
}

export function setTagColor(tagId: string, color: string, ctx: LibraryContext = libraryContext()): boolean {
  if (!isHexColor(color)) return false;
  const tags = ctx.tags.getState().tags;
  if (!tags.some((t) => t.id === tagId)) return false;
  ctx.tags.getState().update({
    tags: tags.map((t) => (t.id === tagId ? { ...t, color: color.toLowerCase(), updatedAt: Date.now() } : t)),
  });
  return true;
}

const without = <T extends { tagIds?: string[] }>(item: T, tagId: string): T => {
  if (!item.tagIds?.includes(tagId)) return item;
  const rest = item.tagIds.filter((id) => id !== tagId);
  if (rest.length) return { ...item, tagIds: rest };
  const { tagIds: _dropped, ...plain } = item;
  return plain as T;
};

function stripArchive(entry: ArchiveEntry, tagId: string): ArchiveEntry {
  const notes = (list: Note[]) => list.map((n) => without(n, tagId));
  if (entry.type === "note") return { ...entry, note: without(entry.note, tagId) };
  if (entry.type === "folder") {
    return {
      ...entry,
      folder: { ...entry.folder, notes: notes(entry.folder.notes) },
      ...(entry.subfolders ? { subfolders: entry.subfolders.map((f) => ({ ...f, notes: notes(f.notes) })) } : {}),
    };
  }
  return {
    ...entry,
    notebook: { ...entry.notebook, folders: entry.notebook.folders.map((f) => ({ ...f, notes: notes(f.notes) })) },
  };
}

// Removing a tag takes it off every note, archived and quick notes included, so no note keeps an
// id that names nothing.
export function deleteTag(tagId: string, ctx: LibraryContext = libraryContext()): boolean {
  const tags = ctx.tags.getState().tags;
  if (!tags.some((t) => t.id === tagId)) return false;
  const s = ctx.main.getState();
  const notebooks = s.notebooks.map((nb) =>
    nb.folders.some((f) => f.notes.some((n) => n.tagIds?.includes(tagId)))
      ? { ...nb, folders: nb.folders.map((f) => ({ ...f, notes: f.notes.map((n) => without(n, tagId)) })) }
      : nb,
  );
  s.update({ notebooks, trashItems: s.trashItems.map((e) => stripArchive(e, tagId)) });
  const quick = ctx.quickNotes.getState();
  const strip = (list: QuickNote[]) =>
    list.map((q) => (q.tagIds.includes(tagId) ? { ...q, tagIds: q.tagIds.filter((id) => id !== tagId) } : q));
  quick.update({ items: strip(quick.items), archivedItems: strip(quick.archivedItems) });
  ctx.tags.getState().update({ tags: tags.filter((t) => t.id !== tagId) });
  return true;
}

// Sets a note's tags: unknown and repeated ids are dropped, an empty list removes the field.
export function setNoteTags(noteId: string, tagIds: string[], ctx: LibraryContext = libraryContext()): void {
  const known = new Set(ctx.tags.getState().tags.map((t) => t.id));
  const ids = tagIds.filter((id, i) => known.has(id) && tagIds.indexOf(id) === i);
  const s = ctx.main.getState();
  s.update({
    notebooks: mapNote(s.notebooks, noteId, (note) => {
      const { tagIds: _old, ...rest } = note;
      return ids.length ? { ...rest, tagIds: ids } : (rest as Note);
    }),
  });
}

export function tagNote(noteId: string, tagId: string, ctx: LibraryContext = libraryContext()): void {
  const note = noteById(ctx.main.getState().notebooks, noteId);
  if (note && !note.tagIds?.includes(tagId)) setNoteTags(noteId, [...(note.tagIds ?? []), tagId], ctx);
}

export function untagNote(noteId: string, tagId: string, ctx: LibraryContext = libraryContext()): void {
  const note = noteById(ctx.main.getState().notebooks, noteId);
  if (note?.tagIds?.includes(tagId))
    setNoteTags(
      noteId,
      note.tagIds.filter((id) => id !== tagId),
      ctx,
    );
}

function noteById(notebooks: Notebook[], noteId: string): Note | undefined {
  for (const nb of notebooks) for (const f of nb.folders) for (const n of f.notes) if (n.id === noteId) return n;
  return undefined;
}

// The tags of a note in the note's own order, skipping ids that name no tag.
export function tagsOfNote(note: Pick<Note, "tagIds">, tags: Tag[]): Tag[] {
  const byId = new Map(tags.map((t) => [t.id, t]));
  return (note.tagIds ?? []).flatMap((id) => byId.get(id) ?? []);
}

interface TaggedNote {
  notebook: Notebook;
  folderId: string;
  note: Note;
}

export function notesWithTag(notebooks: Notebook[], tagId: string): TaggedNote[] {
  return notebooks.flatMap((notebook) =>
    notebook.folders.flatMap((section) =>
      section.notes.filter((n) => n.tagIds?.includes(tagId)).map((note) => ({ notebook, folderId: section.id, note })),
    ),
  );
}

// Each section's counts, kept while its list of notes is the same object: a change to one note
// counts one section again.
const sectionTagCounts = new WeakMap<Note[], Map<string, number>>();

function countsOf(notes: Note[]): Map<string, number> {
  let counts = sectionTagCounts.get(notes);
  if (!counts) {
    counts = new Map();
    for (const n of notes) for (const id of n.tagIds ?? []) counts.set(id, (counts.get(id) ?? 0) + 1);
    sectionTagCounts.set(notes, counts);
  }
  return counts;
}

// How many live notes carry each tag.
export function tagCounts(notebooks: Notebook[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const nb of notebooks)
    for (const f of nb.folders) for (const [id, n] of countsOf(f.notes)) counts.set(id, (counts.get(id) ?? 0) + n);
  return counts;
}
