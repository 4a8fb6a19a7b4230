// The editing surface the frame mounts for a note: the block editor, behind the few calls the
// frame and the find bar use.
import { mountNoteEditor as mountBlockEditor } from "../../blockeditor/mount";
import type {
  EditorActions,
  LineTagLook,
  NoteEditorHandle as BlockEditorHandle,
  TaskTimerPort,
} from "../../blockeditor/types";
import {
  formatClock,
  parseTimerLength,
  pauseTimer,
  resumeTimer,
  startTimer,
  stopTimer,
  takeBlockActions,
} from "../../features/reminders/taskTimers";
import { useTaskTimerStore } from "../../store/smallStores";
import { imageAddress, storeEmbeddedImages } from "../../features/images/imageAssets";
import { wireEditorTransfer } from "../../features/editorTransfer";
import { wireEditorSpelling } from "../../features/spelling/editorSpelling";
import { ENGLISH_TEXTS, type EditorTexts } from "../../blockeditor/editorTexts";
import { keepsOwnUndo } from "../../blockeditor/blockForms";
import { LARGEST_EDITABLE_NOTE_CHARS, WINDOWED_BLOCKS, editingSize } from "../../blockeditor/largeNotes";
import { currentT, dateLocale } from "../../shared/i18n";
import { editorTextKey } from "../../strings/blockFormTexts.en";
import { useStore } from "../../store";
import { followLineLink } from "./lineLinks";
import { taskDateField } from "./taskDateField";
import { useTemplateDialog } from "../../features/taskTemplates/taskTemplates";
import { followGuide } from "../../features/guides/followGuide";
import { useView } from "../state/view";
import { leaveFocusMode } from "./focusMode";

// A guide points at the library's columns: they come on screen first.
function revealLibrary(): void {
  void leaveFocusMode();
  useView.getState().setView("library");
  if (!useStore.getState().isSidebarOpen) useStore.getState().update({ isSidebarOpen: true });
}

interface NoteEditorOptions {
  text: string;
  /** The note shown: its Tasks blocks get timers. */
  noteId?: string;
  dir?: "ltr" | "rtl";
  onChange(html: string): void;
  lineTags?: LineTagLook[];
  onTagGutter?: (at: { x: number; y: number }) => void;
  onTaskReminder?: (blockId: number, taskId: string, taskTitle: string) => void;
}

/** The editor the frame shows: the block editor's actions, and what the frame and find bar use. */
export interface NoteEditorHandle extends EditorActions {
  root: HTMLElement;
  /** The block editor itself, for the services that work through it (sessions, recolouring). */
  editor: BlockEditorHandle;
  setText(html: string): void;
  getHtml(): string;
  focus(): void;
  undo(): boolean;
  redo(): boolean;
  /** Runs `change`, whose edits undo then takes back in one step. */
  asOneStep(change: () => void): void;
  destroy(): void;
  selectedTags(): string[];
}

// The notice over a note too large to edit, in the interface language; null for any other note.
function sizeNotice(text: string): HTMLElement | null {
  if (editingSize(text) <= LARGEST_EDITABLE_NOTE_CHARS) return null;
  const language = useStore.getState().language;
  const megabytes = new Intl.NumberFormat(dateLocale(language), { maximumFractionDigits: 1 }).format(text.length / 1e6);
  const notice = document.createElement("div");
  notice.className = "note-size-notice";
  notice.setAttribute("role", "status");
  notice.textContent = currentT()("noteTooLargeToEdit", { size: megabytes });
  return notice;
}

// Each mounted editor by its root, so the keyboard shortcuts reach the editor that has the focus.
const mounted = new WeakMap<HTMLElement, NoteEditorHandle>();

// The mounted editor whose text is `element` or holds it.
function editorAround(element: Element): NoteEditorHandle | null {
  const root = element.closest(".be-editor")?.closest<HTMLElement>(".note-document");
  return root ? (mounted.get(root) ?? null) : null;
}

/** The editor whose own text or a table cell's lines have the focus (not another field of its blocks), if any. */
export function focusedNoteEditor(focus: Element | null = document.activeElement): NoteEditorHandle | null {
  const text = focus instanceof HTMLElement && /\bbe-(cell-)?editor\b/.test(focus.className);
  return text ? editorAround(focus) : null;
}

/**
 * The editor whose history undo and redo reach from the focus: the note's own text, or a field of
 * one of its table or Tasks blocks, whose typing is the note's; not a field that keeps its own undo.
 */
export function historyNoteEditor(focus: Element | null = document.activeElement): NoteEditorHandle | null {
  if (!(focus instanceof HTMLElement)) return null;
  // Right after a replace, the find bar's keys undo the note, whose text the replace changed.
  const findBar = focus.closest('.find-bar[data-note-undo="true"]');
  const note = findBar?.closest("article")?.querySelector(".note-document .be-editor");
  if (note) return editorAround(note);
  return !keepsOwnUndo(focus) ? editorAround(focus) : null;
}

// Each editor text is the table's "editor…" entry of the same name.
function editorTexts(): EditorTexts {
  const t = currentT();
  const texts = { ...ENGLISH_TEXTS };
  for (const name of Object.keys(texts) as (keyof EditorTexts)[]) texts[name] = t(editorTextKey(name));
  return texts;
}

// The task-timer store as one note's Tasks blocks reach it.
function taskTimerPort(noteId: string): TaskTimerPort {
  const store = useTaskTimerStore;
  return {
    running: (blockId) => {
      const c = store.getState().current;
      return c && c.noteId === noteId && c.blockId === String(blockId) ? c : null;
    },
    start: (blockId, taskId, title, plannedMs) =>
      startTimer(store, { noteId, blockId: String(blockId), taskId, title }, plannedMs, Date.now()),
    pause: () => pauseTimer(store, Date.now()),
    resume: () => resumeTimer(store, Date.now()),
    stop: () => stopTimer(store, Date.now()),
    take: (blockId) => takeBlockActions(store, noteId, String(blockId)),
    parseLength: parseTimerLength,
    formatClock,
    subscribe: (listener) => store.subscribe(listener),
    now: Date.now,
  };
}

export async function mountNoteEditor(host: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  const root = document.createElement("div");
  root.className = "note-document";
  let notice = sizeNotice(options.text);
  host.append(...(notice ? [notice] : []), root);
  const noticeFor = (text: string) => {
    notice?.remove();
    notice = sizeNotice(text);
    if (notice) root.before(notice);
  };
  let spelling: { changed(): void } | null = null;
  const editor = await mountBlockEditor(root, {
    text: options.text,
    largestEditable: LARGEST_EDITABLE_NOTE_CHARS,
    windowedBlocks: WINDOWED_BLOCKS,
    dir: options.dir,
    resolveAsset: (ref) => imageAddress(ref),
    storePictures: (html) => storeEmbeddedImages(html),
    texts: editorTexts(),
    lineTags: options.lineTags,
    onTagGutter: options.onTagGutter,
    onLineLink: followLineLink,
    onGuideLink: (id) => void followGuide(id, revealLibrary),
    taskTimers: options.noteId ? taskTimerPort(options.noteId) : undefined,
    onTaskReminder: options.onTaskReminder,
    onTasksTemplate: (attr) => useTemplateDialog.getState().openSave(attr, mounted.get(root) ?? null),
    dateField: taskDateField,
    onChange: (html) => {
      spelling?.changed();
      options.onChange(html);
    },
  });
  const services = wireEditorSpelling(editor, root);
  spelling = services;
  const stopTransfer = wireEditorTransfer(editor, root);
  // The blocks' buttons follow the interface language as it changes.
  let language = useStore.getState().language;
  const stopLanguage = useStore.subscribe((state) => {
    if (state.language === language) return;
    language = state.language;
    editor.setTexts(editorTexts());
    if (notice) noticeFor(editor.getText());
  });
  const { command: _byName, ...actions } = editor;
  const handle: NoteEditorHandle = {
    ...actions,
    root,
    editor,
    setText: (html) => {
      editor.setText(html);
      noticeFor(html);
      services.changed();
    },
    getHtml: () => editor.getText(),
    focus: () => editor.focus(),
    selectedTags: () => editor.selectedTags(),
    undo: () => editor.undo(),
    redo: () => editor.redo(),
    asOneStep: (change) => editor.asOneStep(change),
    destroy: () => {
      mounted.delete(root);
      stopLanguage();
      services.destroy();
      spelling = null;
      stopTransfer();
      editor.destroy();
      notice?.remove();
      root.remove();
    },
  };
  mounted.set(root, handle);
  return handle;
}
