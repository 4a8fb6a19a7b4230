import { currentDateLook, showDate } from "../../shared/dates";
import { useEffect, useRef, useState } from "react";
import { useQuickNotesStore } from "../../store";
import {
  archiveQuickNote,
  createQuickNote,
  deleteArchivedQuickNotes,
  deleteQuickNoteFile,
  duplicateQuickNote,
  finishQuickNote,
  loadQuickNoteContents,
  promoteQuickNote,
  restoreQuickNotes,
  setQuickNoteContent,
} from "../../library";
import { useQuickNotesTab, type QuickNotesTab } from "../../features/quickNotes/quickNotesTab";
import type { QuickNote } from "../../store/types";
import "../../features/quickNotes/quickNotes.css";
import { useStore } from "../../store";
import { currentT, useT } from "../../shared/i18n";
import { composeReminder, reminderClient } from "../../features/reminders/reminders";
import { fold, searchWords } from "../search/noteSearch";
import { noteText, previewText } from "../../library/noteText";
import { cutText } from "../../blockeditor/cutText";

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
  composeReminder({ title, source: { type: "quickNote", id: quick.id, title: cutText(title, 256) } });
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

const quickTitle = (q: QuickNote, untitled: string) =>
  previewText(q.content, 60) || (q.titleSource === "manual" && q.title.trim()) || untitled;

function QuickTabs({ drafts, archived }: { drafts: number; archived: number }) {
  const t = useT();
  const tab = useQuickNotesTab((s) => s.tab);
  const tabs: [QuickNotesTab, string][] = [
    ["all", t("quickTabAll")],
    ["drafts", t("quickTabDrafts", { count: drafts })],
    ["archived", t("quickTabArchived", { count: archived })],
  ];
  return (
    <div className="segmented quick-tabs" role="tablist">
      {tabs.map(([value, label]) => (
        <button
          key={value}
          className={tab === value ? "segment on" : "segment"}
          role="tab"
          aria-selected={tab === value}
          data-quick-tab={value}
          onClick={() => useQuickNotesTab.getState().setTab(value)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

// The archived quick notes, each put back or removed for good with its file.
function ArchivedQuickNotes() {
  const t = useT();
  const archived = useQuickNotesStore((s) => s.archivedItems);
  if (!archived.length)
    return (
      <p className="empty-hint" data-empty="archived-quick-notes">
        {t("quickArchiveEmpty")}
      </p>
    );
  return (
    <>
      {archived.map((q) => (
        <div key={q.id} className="note-row quick-archived" data-quick-id={q.id}>
          <span className="note-row-title" dir="auto">
            {quickTitle(q, t("untitledQuickNote"))}
          </span>
          <span className="note-row-preview">
            {t("quickArchivedAt", { date: showDate(q.archivedAt ?? q.updatedAt, "dateTime", currentDateLook()) })}
          </span>
          <span className="quick-row-actions">
            <button className="button" data-action="restore-quick-note" onClick={() => void restoreQuickNotes([q.id])}>
              {t("quickRestore")}
            </button>
            <button
              className="button danger"
              data-action="delete-archived-quick-note"
              onClick={() => void deleteArchivedQuickNotes([q.id])}
            >
              {t("quickDeleteForGood")}
            </button>
          </span>
        </div>
      ))}
    </>
  );
}

export function QuickNotes() {
  const t = useT();
  const items = useQuickNotesStore((s) => s.items);
  const archivedCount = useQuickNotesStore((s) => s.archivedItems.length);
  // The texts are the quick notes' files, read the first time the panel shows.
  const loaded = useQuickNotesStore((s) => s.contentsLoaded);
  const tab = useQuickNotesTab((s) => s.tab);
  const activeFolderId = useStore((s) => s.activeFolderId);
  const [current, setCurrent] = useState<string | null>(items[0]?.id ?? null);
  const [filter, setFilter] = useState("");
  const words = searchWords(filter);
  const listed = tab === "drafts" ? items.filter((q) => !q.finalized) : items;
  const drafts = items.filter((q) => !q.finalized).length;
  const shown = words.length
    ? listed.filter((q) => {
        const text = fold(noteText(q.content));
        return words.every((w) => text.includes(w));
      })
    : listed;
  const currentItem = items.find((q) => q.id === current);
  useEffect(() => {
    void loadQuickNoteContents();
  }, []);
  useEffect(() => {
    if (tab === "archived") return;
    if (!current || !listed.some((q) => q.id === current)) setCurrent(listed[0]?.id ?? null);
  }, [listed, current, tab]);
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
        <QuickTabs drafts={drafts} archived={archivedCount} />
        {tab === "archived" ? (
          <ArchivedQuickNotes />
        ) : (
          <>
            {listed.length > 0 && (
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
            {listed.length > 0 && shown.length === 0 && <p className="empty-hint">{t("searchQuickNone")}</p>}
            {tab === "drafts" && listed.length === 0 && (
              <p className="empty-hint" data-empty="quick-drafts">
                {t("quickDraftsEmpty")}
              </p>
            )}
            {shown.map((q) => (
              <div
                key={q.id}
                className={q.id === current ? "note-row active" : "note-row"}
                data-quick-id={q.id}
                data-finished={q.finalized ? "true" : "false"}
                onClick={() => setCurrent(q.id)}
                tabIndex={0}
              >
                <span className="note-row-title" dir="auto">
                  {quickTitle(q, t("untitledQuickNote"))}
                </span>
                <span className="note-row-preview">
                  {!q.finalized && tab === "all" && <span className="quick-draft-badge">{t("quickDraft")}</span>}
                  {showDate(q.updatedAt, "dateTime", currentDateLook())}
                </span>
              </div>
            ))}
          </>
        )}
      </div>
      <div className="quick-main">
        {tab === "archived" ? (
          <p className="empty-hint">{t("quickArchiveHint")}</p>
        ) : current && currentItem ? (
          <>
            {loaded ? <QuickEditor key={current} id={current} /> : <div className="splash-mark note-splash" />}
            <div className="settings-actions">
              <button
                className="button"
                data-action="finish-quick-note"
                onClick={() => finishQuickNote(current, !currentItem.finalized)}
              >
                {currentItem.finalized ? t("quickBackToDrafts") : t("quickFinish")}
              </button>
              <button
                className="button"
                data-action="duplicate-quick-note"
                disabled={!loaded}
                onClick={() => void duplicateQuickNote(current).then((copy) => copy && setCurrent(copy.id))}
              >
                {t("quickDuplicate")}
              </button>
              <button
                className="button"
                data-action="archive-quick-note"
                onClick={() => void archiveQuickNote(current)}
              >
                {t("quickArchive")}
              </button>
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
            {tab === "drafts" && items.length ? t("quickDraftsEmpty") : t("noQuickNotes")}
          </p>
        )}
      </div>
    </div>
  );
}
