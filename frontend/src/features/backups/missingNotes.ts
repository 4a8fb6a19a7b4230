// The notice shown after start-up when some notes' files were not found: which of them the newest
// daily copy holds, and moving the lost ones to the archive.
import type { NoticeInput } from "../../host/notices";
import { libraryContext, type LibraryContext } from "../../library/context";
import { missingNoteRestores } from "../../library/noteFolders";
import { trashNote } from "../../library/archive";
import type { StringKey } from "../../strings";

interface MissingNote {
  id: string;
  title: string;
  place: string;
}

export interface MissingNotesCheck {
  notes: MissingNote[];
  // The newest daily copy, or null when there is none (or it could not be read).
  day: string | null;
  available: number;
}

function missingNotes(ctx: LibraryContext = libraryContext()): MissingNote[] {
  const s = ctx.main.getState();
  const missing = new Set(s.missingNoteIds);
  return s.notebooks.flatMap((notebook) =>
    notebook.folders.flatMap((section) =>
      section.notes
        .filter((note) => missing.has(note.id))
        .map((note) => ({ id: note.id, title: note.title, place: `${notebook.name} › ${section.name}` })),
    ),
  );
}

export async function checkMissingNotes(ctx: LibraryContext = libraryContext()): Promise<MissingNotesCheck | null> {
  const notes = missingNotes(ctx);
  if (notes.length === 0) return null;
  try {
    const days = await ctx.storage.listNoteBackups();
    const day = Array.isArray(days) && days[0] ? days[0].name : null;
    if (!day) return { notes, day: null, available: 0 };
    const answer = await ctx.storage.backupHasNoteFiles(
      day,
      missingNoteRestores(ctx.main.getState()).map((r) => r.sources),
    );
    if (!Array.isArray(answer)) return { notes, day: null, available: 0 };
    return { notes, day, available: answer.filter((flag) => flag === true).length };
  } catch {
    return { notes, day: null, available: 0 };
  }
}

export function missingNoticeText(check: MissingNotesCheck): StringKey {
  if (check.available > 0) return "missingAvailable";
  return check.day ? "missingNotInBackup" : "missingNoBackup";
}

// The files are gone, so only the library changes; the notes leave the missing list.
export function archiveMissingNotes(ids: string[], ctx: LibraryContext = libraryContext()): NoticeInput {
  for (const id of ids) trashNote(id, ctx);
  const gone = new Set(ids);
  const s = ctx.main.getState();
  s.update({ missingNoteIds: s.missingNoteIds.filter((id) => !gone.has(id)) });
  return { kind: "success", title: "missingArchivedTitle", text: "missingArchived", params: { count: ids.length } };
}
