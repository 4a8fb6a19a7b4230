// Reading every note's text at start: first the open notes and the shown section's, in batches
// of 40, shown as soon as they arrive; then the rest in the largest batches the core takes, a few
// at once, put in place together at the end. Batches name their notes relative to the notes
// folder, so the shown notes are asked for before the page knows where that folder is. A missing
// file is looked for at its legacy path, then anywhere under its day's folder name, then in the other
// day folders of its section, then renamed in its own day folder, before unlisted files are taken in
// as new notes; texts held only in memory are written out; unsaved text from the journal is put back.
import { classifyFailure } from "../host/failures";
import { raiseNotice } from "../host/notices";
import type { ReadNoteStatus } from "../host/commandTypes";
import { arrayOfLength } from "../host/noteStorage";
import type { MainStore } from "../store/mainStore";
import type { ArchiveEntry, Section, Note, Notebook } from "../store/types";
import { adoptUnlistedNoteFiles } from "./adoptFiles";
import { textsAtOwnWidth } from "./batchTexts";
import { leaveUnread } from "./noteTexts";
import { fileNameOfPath, findRenamedFiles, takeRenamedFiles, type LostFile } from "./renamedFiles";
import { libraryContext, type LibraryContext } from "./context";
import {
  utcDayOf,
  defaultFolderDir,
  defaultNotebookDir,
  fileNameOf,
  folderDir,
  joinPath,
  legacyLookupName,
  legacyName,
  noteRelativePath,
  notebookDir,
  placedNotes,
  samePath,
  type PlacedNote,
} from "./notePaths";

export const READ_BATCH = 40;
// The core's limit for one read_notes, and how many such reads run at once.
const BULK_READ_BATCH = 500;
const BULK_READS_AT_ONCE = 3;

type Texts = Map<string, string | null>;

// Reads the notes' files; each text read is recorded as what the note's file holds.
async function readBatch(ctx: LibraryContext, notes: { id: string; rel: string }[]): Promise<(string | null)[]> {
  const relativePaths = notes.map((n) => n.rel);
  const answer = await ctx.storage.readNotesRelative(relativePaths, { stamps: true }).catch(() => null);
  const list = arrayOfLength<ReadNoteStatus>(answer, relativePaths.length);
  if (list && list.every((entry) => entry && (entry.status === "ok" || entry.status === "missing"))) {
    const texts = textsAtOwnWidth(list.map((entry) => (entry.status === "ok" ? entry.content : null)));
    list.forEach((entry, k) => {
      if (entry.status === "ok")
        ctx.files.set(notes[k].id, { path: notes[k].rel, stamp: entry.stamp ?? null, text: texts[k]! });
    });
    return texts;
  }
  // The batch failed as a whole (or some of it): read those notes one by one.
  const folder = await ctx.dataFolder();
  return Promise.all(
    relativePaths.map(async (rel, i) => {
      const entry = list?.[i];
      if (entry?.status === "ok") return entry.content;
      if (entry?.status === "missing" || !folder) return null;
      try {
        return await ctx.storage.readNote(joinPath(folder.path, rel));
      } catch (error) {
        if (classifyFailure(error) !== "missing") console.error("Failed to read a note:", error);
        return null;
      }
    }),
  );
}

async function readAll(ctx: LibraryContext, notes: { id: string; rel: string }[], texts: Texts, onBatch?: () => void) {
  for (let i = 0; i < notes.length; i += READ_BATCH) {
    const batch = notes.slice(i, i + READ_BATCH);
    const results = await readBatch(ctx, batch);
    batch.forEach((n, k) => texts.set(n.id, results[k]));
    onBatch?.();
  }
}

// Large batches, several in flight: the core reads them on its workers while the page draws.
async function readBulk(ctx: LibraryContext, notes: { id: string; rel: string }[], texts: Texts) {
  let next = 0;
  const worker = async () => {
    while (next < notes.length) {
      const batch = notes.slice(next, next + BULK_READ_BATCH);
      next += batch.length;
      const results = await readBatch(ctx, batch);
      batch.forEach((n, k) => texts.set(n.id, results[k]));
    }
  };
  await Promise.all(Array.from({ length: BULK_READS_AT_ONCE }, worker));
}

// Texts a note had when reading began; a note edited since keeps the edit.
type Before = Map<string, string>;

// A list is copied only when one of its notes changes.
function withContents(notes: Note[], texts: Texts, before?: Before): Note[] {
  let result: Note[] | null = null;
  notes.forEach((note, i) => {
    const text = texts.get(note.id);
    if (text === undefined || text === null || text === note.content) return;
    if (before && before.has(note.id) && before.get(note.id) !== note.content) return;
    (result ??= notes.slice())[i] = { ...note, content: text };
  });
  return result ?? notes;
}

function sectionsWith(sections: Section[], texts: Texts, before?: Before): Section[] {
  let changed = false;
  const result = sections.map((section) => {
    const notes = withContents(section.notes, texts, before);
    if (notes === section.notes) return section;
    changed = true;
    return { ...section, notes };
  });
  return changed ? result : sections;
}

function applyContents(
  s: Pick<MainStore, "notebooks" | "trashItems">,
  texts: Texts,
  before?: Before,
): { notebooks: Notebook[]; trashItems: ArchiveEntry[] } {
  const notebooks = s.notebooks.map((nb) => {
    const sections = sectionsWith(nb.folders, texts, before);
    return sections === nb.folders ? nb : { ...nb, folders: sections };
  });
  const trashItems = s.trashItems.map((entry): ArchiveEntry => {
    if (entry.type === "note") {
      const [note] = withContents([entry.note], texts, before);
      return note === entry.note ? entry : { ...entry, note };
    }
    if (entry.type === "folder") {
      const [section, ...subsections] = sectionsWith([entry.folder, ...(entry.subfolders ?? [])], texts, before);
      return section === entry.folder && subsections.every((f, i) => f === entry.subfolders?.[i])
        ? entry
        : { ...entry, folder: section, ...(entry.subfolders ? { subfolders: subsections } : {}) };
    }
    const sections = sectionsWith(entry.notebook.folders, texts, before);
    return sections === entry.notebook.folders
      ? entry
      : { ...entry, notebook: { ...entry.notebook, folders: sections } };
  });
  return { notebooks, trashItems };
}

// The path older versions used: default folder names, the day, and the stripped title.
function legacyPath(p: PlacedNote): string {
  return `${defaultNotebookDir(p.notebookId)}/${defaultFolderDir(p.folderId)}/${utcDayOf(p.note.createdAt)}/${legacyLookupName(p.note.title)}.md`;
}

// Texts of notes found moved to another folder are saved back to the notes' paths. `found` gathers
// (in lower case) every file taken for a moved note's, whether or not it was the only one, so that
// no other note takes it for its own.
async function reconnectMoved(
  ctx: LibraryContext,
  root: string,
  s: MainStore,
  missing: PlacedNote[],
  texts: Texts,
  listed: Set<string>,
  found: Set<string>,
): Promise<number> {
  if (missing.length === 0) return 0;
  const queries = missing.flatMap((p) => {
    const day = utcDayOf(p.note.createdAt);
    const names = [fileNameOf(p.note), legacyName(p.note)].filter((n, i, all) => all.indexOf(n) === i);
    return names.map((fileName) => ({ dateFolder: day, fileName }));
  });
  const answer = await ctx.storage.findMovedNoteFiles(queries).catch(() => null);
  const lists = Array.isArray(answer) ? answer : [];
  const current = new Set(
    placedNotes(s.notebooks, s.trashItems).map((p) =>
      noteRelativePath(s, p.notebookId, p.folderId, p.note).toLowerCase(),
    ),
  );
  let q = 0;
  let reconnected = 0;
  for (const p of missing) {
    const count = fileNameOf(p.note) === legacyName(p.note) ? 1 : 2;
    const candidates = new Set<string>();
    for (let k = 0; k < count; k++, q++) {
      for (const rel of Array.isArray(lists[q]) ? lists[q] : [])
        if (typeof rel === "string" && !current.has(rel.toLowerCase())) candidates.add(rel);
    }
    // Moved into another day folder of its own section (by hand, or by a clock put right): found
    // there by name before the file could be taken for a new note.
    if (candidates.size === 0) {
      const names = new Set([fileNameOf(p.note), legacyName(p.note)].map((n) => `${n}.md`.toLowerCase()));
      const section = `${notebookDir(s, p.notebookId)}/${folderDir(s, p.folderId)}/`.toLowerCase();
      for (const rel of listed) {
        const lower = rel.toLowerCase();
        const parts = lower.slice(section.length).split("/");
        if (lower.startsWith(section) && parts.length === 2 && names.has(parts[1]) && !current.has(lower))
          candidates.add(rel);
      }
    }
    for (const rel of candidates) found.add(rel.toLowerCase());
    if (candidates.size !== 1) continue;
    const [rel] = [...candidates];
    current.add(rel.toLowerCase());
    try {
      const text = await ctx.storage.readNote(joinPath(root, rel));
      const target = joinPath(root, noteRelativePath(s, p.notebookId, p.folderId, p.note));
      await ctx.queue.saveNoteQueued(`note:${p.note.id}`, target, text);
      await ctx.storage
        .deleteNote(joinPath(root, rel))
        .catch((error) => console.error("Failed to delete a reconnected note's old file:", error));
      texts.set(p.note.id, text);
      reconnected++;
    } catch (error) {
      console.error("Failed to reconnect a moved note:", error);
    }
  }
  return reconnected;
}

// Notes still missing whose file was renamed in its own day folder take the renamed file (see
// renamedFiles.ts); answers the file name each took. `claimed` names (in lower case) files that
// belong to another note already.
async function reconnectRenamed(
  ctx: LibraryContext,
  root: string,
  s: MainStore,
  all: PlacedNote[],
  texts: Texts,
  listed: Set<string>,
  claimed: string[],
): Promise<Map<string, string>> {
  const lost: LostFile[] = all
    .filter((p) => texts.get(p.note.id) === null)
    .map((p) => ({ id: p.note.id, rel: noteRelativePath(s, p.notebookId, p.folderId, p.note), text: null }));
  if (lost.length === 0) return new Map();
  const named = new Set([
    ...all.map((p) => noteRelativePath(s, p.notebookId, p.folderId, p.note).toLowerCase()),
    ...claimed.map((rel) => rel.toLowerCase()),
  ]);
  const pairs = await findRenamedFiles(
    ctx,
    lost,
    [...listed].filter((rel) => !named.has(rel.toLowerCase())),
  );
  takeRenamedFiles(ctx, root, lost, pairs);
  for (const [id, file] of pairs) texts.set(id, file.text);
  return new Map([...pairs].map(([id, file]) => [id, fileNameOfPath(file.rel)]));
}

// Puts back unsaved text kept in the journal; answers how many notes got text back.
async function restoreJournal(ctx: LibraryContext, root: string, texts: Texts): Promise<string[]> {
  const records = await ctx.journal.readAll();
  const s = ctx.main.getState();
  const live = new Map(placedNotes(s.notebooks, []).map((p) => [p.note.id, p]));
  const restored: string[] = [];
  for (const record of records) {
    const p = live.get(record.noteId);
    const onDisk = texts.get(record.noteId) ?? "";
    if (!p || record.content === onDisk) {
      await ctx.journal.drop(record.noteId);
      continue;
    }
    texts.set(record.noteId, record.content);
    restored.push(record.noteId);
    const path = joinPath(root, noteRelativePath(s, p.notebookId, p.folderId, p.note));
    void ctx.saver.saveNoteWithRetry(record.noteId, path, record.content);
  }
  return restored;
}

interface HydrateHooks {
  // Waits until the shown notes have been drawn, so that the rest of the work does not hold up
  // that frame.
  shown?: () => Promise<void>;
  // File-name and folder repairs that run before the texts past the shown ones are read.
  prepare?: (ctx: LibraryContext) => Promise<void>;
}

// The open notes' texts and the shown section's, asked for together before anything else and
// shown as they arrive, the open notes' first; answers the ids read. The repairs that follow may
// move files but never change a text.
async function readShownNotes(
  ctx: LibraryContext,
  texts: Texts,
  before: Before,
  show: () => void,
): Promise<Set<string>> {
  const s = ctx.main.getState();
  const openIds = new Set([s.activeNoteId, ...s.editorTabs.map((t) => t.noteId)]);
  // Only the shown notes are placed, not the whole library.
  const shown = placedNotes(
    s.notebooks,
    s.trashItems,
    (note, folderId, trashed) => openIds.has(note.id) || (!trashed && folderId === s.activeFolderId),
  );
  for (const p of shown) before.set(p.note.id, p.note.content);
  const rel = (p: PlacedNote) => ({ id: p.note.id, rel: noteRelativePath(s, p.notebookId, p.folderId, p.note) });
  let sectionDone = false;
  // Each batch of open notes is shown unless the section's texts are about to be shown with it.
  const openRead = readAll(ctx, shown.filter((p) => openIds.has(p.note.id)).map(rel), texts, () => {
    if (!sectionDone) show();
  });
  const sectionTexts: Texts = new Map();
  const sectionRead = readBulk(ctx, shown.filter((p) => !openIds.has(p.note.id)).map(rel), sectionTexts);
  void sectionRead.then(
    () => (sectionDone = true),
    () => undefined,
  );
  await openRead;
  await sectionRead;
  for (const [id, text] of sectionTexts) texts.set(id, text);
  show();
  ctx.main.getState().update({ shownNotesRead: true });
  return new Set(shown.map((p) => p.note.id));
}

// The note files where the library puts them (relative paths); none when they cannot be listed,
// so that every note is read.
async function listedNoteFiles(ctx: LibraryContext): Promise<Set<string>> {
  const files = await ctx.storage.listNoteFiles().catch((error) => {
    console.error("Failed to list the note files:", error);
    return [];
  });
  return new Set(Array.isArray(files) ? files.filter((f): f is string => typeof f === "string") : []);
}

export async function hydrateNoteContentsFromFiles(
  ctx: LibraryContext = libraryContext(),
  hooks: HydrateHooks = {},
): Promise<void> {
  const finish = (partial: Partial<MainStore> = {}) =>
    ctx.main.getState().update({ ...partial, shownNotesRead: true, noteContentsHydrated: true });
  if (ctx.main.getState().storageLoadFailed) return finish();
  const texts: Texts = new Map();
  // Texts a note had when reading began; a note edited since keeps the edit. The shown notes' are
  // taken at once, the rest's from this state once the shown notes are drawn.
  const start = ctx.main.getState();
  const before: Before = new Map();
  // What was shown counts as the note's text.
  const show = () => {
    ctx.main.getState().update(applyContents(ctx.main.getState(), texts, before));
    for (const [id, text] of texts) if (text !== null && before.get(id) === "") before.set(id, text);
  };
  // The shown notes are asked for before the notes folder's answer is awaited: the core knows
  // the folder, and the page learns it only after a round trip of its own.
  const shownRead = readShownNotes(ctx, texts, before, show).catch((error) => {
    console.error("Failed to read the shown notes:", error);
    return new Set<string>();
  });
  const folder = await ctx.dataFolder();
  const read = await shownRead;
  if (!folder) return finish();
  const root = folder.path;
  await hooks.shown?.();
  try {
    await hooks.prepare?.(ctx);
  } catch (error) {
    console.error("Failed to prepare note files:", error);
  }
  try {
    const s = ctx.main.getState();
    for (const p of placedNotes(start.notebooks, start.trashItems))
      if (!before.has(p.note.id)) before.set(p.note.id, p.note.content);
    const all = placedNotes(s.notebooks, s.trashItems);
    for (const p of all) if (!before.has(p.note.id)) before.set(p.note.id, p.note.content);
    const rel = (p: PlacedNote) => ({ id: p.note.id, rel: noteRelativePath(s, p.notebookId, p.folderId, p.note) });
    // A shown note found missing may be in a folder the repairs have just found again.
    const toRead = all.filter((p) => !read.has(p.note.id) || texts.get(p.note.id) === null);
    // The other notes' texts stay in their files: a note whose file is listed where the library
    // puts it is only known to be there. Notes the listing does not show, notes with a text in
    // memory and notes with unsaved text in the journal are read, as they may be written below.
    const listed = await listedNoteFiles(ctx);
    const journaled = new Set((await ctx.journal.readAll()).map((record) => record.noteId));
    const unread = toRead.filter((p) => listed.has(rel(p).rel) && p.note.content === "" && !journaled.has(p.note.id));
    const skipped = new Set(unread.map((p) => p.note.id));
    await readBulk(ctx, toRead.filter((p) => !skipped.has(p.note.id)).map(rel), texts);
    leaveUnread(ctx, skipped);

    // Older versions' place for the file.
    for (const p of all) {
      if (texts.get(p.note.id) !== null) continue;
      const legacy = legacyPath(p);
      const current = noteRelativePath(s, p.notebookId, p.folderId, p.note);
      if (samePath(legacy, current)) continue;
      try {
        const text = await ctx.storage.readNote(joinPath(root, legacy));
        texts.set(p.note.id, text);
        await ctx.storage
          .saveNote(joinPath(root, current), text)
          .catch((error) => console.error("Failed to copy a legacy note file:", error));
      } catch {
        // still missing
      }
    }

    const stillMissing = all.filter((p) => texts.get(p.note.id) === null);
    const movedFiles = new Set<string>();
    const reconnected = await reconnectMoved(ctx, root, s, stillMissing, texts, listed, movedFiles);
    if (reconnected > 0) {
      raiseNotice({
        kind: "info",
        title: "noticeReconnectedTitle",
        text: "noticeReconnected",
        params: { count: reconnected },
      });
    }

    // Files renamed in their own folder, found before they could be taken for new notes.
    const renamedNames = await reconnectRenamed(ctx, root, s, all, texts, listed, [
      ...movedFiles,
      ...all.map(legacyPath),
    ]);

    const adopted = await adoptUnlistedNoteFiles(ctx, root, all.map(legacyPath));
    if (adopted > 0) {
      raiseNotice({
        kind: "info",
        title: "noticeFoundNotesTitle",
        text: "noticeFoundNotes",
        params: { count: adopted },
      });
    }

    // Texts held only in memory (a new library's guide, or storage of older versions).
    for (const p of all) {
      const onDisk = texts.get(p.note.id);
      if (p.note.content && (onDisk === null || onDisk === "")) {
        texts.set(p.note.id, p.note.content);
        const note = renamedNames.has(p.note.id) ? { ...p.note, fileName: renamedNames.get(p.note.id) } : p.note;
        const path = joinPath(root, noteRelativePath(s, p.notebookId, p.folderId, note));
        await ctx.storage
          .saveNoteChecked(path, p.note.content, "*")
          .then((stamp) => ctx.files.set(p.note.id, { path, stamp, text: p.note.content }))
          .catch((error) => console.error("Failed to write a note held in memory:", error));
      }
    }

    const restored = await restoreJournal(ctx, root, texts);
    if (restored.length > 0) {
      raiseNotice({
        kind: "info",
        title: "noticeJournalRestoredTitle",
        text: "noticeJournalRestoredText",
        params: { count: restored.length },
      });
    }
    const missingNoteIds = all.filter((p) => !p.trashed && texts.get(p.note.id) === null).map((p) => p.note.id);
    finish({ ...applyContents(ctx.main.getState(), texts, before), missingNoteIds });
  } catch (error) {
    console.error("Failed to load note contents:", error);
    finish(applyContents(ctx.main.getState(), texts, before));
  }
}
