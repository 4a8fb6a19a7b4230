import { currentDateLook, showDate } from "../../shared/dates";
import { useEffect, useRef, useState } from "react";
import { useQuickNotesStore } from "../../store";
import { createQuickNote, deleteQuickNoteFile, promoteQuickNote, setQuickNoteContent } from "../../library";
import { useStore } from "../../store";
import { currentT, useT } from "../../shared/i18n";
import { composeReminder, reminderClient } from "../../features/reminders/reminders";
import { fold, searchWords } from "../search/noteSearch";
import { noteText, previewText } from "../../library/noteText";

// A quick note that becomes a note takes its reminders along.
async function promoteToNote(quickNoteId: string, folderId: string): Promise<void> {
  const note = await promoteQuickNote(quickNoteId, folderId);
  if (note)
    await reminderClient
      .relinkQuickNote(quickNoteId, note.id, note.title)
      .catch((error) => console.error("The quick note's reminders were not moved to its note:", error));
}

function remindAbout(quickNoteId: string): void {
  const quick = useQuickNotesStore.getState().items.find((q) => q.id === quickNoteId);
  if (!quick) return;
  const title = previewText(quick.content, 256) || quick.title.trim() || currentT()("untitledQuickNote");
  composeReminder({ title, source: { type: "quickNote", id: quick.id, title: title.slice(0, 256) } });
}

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const toHtml = (text: string) =>
  text
    .split("\n")
    .map((line) => `<p>${escapeHtml(line)}</p>`)
    .join("");
const toText = (html: string) =>
  new DOMParser().parseFromString(`<body>${html}</body>`, "text/html").body.innerText ?? "";

export function addQuickNote(): string {
  return createQuickNote().id;
}

function removeQuickNote(id: string): void {
  useQuickNotesStore.getState().update((q) => ({ items: q.items.filter((x) => x.id !== id) }));
  void deleteQuickNoteFile(id);
}

// A quick note is plain lines; its file holds them as paragraphs, written as the user pauses.
function QuickEditor({ id }: { id: string }) {
  const t = useT();
  const item = useQuickNotesStore((s) => s.items.find((q) => q.id === id));
  const [text, setText] = useState(() => toText(item?.content ?? ""));
  const timer = useRef<number>();
  return (
    <textarea
      className="quick-editor"
      dir="auto"
      placeholder={t("quickNotePlaceholder")}
      value={text}
      autoFocus
      onChange={(e) => {
        const value = e.target.value;
        setText(value);
        window.clearTimeout(timer.current);
        timer.current = window.setTimeout(() => void setQuickNoteContent(id, toHtml(value)), 400);
      }}
    />
  );
}

export function QuickNotes() {
  const t = useT();
  const items = useQuickNotesStore((s) => s.items);
  const activeFolderId = useStore((s) => s.activeFolderId);
  const [current, setCurrent] = useState<string | null>(items[0]?.id ?? null);
  const [filter, setFilter] = useState("");
  const words = searchWords(filter);
  const shown = words.length
    ? items.filter((q) => {
        const text = fold(noteText(q.content));
        return words.every((w) => text.includes(w));
      })
    : items;
  useEffect(() => {
    if (current && !items.some((q) => q.id === current)) setCurrent(items[0]?.id ?? null);
  }, [items, current]);
  // A quick note added from elsewhere (its shortcut) opens here at once.
  const known = useRef(new Set(items.map((q) => q.id)));
  useEffect(() => {
    const added = items.find((q) => !known.current.has(q.id));
    known.current = new Set(items.map((q) => q.id));
    if (added) setCurrent(added.id);
  }, [items]);

  return (
    <div className="quick-notes">
      <div className="quick-list">
        {items.length > 0 && (
          <input
            className="text-input quick-filter"
            type="search"
            dir="auto"
            data-quick-filter
            value={filter}
            placeholder={t("searchQuickPlaceholder")}
            aria-label={t("searchQuickPlaceholder")}
            onChange={(e) => setFilter(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Escape" && filter) {
                e.stopPropagation();
                setFilter("");
              }
              if (e.key === "Enter" && shown[0]) setCurrent(shown[0].id);
            }}
          />
        )}
        {items.length > 0 && shown.length === 0 && <p className="empty-hint">{t("searchQuickNone")}</p>}
        {shown.map((q) => (
          <div
            key={q.id}
            className={q.id === current ? "note-row active" : "note-row"}
            onClick={() => setCurrent(q.id)}
            tabIndex={0}
          >
            <span className="note-row-title" dir="auto">
              {previewText(q.content, 60) || (q.titleSource === "manual" && q.title.trim()) || t("untitledQuickNote")}
            </span>
            <span className="note-row-preview">{showDate(q.updatedAt, "dateTime", currentDateLook())}</span>
          </div>
        ))}
      </div>
      <div className="quick-main">
        {current ? (
          <>
            <QuickEditor key={current} id={current} />
            <div className="settings-actions">
              <button
                className="button"
                data-action="promote-quick-note"
                disabled={!activeFolderId}
                onClick={() => {
                  if (activeFolderId) void promoteToNote(current, activeFolderId);
                }}
              >
                {t("promoteQuickNote")}
              </button>
              <button className="button" data-action="remind-quick-note" onClick={() => remindAbout(current)}>
                {t("reminderOnQuickNote")}
              </button>
              <button className="button danger" onClick={() => removeQuickNote(current)}>
                {t("discard")}
              </button>
            </div>
          </>
        ) : (
          <p className="empty-hint" data-empty="quick-notes">
            {t("noQuickNotes")}
          </p>
        )}
      </div>
    </div>
  );
}
