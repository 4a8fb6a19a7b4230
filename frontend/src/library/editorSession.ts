// Keeping a note's editing session across restarts: saved 1.5 s after the note's text went to the
// save path (or its checkpoint or markers changed), at once when the note closes or the page
// unloads; restored when the note opens again, only if the stored document is still the note's.
import { editorSessions, MAX_HISTORY_CHARS, type EditorSessions } from "../store/editorSessions";

const SESSION_SAVE_DELAY_MS = 1_500;

export interface SessionEditor {
  getText(): string;
  exportHistory(maxChars?: number): string | null;
  importHistory(history: string): boolean;
  // Whether the engine has anything to undo or redo.
  hasHistory(): boolean;
}

interface SessionExtras {
  checkpointHtml?: string;
  gutter?: unknown[];
}

export interface EditorSessionWiring {
  // The note's text was handed to the save path, or its checkpoint or markers changed.
  changed(extras?: SessionExtras): void;
  // The note closes (or the page unloads): save now.
  flush(): Promise<void>;
  // Opening: answers the restored extras, or null when nothing was restored.
  restore(): Promise<SessionExtras | null>;
  dispose(): void;
}

// Notes whose history was dropped (deleted, discarded, tab closed): nothing is saved for them until
// their text is saved again, so a pane closing after the drop cannot bring the session back.
const droppedHistories = new WeakMap<EditorSessions, Set<string>>();

function dropped(store: EditorSessions): Set<string> {
  let set = droppedHistories.get(store);
  if (!set) droppedHistories.set(store, (set = new Set()));
  return set;
}

export function wireEditorSession(
  noteId: string,
  editor: SessionEditor,
  store: EditorSessions = editorSessions(),
): EditorSessionWiring {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let extras: SessionExtras = {};
  let loading = false;

  const save = async () => {
    timer = null;
    if (loading) {
      schedule();
      return;
    }
    if (dropped(store).has(noteId)) return;
    const text = editor.getText();
    const checkpointSame = extras.checkpointHtml === undefined || extras.checkpointHtml === text;
    if (!editor.hasHistory() && checkpointSame) {
      await store.delete(noteId);
      return;
    }
    const history = editor.exportHistory(MAX_HISTORY_CHARS);
    await store.save({
      noteId,
      docHtml: text,
      ...(history !== null && history.length <= MAX_HISTORY_CHARS ? { history } : {}),
      ...(extras.checkpointHtml !== undefined ? { checkpointHtml: extras.checkpointHtml } : {}),
      gutter: extras.gutter ?? [],
      savedAt: Date.now(),
    });
  };
  const schedule = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => void save(), SESSION_SAVE_DELAY_MS);
  };
  const onUnload = () => {
    if (timer !== null) {
      clearTimeout(timer);
      void save();
    }
  };
  if (typeof window !== "undefined") {
    window.addEventListener("pagehide", onUnload);
    window.addEventListener("beforeunload", onUnload);
  }

  return {
    changed(next) {
      if (next) extras = { ...extras, ...next };
      dropped(store).delete(noteId);
      schedule();
    },
    async flush() {
      if (timer !== null) clearTimeout(timer);
      await save();
    },
    async restore() {
      loading = true;
      const before = editor.getText();
      try {
        const record = await store.load(noteId);
        if (!record) return null;
        if (record.docHtml !== editor.getText()) {
          await store.delete(noteId);
          return null;
        }
        // The user typed or the editor gained history meanwhile: the stored session is stale.
        if (editor.getText() !== before || editor.hasHistory()) return null;
        if (record.history !== undefined && !editor.importHistory(record.history)) {
          await store.delete(noteId);
          return null;
        }
        extras = { checkpointHtml: record.checkpointHtml, gutter: record.gutter };
        return extras;
      } finally {
        loading = false;
      }
    },
    dispose() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (typeof window !== "undefined") {
        window.removeEventListener("pagehide", onUnload);
        window.removeEventListener("beforeunload", onUnload);
      }
    },
  };
}

// A note deleted, discarded or closed: its session and old undo record go, so reopening starts
// with an empty history.
export function forgetEditorSession(noteId: string, store: EditorSessions = editorSessions()): Promise<void> {
  dropped(store).add(noteId);
  return store.delete(noteId);
}
