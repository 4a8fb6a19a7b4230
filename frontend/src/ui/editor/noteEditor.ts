// The editing surface the frame mounts for a note: the block editor, behind the few calls the
// frame and the find bar use.
import { mountNoteEditor as mountBlockEditor, type TaskTimerPort } from "../../blockeditor/mount";
import { formatClock, parseTimerLength, pauseTimer, resumeTimer, startTimer, stopTimer, takeBlockActions } from "../../features/reminders/taskTimers";
import { useTaskTimerStore } from "../../store/smallStores";
import { imageAddress } from "../../features/images/imageAssets";
import { wireEditorImages } from "../../features/images/editorImages";
import { wireEditorSpelling } from "../../features/spelling/editorSpelling";

export interface NoteEditorOptions {
  text: string;
  /** The note shown: its Tasks blocks get timers. */
  noteId?: string;
  dir?: "ltr" | "rtl";
  onChange(html: string): void;
}

export interface NoteEditorHandle {
  root: HTMLElement;
  setText(html: string): void;
  getHtml(): string;
  focus(): void;
  command(name: string): boolean;
  destroy(): void;
}

const mounted = new WeakMap<HTMLElement, NoteEditorHandle>();

/** The editor whose document holds `element` (the focused element, say), if any. */
export function editorAt(element: Element | null): NoteEditorHandle | null {
  const root = element?.closest<HTMLElement>(".note-document");
  return (root && mounted.get(root)) ?? null;
}

// The task-timer store as one note's Tasks blocks reach it.
function taskTimerPort(noteId: string): TaskTimerPort {
  const store = useTaskTimerStore;
  return {
    running: (blockId) => {
      const c = store.getState().current;
      return c && c.noteId === noteId && c.blockId === String(blockId) ? c : null;
    },
    start: (blockId, taskId, title, plannedMs) => startTimer(store, { noteId, blockId: String(blockId), taskId, title }, plannedMs, Date.now()),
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
  host.append(root);
  let spelling: { changed(): void } | null = null;
  const editor = await mountBlockEditor(root, {
    text: options.text, dir: options.dir, resolveAsset: (ref) => imageAddress(ref),
    taskTimers: options.noteId ? taskTimerPort(options.noteId) : undefined,
    onChange: (html) => { spelling?.changed(); options.onChange(html); },
  });
  const services = wireEditorSpelling(editor, root);
  spelling = services;
  const stopImages = wireEditorImages(editor, root);
  const handle: NoteEditorHandle = {
    root,
    setText: (html) => { editor.setText(html); services.changed(); },
    getHtml: () => editor.getText(),
    focus: () => editor.focus(),
    command: (name) => editor.command(name),
    destroy: () => {
      services.destroy();
      stopImages();
      editor.destroy();
      mounted.delete(root);
      root.remove();
    },
  };
  mounted.set(root, handle);
  return handle;
}
