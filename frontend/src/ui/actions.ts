// What the user's commands do: each asks what it needs, then calls the library.
import { ask, toast, type MenuItem } from "../shared/overlays";
import { currentT } from "../shared/i18n";
import { libraryActions, NOTEBOOK_COLORS } from "./state/store";
import { findNote, findSection } from "../library/tree";
import { noteTextOf } from "../library/noteTexts";
import { useStore } from "../store";
import { SETTINGS_TAB } from "./state/tabs";
import { useView } from "./state/view";
import { setNotebookColor } from "../library";
import { chooseColor } from "./common/ColorDialog";
import { importMenuItems } from "../features/imports/importActions";
import { saveNoteAs, type SaveAsFormat } from "../features/saveAs/saveNoteAs";
import { noteMarkdown } from "../features/saveAs/noteMarkdown";
import { showNoteFile } from "../features/noteFile/showNoteFile";
import { writeText } from "../host/clipboard";
import { setUserBaseline } from "../library/workTracking";
import { noteTextFailure } from "./common/noteTextFailure";

const lib = () => useStore.getState();

export async function newNotebook(): Promise<void> {
  const t = currentT();
  const name = await ask({
    title: t("newNotebook"),
    label: t("name"),
    input: true,
    initial: "",
    confirmLabel: t("ok"),
  });
  if (name?.trim()) {
    const id = libraryActions.createNotebook(name);
    const sectionId = libraryActions.createSection(id, t("firstSection"));
    libraryActions.selectSection(id, sectionId);
  }
}

export async function newSection(notebookId: string, parentId?: string): Promise<void> {
  const t = currentT();
  const name = await ask({
    title: parentId ? t("newSubsection") : t("newSection"),
    label: t("name"),
    input: true,
    initial: "",
  });
  if (name?.trim()) libraryActions.createSection(notebookId, name, parentId);
}

// A new note goes to the chosen section, else to the first section there is.
export async function newNote(): Promise<string | null> {
  const state = lib();
  let found = state.activeFolderId ? findSection(state.notebooks, state.activeFolderId) : null;
  if (!found) {
    const notebook =
      state.notebooks.find((n) => n.id === state.activeNotebookId && n.folders.length) ??
      state.notebooks.find((n) => n.folders.length);
    if (notebook) found = { notebook, section: notebook.folders[0] };
  }
  if (!found) {
    void newNotebook();
    return null;
  }
  const id = await libraryActions.createNote(found.notebook.id, found.section.id);
  // Typing names the new note first; Enter then goes on into its text.
  if (id) useView.getState().focusTitleOf(id);
  return id;
}

export async function renameNotebook(id: string): Promise<void> {
  const t = currentT();
  const notebook = lib().notebooks.find((n) => n.id === id);
  if (!notebook) return;
  const name = await ask({ title: t("rename"), label: t("name"), input: true, initial: notebook.name });
  if (name?.trim()) await libraryActions.renameNotebook(id, name);
}

export async function renameSection(id: string): Promise<void> {
  const t = currentT();
  const found = findSection(lib().notebooks, id);
  if (!found) return;
  const name = await ask({ title: t("rename"), label: t("name"), input: true, initial: found.section.name });
  if (name?.trim()) await libraryActions.renameSection(id, name);
}

export async function renameNote(id: string): Promise<void> {
  const t = currentT();
  const found = findNote(lib().notebooks, id);
  if (!found) return;
  const title = await ask({ title: t("rename"), label: t("name"), input: true, initial: found.note.title });
  if (title !== null) await libraryActions.renameNote(id, title);
}

function sectionChoices(excludeNotebookId?: string) {
  return lib()
    .notebooks.flatMap((notebook) =>
      notebook.folders.map((section) => {
        let depth = 1;
        for (let p = section.parentFolderId; p; p = notebook.folders.find((f) => f.id === p)?.parentFolderId) depth++;
        return {
          value: section.id,
          label: `${notebook.name} / ${section.name}`,
          depth: depth - 1,
          notebookId: notebook.id,
        };
      }),
    )
    .filter((c) => c.notebookId !== excludeNotebookId);
}

async function moveNoteTo(id: string): Promise<void> {
  const t = currentT();
  const found = findNote(lib().notebooks, id);
  if (!found) return;
  const choices = sectionChoices().filter((c) => c.value !== found.section.id);
  if (!choices.length) return;
  const target = await ask({
    title: t("moveDialogTitle", { name: found.note.title }),
    choices,
    confirmLabel: t("moveTo").replace("…", ""),
  });
  if (target) await libraryActions.moveNote(id, target);
}

async function moveSectionTo(id: string): Promise<void> {
  const t = currentT();
  const found = findSection(lib().notebooks, id);
  if (!found) return;
  const choices = lib()
    .notebooks.filter((n) => n.id !== found.notebook.id)
    .map((n) => ({ value: n.id, label: n.name }));
  if (!choices.length) return;
  const target = await ask({
    title: t("moveDialogTitle", { name: found.section.name }),
    choices,
    confirmLabel: t("moveTo").replace("…", ""),
  });
  if (target) await libraryActions.moveSection(id, target);
}

export async function archiveNote(id: string): Promise<void> {
  const t = currentT();
  const found = findNote(lib().notebooks, id);
  if (!found) return;
  if (lib().confirmNoteDeletion) {
    const ok = await ask({
      title: t("confirmArchiveNoteTitle"),
      body: t("confirmArchiveNoteBody", { name: found.note.title }),
      confirmLabel: t("moveToArchive"),
      danger: true,
    });
    if (!ok) return;
  }
  libraryActions.archiveNote(id);
  const entry = lib().trashItems[0];
  toast(t("confirmArchiveNoteBody", { name: found.note.title }), {
    actionLabel: t("undo"),
    action: () => void libraryActions.restoreTrashItem(entry.id),
  });
}

export async function deleteTrashItem(id: string, name: string): Promise<void> {
  const t = currentT();
  const ok = await ask({
    title: t("confirmDeleteTitle"),
    body: t("confirmDeleteBody", { name }),
    confirmLabel: t("deleteForever"),
    danger: true,
  });
  if (ok) await libraryActions.deleteTrashItem(id);
}

/** Copies a section with its sub-sections and notes, and shows the copy. */
export async function copySection(id: string): Promise<void> {
  const t = currentT();
  try {
    const copy = await libraryActions.copySection(id);
    if (!copy) return;
    const found = findSection(lib().notebooks, copy.id);
    if (found) libraryActions.selectSection(found.notebook.id, copy.id);
    toast(t("sectionCopied", { name: copy.name }));
  } catch (error) {
    toast(t("copyFailed", { error: noteTextFailure(error) }), { tone: "error" });
  }
}

/** Copies a notebook with all its sections and notes, and shows the copy. */
export async function copyNotebook(id: string): Promise<void> {
  const t = currentT();
  try {
    const copy = await libraryActions.copyNotebook(id);
    if (!copy) return;
    libraryActions.selectSection(copy.id, copy.folders[0]?.id ?? null);
    toast(t("notebookCopied", { name: copy.name }));
  } catch (error) {
    toast(t("copyFailed", { error: noteTextFailure(error) }), { tone: "error" });
  }
}

/** A tab's menu: close it, or close the note's last tab and discard the note with its file. */
export function tabMenu(tabId: string): MenuItem[] {
  const t = currentT();
  const items: MenuItem[] = [
    { label: t("closeTab"), shortcut: "Ctrl+W", action: () => void libraryActions.closeTab(tabId) },
  ];
  if (libraryActions.closesLastTabOfNote(tabId))
    items.push({ label: t("discardNoteMenu"), danger: true, action: () => void discardNoteOfTab(tabId) });
  return items;
}

async function discardNoteOfTab(tabId: string): Promise<void> {
  const t = currentT();
  const tab = lib().editorTabs.find((x) => x.id === tabId);
  const found = tab && findNote(lib().notebooks, tab.noteId);
  if (!found) return;
  const ok = await ask({
    title: t("discardNoteTitle"),
    body: t("discardNoteBody", { title: found.note.title || t("untitled") }),
    confirmLabel: t("discardNoteConfirm"),
    danger: true,
  });
  // The tab may have been closed, or the note opened again elsewhere, while the user was asked.
  if (ok && libraryActions.closesLastTabOfNote(tabId)) await libraryActions.closeTab(tabId, { discard: true });
}

/** Deletes everything in the archive for good, after the user agrees; live notes keep their files. */
export async function emptyArchive(): Promise<void> {
  const t = currentT();
  const count = lib().trashItems.length;
  if (count === 0) {
    toast(t("archiveAlreadyEmpty"));
    return;
  }
  const ok = await ask({
    title: t("emptyArchiveTitle"),
    body: t("emptyArchiveBody", { count }),
    confirmLabel: t("emptyArchiveConfirm"),
    danger: true,
  });
  if (!ok) return;
  await libraryActions.emptyTrash();
  toast(t("archiveEmptied", { count }));
}

export function openSettings(): void {
  libraryActions.openSpecialTab(SETTINGS_TAB);
}

async function colourNotebook(id: string): Promise<void> {
  const notebook = lib().notebooks.find((n) => n.id === id);
  if (!notebook) return;
  const color = await chooseColor(
    currentT()("notebookColourTitle", { name: notebook.name }),
    notebook.color ?? NOTEBOOK_COLORS[0],
  );
  if (color) setNotebookColor(id, color);
}

function setGoal(noteId: string, on: boolean): void {
  useStore.getState().update((s) => ({
    goalNoteIds: on
      ? [...s.goalNoteIds.filter((g) => g !== noteId), noteId]
      : s.goalNoteIds.filter((g) => g !== noteId),
  }));
}

export function notebookMenu(id: string): MenuItem[] {
  const t = currentT();
  return [
    { label: t("newSection"), action: () => void newSection(id) },
    { label: t("rename"), action: () => void renameNotebook(id) },
    { label: t("notebookColour"), action: () => void colourNotebook(id) },
    { label: t("copyNotebook"), action: () => void copyNotebook(id) },
    { separator: true, label: "" },
    { label: t("moveToArchive"), danger: true, action: () => libraryActions.archiveNotebook(id) },
  ];
}

export function sectionMenu(notebookId: string, id: string): MenuItem[] {
  const t = currentT();
  const notebook = lib().notebooks.find((n) => n.id === notebookId);
  const hasOtherNotebooks = lib().notebooks.length > 1;
  return [
    {
      label: t("newNote"),
      shortcut: "Ctrl+N",
      action: () => {
        libraryActions.selectSection(notebookId, id);
        newNote();
      },
    },
    { label: t("newSubsection"), action: () => void newSection(notebookId, id) },
    { label: t("rename"), action: () => void renameSection(id) },
    {
      label: t("moveTo"),
      disabled: !hasOtherNotebooks || !!notebook?.folders.find((f) => f.id === id)?.parentFolderId,
      action: () => void moveSectionTo(id),
    },
    {
      label: t("copySection"),
      disabled: !!notebook?.folders.find((f) => f.id === id)?.notebookRoot,
      action: () => void copySection(id),
    },
    { separator: true, label: "" },
    // Imports go into the section the menu was opened on unless the user picks another.
    ...importMenuItems().map((item) => ({
      ...item,
      action: () => {
        libraryActions.selectSection(notebookId, id);
        item.action();
      },
    })),
    { separator: true, label: "" },
    { label: t("moveToArchive"), danger: true, action: () => libraryActions.archiveSection(id) },
  ];
}

/** Saves a copy of the note as a Markdown or HTML file the user names; false when there is no such note. */
export function saveNoteFileAs(id: string, format: SaveAsFormat): boolean {
  const found = findNote(lib().notebooks, id);
  if (!found) return false;
  const language = lib().language;
  void noteTextOf(id).then(
    (content) => saveNoteAs({ ...found.note, content: content ?? "" }, format, language),
    (error) => toast(noteTextFailure(error), { tone: "error" }),
  );
  return true;
}

/** Opens the recolouring of notes with `noteIds` chosen (it loads on first use). */
export async function openRecolour(noteIds: string[]): Promise<void> {
  const { openRecolourDialog } = await import("./recolour/RecolourDialog");
  openRecolourDialog(noteIds);
}

/** The note as it stands becomes the point its next "where you left off" compares with. */
async function markStartingPoint(id: string): Promise<void> {
  const found = findNote(lib().notebooks, id);
  if (!found) return;
  const t = currentT();
  const text = await noteTextOf(id).catch(() => null);
  if (text !== null && (await setUserBaseline(id, found.note.title, text))) toast(t("startingPointSet"));
  else toast(t("startingPointFailed"), { tone: "error" });
}

/** Puts the note's text on the clipboard as Markdown, as "Save as" writes it. */
export async function copyNoteMarkdown(id: string): Promise<void> {
  const found = findNote(lib().notebooks, id);
  if (!found) return;
  const t = currentT();
  try {
    const text = await noteTextOf(id);
    if (text === null) return;
    await writeText(noteMarkdown(found.note.title, text));
    toast(t("markdownCopied"));
  } catch (error) {
    toast(t("markdownCopyFailed", { error: noteTextFailure(error) }), { tone: "error" });
  }
}

export function noteMenu(id: string): MenuItem[] {
  const t = currentT();
  return [
    { label: t("open"), action: () => libraryActions.openNote(id) },
    { label: t("openInNewTab"), action: () => libraryActions.openNote(id, { newTab: true }) },
    { label: t("rename"), shortcut: "F2", action: () => void renameNote(id) },
    { label: t("moveTo"), action: () => void moveNoteTo(id) },
    { label: t("duplicate"), action: () => void libraryActions.copyNote(id) },
    { label: t("saveAsMarkdown"), action: () => void saveNoteFileAs(id, "markdown") },
    { label: t("saveAsHtml"), action: () => void saveNoteFileAs(id, "html") },
    { label: t("showNoteFile"), action: () => void showNoteFile(id) },
    { label: t("copyMarkdown"), action: () => void copyNoteMarkdown(id) },
    { label: t("recolourMenu"), action: () => void openRecolour([id]) },
    { label: t("setStartingPoint"), action: () => void markStartingPoint(id) },
    lib().goalNoteIds.includes(id)
      ? { label: t("unmarkGoal"), action: () => setGoal(id, false) }
      : { label: t("markAsGoal"), action: () => setGoal(id, true) },
    { separator: true, label: "" },
    { label: t("moveToArchive"), danger: true, shortcut: "Del", action: () => void archiveNote(id) },
  ];
}
