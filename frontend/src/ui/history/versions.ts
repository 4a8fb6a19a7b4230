// Version copies of a note: kept in the notes folder's ".backups", named by the note's id.
import { invoke } from "../../host/bridge";
import { findNote, useLibrary } from "../state/store";

const MAX_VERSIONS = 50;

async function backupDir(): Promise<string | null> {
  const folder = useLibrary.getState().dataFolder;
  return folder ? `${folder}/.backups` : null;
}

// The text a reader sees: one line per top-level block, trimmed, blank lines dropped.
export function visibleText(html: string): string {
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  const blocks = [...doc.body.children];
  const text = blocks.length ? blocks.map((el) => (el.textContent ?? "").trim()).join("\n") : (doc.body.textContent ?? "");
  return text.split("\n").map((l) => l.trim()).filter(Boolean).join("\n");
}

export async function listVersions(noteId: string): Promise<Array<{ path: string; modified: number }>> {
  const dir = await backupDir();
  if (!dir) return [];
  const answer = await invoke<Array<[string, number]>>("list_backups", { backupDir: dir, noteFilename: noteId });
  return Array.isArray(answer) ? answer.map(([path, modified]) => ({ path, modified })) : [];
}

// Saves the note, then keeps a copy unless the newest copy already has the same text.
export async function saveVersion(noteId: string, options: { skipSave?: boolean } = {}): Promise<boolean> {
  const state = useLibrary.getState();
  const location = findNote(state.notebooks, noteId);
  const dir = await backupDir();
  const notePath = await state.notePath(noteId);
  if (!location || !dir || !notePath) return false;
  if (!options.skipSave) await state.saveNoteNow(noteId);
  const versions = await listVersions(noteId);
  if (versions[0]) {
    const newest = await invoke<string>("read_note", { path: versions[0].path }).catch(() => null);
    if (newest !== null && visibleText(newest) === visibleText(location.note.content)) return false;
  }
  await invoke("create_backup", { notePath, backupDir: dir, timestamp: Date.now(), prefix: noteId });
  const after = await listVersions(noteId);
  for (const old of after.slice(MAX_VERSIONS)) await invoke("delete_note", { path: old.path }).catch(() => undefined);
  return true;
}

// The current text is kept as a version first, so a restore can itself be undone.
export async function restoreVersion(noteId: string, versionPath: string): Promise<void> {
  const state = useLibrary.getState();
  await state.saveNoteNow(noteId);
  await saveVersion(noteId, { skipSave: true });
  const text = await invoke<string>("read_note", { path: versionPath });
  state.setNoteContent(noteId, text);
  await state.saveNoteNow(noteId);
}
