import { useEffect, useRef, useState } from "react";
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { invoke } from "../../host/bridge";
import { useLibrary } from "../state/store";
import { useT } from "../common/i18n";
import { Icon } from "../common/Icon";
import { previewText } from "../explorer/sortNotes";
import { newNote } from "../actions";

interface QuickNote { id: string; title: string; content: string; createdAt: number; updatedAt: number }

interface QuickState {
  items: QuickNote[];
  add(): string;
  update(id: string, content: string): void;
  remove(id: string): void;
}

// A quick note's text is its own file under ".quick-notes"; the page keeps only the list.
async function quickPath(id: string): Promise<string | null> {
  const folder = useLibrary.getState().dataFolder;
  return folder ? `${folder}/.quick-notes/${id}.md` : null;
}

export const useQuickNotes = create<QuickState>()(persist((set, get) => ({
  items: [],
  add() {
    const at = Date.now();
    const item: QuickNote = { id: crypto.randomUUID(), title: "", content: "", createdAt: at, updatedAt: at };
    set({ items: [item, ...get().items] });
    return item.id;
  },
  update(id, content) {
    set({ items: get().items.map((q) => (q.id === id ? { ...q, content, updatedAt: Date.now() } : q)) });
    void quickPath(id).then((path) => path && invoke("save_note", { path, content }).catch((e) => console.error(e)));
  },
  remove(id) {
    set({ items: get().items.filter((q) => q.id !== id) });
    void quickPath(id).then((path) => path && invoke("delete_note", { path }).catch(() => undefined));
  },
}), {
  name: "pemro-quick-notes-v1",
  version: 1,
  partialize: (s) => ({ items: s.items.map((q) => ({ ...q, content: "" })) }) as unknown as QuickState,
}));

function QuickEditor({ id }: { id: string }) {
  const t = useT();
  const item = useQuickNotes((s) => s.items.find((q) => q.id === id));
  const update = useQuickNotes((s) => s.update);
  const [text, setText] = useState(item?.content ?? "");
  const timer = useRef<number>();
  useEffect(() => setText(item?.content ?? ""), [id]); // eslint-disable-line react-hooks/exhaustive-deps
  const escape = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return (
    <textarea className="quick-editor" dir="auto" placeholder={t("quickNotePlaceholder")} value={text} autoFocus
      onChange={(e) => {
        const value = e.target.value;
        setText(value);
        window.clearTimeout(timer.current);
        timer.current = window.setTimeout(() => update(id, value.split("\n").map((line) => `<p>${escape(line)}</p>`).join("")), 400);
      }} />
  );
}

export function QuickNotes() {
  const t = useT();
  const items = useQuickNotes((s) => s.items);
  const add = useQuickNotes((s) => s.add);
  const remove = useQuickNotes((s) => s.remove);
  const [current, setCurrent] = useState<string | null>(items[0]?.id ?? null);

  return (
    <div className="quick-notes">
      <div className="quick-list">
        <div className="explorer-header">
          <div className="explorer-title"><span className="explorer-section">{t("quickNotes")}</span></div>
          <button className="icon-button" aria-label={t("newQuickNote")} title={t("newQuickNote")} onClick={() => setCurrent(add())}><Icon name="plus" /></button>
        </div>
        {items.length === 0 && <p className="empty-hint">{t("noQuickNotes")}</p>}
        {items.map((q) => (
          <div key={q.id} className={q.id === current ? "note-row active" : "note-row"} onClick={() => setCurrent(q.id)} tabIndex={0}>
            <span className="note-row-title" dir="auto">{previewText(q.content, 60) || t("untitled")}</span>
            <span className="note-row-preview">{new Date(q.updatedAt).toLocaleString()}</span>
          </div>
        ))}
      </div>
      <div className="quick-main">
        {current ? (
          <>
            <QuickEditor key={current} id={current} />
            <div className="settings-actions">
              <button className="button" onClick={() => {
                const item = useQuickNotes.getState().items.find((q) => q.id === current);
                const noteId = newNote();
                if (item && noteId) { useLibrary.getState().setNoteContent(noteId, item.content); remove(item.id); setCurrent(null); }
              }}>{t("promoteQuickNote")}</button>
              <button className="button danger" onClick={() => { remove(current); setCurrent(null); }}>{t("discard")}</button>
            </div>
          </>
        ) : <p className="empty-hint">{t("noQuickNotes")}</p>}
      </div>
    </div>
  );
}
