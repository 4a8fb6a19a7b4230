// Following a link written "[Note title#3]": the note of that title opens with its caret on line 3.
// A note that is not open is numbered from its file, which keeps the ids its lines were given.
import { storedNoteLines } from "../../blockeditor/storedNotes";
import { currentT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { useStore } from "../../store";
import type { Note } from "../../store/types";
import { libraryActions } from "../state/store";
import { openEditorOf } from "./openEditors";
import { findNote } from "../../library/tree";
import { noteTextOf } from "../../library/noteTexts";
import { noteTextFailure } from "../common/noteTextFailure";
import { copyLineLink } from "../../features/lines/copyLineLink";
import type { MenuItem } from "../../shared/overlays";
import type { NoteEditorHandle as BlockEditorHandle } from "../../blockeditor/types";

/** The first note of the library (in its order) titled `title`, compared without case. */
function noteTitled(title: string): Note | null {
  const wanted = title.trim().toLowerCase();
  for (const notebook of useStore.getState().notebooks)
    for (const section of notebook.folders)
      for (const note of section.notes) if (note.title.trim().toLowerCase() === wanted) return note;
  return null;
}

export function followLineLink(title: string, line: number): void {
  const t = currentT();
  const note = noteTitled(title);
  if (!note) return toast(t("lineLinkNoNote", { title }), { tone: "warning" });
  if (openEditorOf(note.id)) {
    if (line > (openEditorOf(note.id)?.lines().length ?? 0)) toast(t("lineLinkNoLine", { title: note.title, line }));
    return libraryActions.openNote(note.id, { at: { line } });
  }
  void followIntoFile(note, line);
}

async function followIntoFile(note: Note, line: number): Promise<void> {
  const t = currentT();
  let text: string | null;
  try {
    text = await noteTextOf(note.id);
  } catch (error) {
    return toast(noteTextFailure(error), { tone: "error" });
  }
  if (text === null) return toast(t("lineLinkNoNote", { title: note.title }), { tone: "warning" });
  const result = storedNoteLines(text);
  if (!result.ok) return toast(result.error, { tone: "error" });
  if (result.changed) libraryActions.setNoteContent(note.id, result.html);
  const target = result.lines.find((l) => l.line === line);
  if (!target) toast(t("lineLinkNoLine", { title: note.title, line }));
  libraryActions.openNote(note.id, target ? { at: { blockId: target.id } } : undefined);
}

/** The note menu's entry copying a link to the line under the pointer, if it is one. */
export function copyLineLinkItems(
  noteId: string,
  event: React.MouseEvent,
  editor: { editor: BlockEditorHandle } | null,
): MenuItem[] {
  const blockId = Number(
    (event.target as HTMLElement).closest<HTMLElement>(".be-editor [data-block-id]")?.dataset.blockId,
  );
  const note = findNote(useStore.getState().notebooks, noteId)?.note;
  const line = editor && Number.isInteger(blockId) ? editor.editor.lines().find((l) => l.id === blockId) : undefined;
  if (!note || !line) return [];
  return [{ label: currentT()("copyLineLink"), action: () => void copyLineLink(noteId, note.title, line) }];
}
