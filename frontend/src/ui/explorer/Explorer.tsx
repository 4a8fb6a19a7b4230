import { dateLocale } from "../common/i18n";
import { memo, useMemo, useRef } from "react";
import { findSection, useLibrary, library } from "../state/store";
import { useT } from "../common/i18n";
import { useOverlays } from "../common/overlays";
import { Icon } from "../common/Icon";
import { archiveNote, newNote, noteMenu, renameNote } from "../actions";
import { groupByDay, previewText, sortNotes } from "./sortNotes";
import { DRAG_NOTE } from "../nav/NavColumn";
import type { SortConfig } from "../state/types";
import { ArchiveView } from "./ArchiveView";
import { notesWithTag, tagNote, tagsOfNote } from "../../library";
import { useQuickNotesStore, useTagsStore } from "../../store";
import { TagLine } from "../tags/TagChip";
import { useTagFilter } from "../tags/tagFilter";
import type { Note, Tag } from "../state/types";
import "../library.css";
import { acceptsImportDrop, importDrop, importMenuItems } from "../../features/imports/importActions";

function formatDay(day: string, language: string, t: ReturnType<typeof useT>): string {
  const today = new Date();
  const key = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  if (day === key(today)) return t("today");
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (day === key(yesterday)) return t("yesterday");
  const [y, m, d] = day.split("-").map(Number);
  return new Date(y, m - 1, d).toLocaleDateString(dateLocale(language), { year: "numeric", month: "long", day: "numeric" });
}

type Layout = "rows" | "cards";

function shortDate(at: number, language: string): string {
  const date = new Date(at);
  const sameYear = date.getFullYear() === new Date().getFullYear();
  return date.toLocaleDateString(dateLocale(language), sameYear ? { month: "short", day: "numeric" } : { year: "numeric", month: "short", day: "numeric" });
}

// One note of the list. Its height never depends on its text: the preview keeps its lines, empty
// or still loading, so nothing moves when the texts arrive.
const NoteItem = memo(function NoteItem({ note, allTags, active, layout, place, loaded, language }: {
  note: Note; allTags: Tag[]; active: boolean; layout: Layout; place?: string; loaded: boolean; language: string;
}) {
  const openNote = library.openNote;
  const openMenu = useOverlays((s) => s.openMenu);
  const tags = useMemo(() => tagsOfNote(note, allTags), [note, allTags]);
  const preview = loaded ? previewText(note.content, layout === "cards" ? 220 : 140) : "";
  return (
    <div role="option" aria-selected={active} tabIndex={active ? 0 : -1}
      className={["note-row", layout === "cards" ? "note-card" : "", active ? "active" : ""].join(" ")} data-note-id={note.id}
      draggable onDragStart={(e) => { e.dataTransfer.setData(DRAG_NOTE, note.id); e.dataTransfer.effectAllowed = "move"; }}
      onClick={() => openNote(note.id)} onDoubleClick={() => openNote(note.id, { newTab: true })}
      onContextMenu={(e) => { e.preventDefault(); openMenu(e.clientX, e.clientY, noteMenu(note.id)); }}>
      {place && <span className="note-row-place" dir="auto">{place}</span>}
      <span className="note-row-title" dir="auto" title={note.title}>{note.title}</span>
      <span className={loaded ? "note-row-preview" : "note-row-preview loading"} dir="auto">
        {preview || "\u00a0"}
      </span>
      {layout === "cards"
        ? (
          <span className="note-card-foot">
            <span className="note-card-date">{shortDate(note.updatedAt, language)}</span>
            <TagLine tags={tags} max={2} />
          </span>
        )
        : tags.length > 0 && <span className="note-row-tags"><TagLine tags={tags} /></span>}
    </div>
  );
});

export function Explorer() {
  const t = useT();
  const archive = useLibrary((s) => s.lastViewWasArchive);
  const notebooks = useLibrary((s) => s.notebooks);
  const activeFolderId = useLibrary((s) => s.activeFolderId);
  const activeNoteId = useLibrary((s) => s.activeNoteId);
  const language = useLibrary((s) => s.language);
  const width = useLibrary((s) => s.sidebarPanelWidth);
  const sortConfigs = useLibrary((s) => s.folderSortConfigs);
  const defaultSort = useLibrary((s) => s.defaultSortConfig);
  const loaded = useLibrary((s) => s.noteContentsHydrated);
  const layout = useQuickNotesStore((s) => s.libraryLayout);
  const allTags = useTagsStore((s) => s.tags);
  const tagId = useTagFilter((s) => s.tagId);
  const tag = tagId ? allTags.find((x) => x.id === tagId) ?? null : null;
  const openNote = library.openNote;
  const setSort = library.setSortConfig;
  const openMenu = useOverlays((s) => s.openMenu);
  const list = useRef<HTMLDivElement>(null);

  const found = !tag && activeFolderId ? findSection(notebooks, activeFolderId) : null;
  const sortKey = found ? `${found.notebook.id}:${found.section.id}` : "";
  const sort: SortConfig = (sortKey && sortConfigs[sortKey]) || defaultSort;
  const tagged = useMemo(() => (tag ? notesWithTag(notebooks, tag.id) : []), [tag, notebooks]);
  const placeOf = useMemo(() => new Map(tagged.map((x) => [x.note.id, `${x.notebook.name} / ${x.notebook.folders.find((f) => f.id === x.folderId)?.name ?? ""}`])), [tagged]);
  const groups = useMemo(() => {
    if (tag) return [{ day: null, notes: sortNotes(tagged.map((x) => x.note), { ...defaultSort, by: "updated", dir: "desc" }, language) }];
    return found ? groupByDay(sortNotes(found.section.notes, sort, language), sort) : [];
  }, [tag, tagged, found, sort, defaultSort, language]);

  if (archive) return <ArchiveView width={width} />;

  const sortMenu = (e: React.MouseEvent) => {
    const choose = (by: SortConfig["by"], dir: SortConfig["dir"]) => () => setSort(sortKey, { by, dir });
    const mark = (by: string, dir?: string) => (sort.by === by && (!dir || sort.dir === dir) ? "✓ " : "   ");
    const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
    openMenu(rect.left, rect.bottom + 4, [
      { label: mark("none") + t("sortNone"), action: choose("none", "asc") },
      { label: `${mark("title", "asc")}${t("sortTitle")} · ${t("ascending")}`, action: choose("title", "asc") },
      { label: `${mark("title", "desc")}${t("sortTitle")} · ${t("descending")}`, action: choose("title", "desc") },
      { label: `${mark("updated", "desc")}${t("sortUpdated")} · ${t("descending")}`, action: choose("updated", "desc") },
      { label: `${mark("created", "desc")}${t("sortCreated")} · ${t("descending")}`, action: choose("created", "desc") },
      { label: `${mark("created", "asc")}${t("sortCreated")} · ${t("ascending")}`, action: choose("created", "asc") },
    ]);
  };
  const setLayout = (next: Layout) => useQuickNotesStore.getState().update({ libraryLayout: next });

  // A note written while a tag is shown carries that tag.
  const addNote = async () => {
    const id = await newNote();
    if (id && tag) tagNote(id, tag.id);
  };

  // Arrow keys walk the list (Left and Right too between cards); Enter opens, F2 renames, Delete archives.
  const onKeyDown = (e: React.KeyboardEvent) => {
    const rows = [...(list.current?.querySelectorAll<HTMLElement>(".note-row") ?? [])];
    const index = rows.indexOf(document.activeElement as HTMLElement);
    const id = rows[index]?.dataset.noteId;
    const rtl = document.documentElement.dir === "rtl";
    const steps: Record<string, number> = { ArrowDown: 1, ArrowUp: -1 };
    if (layout === "cards") {
      const columns = Math.max(1, Math.round((list.current?.clientWidth ?? 1) / (rows[0]?.offsetWidth || 1)));
      Object.assign(steps, { ArrowDown: columns, ArrowUp: -columns, ArrowRight: rtl ? -1 : 1, ArrowLeft: rtl ? 1 : -1 });
    }
    if (e.key in steps) {
      rows[Math.max(0, Math.min(rows.length - 1, index + steps[e.key]))]?.focus();
      e.preventDefault();
    } else if (e.key === "Enter" && id) openNote(id);
    else if (e.key === "F2" && id) void renameNote(id);
    else if (e.key === "Delete" && id) void archiveNote(id);
  };

  const importButton = (
    <button className="icon-button" aria-label={t("importNotes")} title={t("importNotes")} data-action="import-menu"
      onClick={(e) => { const r = e.currentTarget.getBoundingClientRect(); openMenu(r.left, r.bottom + 4, importMenuItems()); }}><Icon name="import" /></button>
  );
  const empty = tag ? tagged.length === 0 : found ? found.section.notes.length === 0 : false;
  return (
    <section className={layout === "cards" ? "explorer cards" : "explorer"} style={{ width }} aria-label={tag?.name ?? found?.section.name ?? t("notebooks")}>
      <div className="explorer-header">
        <div className="explorer-title">
          {tag && <span className="explorer-notebook">{t("tag")}</span>}
          {found && <span className="explorer-notebook" dir="auto">{found.notebook.name}</span>}
          <span className="explorer-section" dir="auto" title={tag?.name ?? found?.section.name}>
            {tag && <span className="tag-dot" style={{ background: tag.color ?? "var(--text-faint)" }} />}
            {tag?.name ?? found?.section.name ?? ""}
          </span>
        </div>
        {/* With no section chosen (or none at all yet) importing is still the way to bring notes in. */}
        {!found && !tag && importButton}
        {(found || tag) && (
          <>
            <button className="icon-button" data-action="toggle-layout" aria-pressed={layout === "cards"}
              aria-label={layout === "cards" ? t("showAsRows") : t("showAsCards")} title={layout === "cards" ? t("showAsRows") : t("showAsCards")}
              onClick={() => setLayout(layout === "cards" ? "rows" : "cards")}><Icon name={layout === "cards" ? "rows" : "cards"} /></button>
            {found && <button className="icon-button" aria-label={t("sortBy")} title={t("sortBy")} onClick={sortMenu}><Icon name="sort" /></button>}
            {found && importButton}
            <button className="icon-button" aria-label={t("newNote")} title={`${t("newNote")} (Ctrl+N)`} data-action="new-note" onClick={() => void addNote()}><Icon name="plus" /></button>
          </>
        )}
      </div>
      <div className="note-list" role="listbox" ref={list} onKeyDown={onKeyDown} aria-label={tag?.name ?? found?.section.name}
        onDragOver={(e) => { if (acceptsImportDrop(e.dataTransfer.types)) e.preventDefault(); }}
        onDrop={(e) => { if (acceptsImportDrop(e.dataTransfer.types)) { e.preventDefault(); importDrop(e.dataTransfer); } }}>
        {!found && !tag && <p className="empty-hint">{t("noSectionChosen")}</p>}
        {empty && <p className="empty-hint">{tag ? t("tagEmpty") : t("emptySection", { key: "Ctrl+N" })}</p>}
        {groups.map((group) => (
          <div key={group.day ?? "all"} className="note-group">
            {group.day && <div className="group-heading">{formatDay(group.day, language, t)}</div>}
            <div className="note-group-items">
              {group.notes.map((note) => (
                <NoteItem key={note.id} note={note} allTags={allTags} active={note.id === activeNoteId} layout={layout}
                  place={tag ? placeOf.get(note.id) : undefined} loaded={loaded || note.content !== ""} language={language} />
              ))}
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}
