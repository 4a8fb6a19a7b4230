// Actions of the library that no shortcut of the catalogue names, listed in the command palette
// after the catalogue's. Their ids start with "library:" so that they never meet a catalogue id.
import type { StringKey } from "../strings";
import { useStore } from "../store";
import { findSection } from "../library/tree";
import { copyNotebook, copySection, emptyArchive } from "./actions";
import type { NoteEditorHandle } from "./editor/editorSurface";
import { useTemplateDialog } from "../features/taskTemplates/taskTemplates";
import { showOnenoteGuideAgain } from "../features/guides/guides";
import { importOneNote } from "../features/imports/importActions";
import { openPicture, selectedPicture } from "../features/images/openPicture";
import { activeNoteId, showNoteFile } from "../features/noteFile/showNoteFile";
import { HELP_ENTRIES } from "./about/helpMenu";

interface PaletteCommand {
  id: string;
  label: StringKey;
  /** Does the work, in the note's editor where the palette was opened from, if any; false when it
   *  does not apply (nothing open to act on). */
  run(editor: NoteEditorHandle | null): boolean;
}

const open = () => {
  const s = useStore.getState();
  return s.activeFolderId ? findSection(s.notebooks, s.activeFolderId) : null;
};

const commands: readonly PaletteCommand[] = [
  {
    id: "library:copy-section",
    label: "copyActiveSection",
    run: () => {
      const found = open();
      if (!found || found.section.notebookRoot) return false;
      void copySection(found.section.id);
      return true;
    },
  },
  {
    id: "library:copy-notebook",
    label: "copyActiveNotebook",
    run: () => {
      const id = useStore.getState().activeNotebookId;
      if (!id || !useStore.getState().notebooks.some((n) => n.id === id)) return false;
      void copyNotebook(id);
      return true;
    },
  },
  { id: "library:empty-archive", label: "emptyArchive", run: () => (void emptyArchive(), true) },
  {
    id: "library:insert-tasks-template",
    label: "insertTasksTemplate",
    run: (editor) => (editor ? (useTemplateDialog.getState().openInsert(editor), true) : false),
  },
  {
    id: "library:onenote-import-guide",
    label: "onenoteGuideAgain",
    run: () => (showOnenoteGuideAgain(() => importOneNote()), true),
  },
  {
    id: "library:open-picture",
    label: "openPicture",
    run: (editor) => {
      const picture = editor ? selectedPicture(editor.root) : null;
      if (!picture) return false;
      void openPicture(picture);
      return true;
    },
  },
  {
    id: "library:show-note-file",
    label: "showNoteFileOfOpenNote",
    run: () => {
      const id = activeNoteId();
      if (!id) return false;
      void showNoteFile(id);
      return true;
    },
  },
  ...HELP_ENTRIES.map((entry) => ({
    id: `library:help-${entry.id}`,
    label: entry.label,
    run: () => (entry.run(), true),
  })),
];

export const paletteCommands = (): readonly PaletteCommand[] => commands;

export const paletteCommand = (id: string): PaletteCommand | undefined => commands.find((c) => c.id === id);
