// A note's file shown in the desktop's file manager: the file the library keeps the note in, inside
// the notes folder (the shell shows nothing else).
import { dataFolder } from "../../host/dataFolder";
import { failureText } from "../../host/failures";
import { raiseNotice } from "../../host/notices";
import { revealItemInDir } from "../../host/opener";
import { joinPath, noteRelativePath } from "../../library/notePaths";
import { findNote } from "../../library/tree";
import { useStore } from "../../store";

/** The note of the active tab, if a note is open there. */
export function activeNoteId(): string | null {
  const s = useStore.getState();
  const tab = s.editorTabs.find((t) => t.id === s.activeTabId);
  return tab && findNote(s.notebooks, tab.noteId) ? tab.noteId : null;
}

export async function showNoteFile(noteId: string): Promise<void> {
  const s = useStore.getState();
  const found = findNote(s.notebooks, noteId);
  const folder = await dataFolder();
  if (!found || !folder) return;
  const path = joinPath(folder.path, noteRelativePath(s, found.notebook.id, found.section.id, found.note));
  try {
    await revealItemInDir(path);
  } catch (error) {
    console.error("Could not show the note's file:", error);
    raiseNotice({ kind: "error", title: "noteFileNotShown", detail: failureText(error) });
  }
}
