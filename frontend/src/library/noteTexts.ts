// Which note texts the page holds. At start the page reads only what it shows (the open notes and
// the shown section's); every other note's text stays in its file until something asks for it.
// Such a note has "" in the store, which is not its text: `textHeld` tells the two apart, and
// `noteTexts` reads what is not held from the notes folder. Nothing may write a note, or decide
// it is empty, from a text that is not held.
import type { ReadNoteStatus } from "../host/commandTypes";
import { arrayOfLength } from "../host/noteStorage";
import type { Note } from "../store/types";
import { textsAtOwnWidth } from "./batchTexts";
import { libraryContext, type LibraryContext } from "./context";
import { noteRelativePath, placedNotes } from "./notePaths";

// The core's limit for one read_notes.
const READ_BATCH = 500;

// Notes whose text was left in its file at start, per library (a test builds several).
const unreadBy = new WeakMap<object, Set<string>>();

function unreadOf(ctx: LibraryContext): Set<string> {
  let unread = unreadBy.get(ctx.main);
  if (!unread) unreadBy.set(ctx.main, (unread = new Set()));
  return unread;
}

/** Start-up left these notes' texts in their files. */
export function leaveUnread(ctx: LibraryContext, ids: Iterable<string>): void {
  const unread = unreadOf(ctx);
  for (const id of ids) unread.add(id);
}

/** Whether the store's `content` of the note is its text (a note with any text always is). */
export function textHeld(note: Pick<Note, "id" | "content">, ctx: LibraryContext = libraryContext()): boolean {
  return note.content !== "" || !unreadOf(ctx).has(note.id);
}

export class NoteTextUnavailable extends Error {
  constructor(
    readonly noteId: string,
    readonly title: string,
  ) {
    super("A note's text could not be read from its file.");
  }
}

// The relative paths of the notes (in the library or its archive) whose texts are not held.
function unheldPaths(
  ctx: LibraryContext,
  ids: readonly string[],
  { archive = true, empty = false }: { archive?: boolean; empty?: boolean } = {},
): Map<string, string> {
  const s = ctx.main.getState();
  const unread = unreadOf(ctx);
  const wanted = new Set(empty ? ids : ids.filter((id) => unread.has(id)));
  const paths = new Map<string, string>();
  if (wanted.size === 0) return paths;
  for (const p of placedNotes(s.notebooks, archive ? s.trashItems : [], (note) => wanted.has(note.id))) {
    if (empty ? p.note.content === "" : !textHeld(p.note, ctx))
      paths.set(p.note.id, noteRelativePath(s, p.notebookId, p.folderId, p.note));
  }
  return paths;
}

type Read = Map<
  string,
  { status: "ok"; text: string; rel: string; stamp: string | null } | { status: "missing" } | { status: "failed" }
>;

// With `stamps`, each text comes with its file's stamp, for texts the note will hold.
async function readFiles(ctx: LibraryContext, paths: Map<string, string>, stamps = false): Promise<Read> {
  const read: Read = new Map();
  const entries = [...paths];
  for (let i = 0; i < entries.length; i += READ_BATCH) {
    const batch = entries.slice(i, i + READ_BATCH);
    const answer = arrayOfLength<ReadNoteStatus>(
      await ctx.storage
        .readNotesRelative(
          batch.map(([, rel]) => rel),
          stamps ? { stamps } : undefined,
        )
        .catch((error) => {
          console.error("Failed to read note texts:", error);
          return null;
        }),
      batch.length,
    );
    const texts = textsAtOwnWidth(batch.map((_, k) => (answer?.[k]?.status === "ok" ? answer[k].content : null)));
    batch.forEach(([id, rel], k) => {
      const text = texts[k];
      const entry = answer?.[k];
      const stamp = entry?.status === "ok" ? (entry.stamp ?? null) : null;
      read.set(
        id,
        text !== null
          ? { status: "ok", text, rel, stamp }
          : entry?.status === "missing"
            ? { status: "missing" }
            : { status: "failed" },
      );
    });
  }
  return read;
}

/**
 * The texts of the notes: the held ones from the store, the others from their files. Rejects with
 * `NoteTextUnavailable` when a text is neither held nor readable, so no caller goes on with "".
 * Notes not in the library are left out of the answer. With `emptyFromFile`, a held empty text
 * gives way to its file's, when there is one.
 */
export async function noteTexts(
  ctx: LibraryContext,
  ids: readonly string[],
  { emptyFromFile = false } = {},
): Promise<Map<string, string>> {
  const paths = unheldPaths(ctx, ids, { empty: emptyFromFile });
  const read = await readFiles(ctx, paths);
  const s = ctx.main.getState();
  const wanted = new Set(ids);
  const texts = new Map<string, string>();
  for (const p of placedNotes(s.notebooks, s.trashItems, (note) => wanted.has(note.id))) {
    const entry = read.get(p.note.id);
    if (textHeld(p.note, ctx)) {
      texts.set(p.note.id, entry?.status === "ok" ? entry.text : p.note.content);
      continue;
    }
    if (entry?.status !== "ok") throw new NoteTextUnavailable(p.note.id, p.note.title);
    texts.set(p.note.id, entry.text);
  }
  return texts;
}

/** One note's text (see `noteTexts`); null when no such note. */
export async function noteTextOf(noteId: string, ctx: LibraryContext = libraryContext()): Promise<string | null> {
  return (await noteTexts(ctx, [noteId])).get(noteId) ?? null;
}

const loading = new WeakMap<object, Map<string, Promise<void>>>();

/**
 * Puts the texts of the notes into the store, for notes that are shown. A file found missing
 * counts as an empty text (as at start); a read that fails leaves the note as it was, to try again.
 */
export function loadNoteTexts(ctx: LibraryContext, ids: readonly string[]): Promise<void> {
  let inFlight = loading.get(ctx.main);
  if (!inFlight) loading.set(ctx.main, (inFlight = new Map()));
  const pending = inFlight;
  // Only the library's notes are put in place; the archive's are read when asked for.
  const paths = unheldPaths(ctx, ids, { archive: false });
  const waits = [...paths.keys()].flatMap((id) => (pending.has(id) ? [pending.get(id)!] : []));
  for (const id of pending.keys()) paths.delete(id);
  if (paths.size === 0) return Promise.all(waits).then(() => undefined);
  const run = readFiles(ctx, paths, true).then((read) => {
    const unread = unreadOf(ctx);
    const texts = new Map<string, string>();
    const missing: string[] = [];
    for (const [id, entry] of read) {
      if (entry.status === "failed" || !unread.has(id)) continue;
      unread.delete(id);
      if (entry.status === "ok") {
        texts.set(id, entry.text);
        ctx.files.set(id, { path: entry.rel, stamp: entry.stamp, text: entry.text });
      } else missing.push(id);
    }
    if (texts.size === 0 && missing.length === 0) return;
    ctx.main.getState().update((s) => ({
      notebooks: s.notebooks.map((nb) =>
        nb.folders.some((f) => f.notes.some((n) => texts.has(n.id)))
          ? {
              ...nb,
              folders: nb.folders.map((f) =>
                f.notes.some((n) => texts.has(n.id))
                  ? { ...f, notes: f.notes.map((n) => (texts.has(n.id) ? { ...n, content: texts.get(n.id)! } : n)) }
                  : f,
              ),
            }
          : nb,
      ),
      ...(missing.length ? { missingNoteIds: [...new Set([...s.missingNoteIds, ...missing])] } : {}),
    }));
  });
  const done = run.finally(() => {
    for (const id of paths.keys()) pending.delete(id);
  });
  for (const id of paths.keys()) pending.set(id, done);
  return Promise.all([done, ...waits]).then(() => undefined);
}

/** The notes the page shows: the open ones and the shown section's. */
function shownNoteIds(ctx: LibraryContext): string[] {
  const s = ctx.main.getState();
  const ids = new Set<string>(s.editorTabs.map((t) => t.noteId));
  if (s.activeNoteId) ids.add(s.activeNoteId);
  for (const nb of s.notebooks)
    for (const f of nb.folders) if (f.id === s.activeFolderId) for (const n of f.notes) ids.add(n.id);
  return [...ids];
}

/** Reads the texts of the notes that come into view (a note opened, a section shown). */
export function keepShownTextsLoaded(ctx: LibraryContext = libraryContext()): () => void {
  const load = () => {
    const s = ctx.main.getState();
    if (!s.noteContentsHydrated || unreadOf(ctx).size === 0) return;
    void loadNoteTexts(ctx, shownNoteIds(ctx)).catch((error) => console.error("Failed to read shown notes:", error));
  };
  load();
  return ctx.main.subscribe((s, before) => {
    if (
      s.noteContentsHydrated !== before.noteContentsHydrated ||
      s.activeFolderId !== before.activeFolderId ||
      s.activeNoteId !== before.activeNoteId ||
      s.editorTabs !== before.editorTabs
    )
      load();
  });
}
