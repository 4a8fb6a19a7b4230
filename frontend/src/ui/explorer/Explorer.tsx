import { dateLocale } from "../common/i18n";
import { useMemo, useRef } from "react";
import { findSection, useLibrary, library } from "../state/store";
import { useT } from "../common/i18n";
import { useOverlays } from "../common/overlays";
import { Icon } from "../common/Icon";
import { archiveNote, newNote, noteMenu, renameNote } from "../actions";
import { groupByDay, previewText, sortNotes } from "./sortNotes";
import { DRAG_NOTE } from "../nav/NavColumn";
import type { SortConfig } from "../state/types";
import { ArchiveView } from "./ArchiveView";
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
  const openNote = library.openNote;
  const setSort = library.setSortConfig;
  const openMenu = useOverlays((s) => s.openMenu);
  const list = useRef<HTMLDivElement>(null);

  const found = activeFolderId ? findSection(notebooks, activeFolderId) : null;
  const sortKey = found ? `${found.notebook.id}:${found.section.id}` : "";
  const sort: SortConfig = (sortKey && sortConfigs[sortKey]) || defaultSort;
  const groups = useMemo(() => (found ? groupByDay(sortNotes(found.section.notes, sort, language), sort) : []), [found, sort, language]);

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

  // Arrow keys walk the list; Enter opens, F2 renames, Delete archives.
  const onKeyDown = (e: React.KeyboardEvent) => {
    const rows = [...(list.current?.querySelectorAll<HTMLElement>(".note-row") ?? [])];
    const index = rows.indexOf(document.activeElement as HTMLElement);
    const id = rows[index]?.dataset.noteId;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      const next = rows[Math.max(0, Math.min(rows.length - 1, index + (e.key === "ArrowDown" ? 1 : -1)))];
      next?.focus();
      e.preventDefault();
    } else if (e.key === "Enter" && id) openNote(id);
    else if (e.key === "F2" && id) void renameNote(id);
    else if (e.key === "Delete" && id) void archiveNote(id);
    else return;
  };

  return (
    <section className="explorer" style={{ width }} aria-label={found?.section.name ?? t("notebooks")}>
      <div className="explorer-header">
        <div className="explorer-title">
          {found && <span className="explorer-notebook" dir="auto">{found.notebook.name}</span>}
          <span className="explorer-section" dir="auto">{found?.section.name ?? ""}</span>
        </div>
        {found && (
          <>
            <button className="icon-button" aria-label={t("sortBy")} title={t("sortBy")} onClick={sortMenu}><Icon name="sort" /></button>
            <button className="icon-button" aria-label={t("importNotes")} title={t("importNotes")} data-action="import-menu"
              onClick={(e) => { const r = e.currentTarget.getBoundingClientRect(); openMenu(r.left, r.bottom + 4, importMenuItems()); }}><Icon name="import" /></button>
            <button className="icon-button" aria-label={t("newNote")} title={`${t("newNote")} (Ctrl+N)`} data-action="new-note" onClick={() => newNote()}><Icon name="plus" /></button>
          </>
        )}
      </div>
      <div className="note-list" role="listbox" ref={list} onKeyDown={onKeyDown} aria-label={found?.section.name}
        onDragOver={(e) => { if (acceptsImportDrop(e.dataTransfer.types)) e.preventDefault(); }}
        onDrop={(e) => { if (acceptsImportDrop(e.dataTransfer.types)) { e.preventDefault(); importDrop(e.dataTransfer); } }}>
        {!found && <p className="empty-hint">{t("noSectionChosen")}</p>}
        {found && found.section.notes.length === 0 && <p className="empty-hint">{t("emptySection", { key: "Ctrl+N" })}</p>}
        {groups.map((group) => (
          <div key={group.day ?? "all"} className="note-group">
            {group.day && <div className="group-heading">{formatDay(group.day, language, t)}</div>}
            {group.notes.map((note) => (
              <div key={note.id} role="option" aria-selected={note.id === activeNoteId} tabIndex={note.id === activeNoteId ? 0 : -1}
                className={note.id === activeNoteId ? "note-row active" : "note-row"} data-note-id={note.id}
                draggable onDragStart={(e) => { e.dataTransfer.setData(DRAG_NOTE, note.id); e.dataTransfer.effectAllowed = "move"; }}
                onClick={() => openNote(note.id)} onDoubleClick={() => openNote(note.id, { newTab: true })}
                onContextMenu={(e) => { e.preventDefault(); openMenu(e.clientX, e.clientY, noteMenu(note.id)); }}>
                <span className="note-row-title" dir="auto">{note.title}</span>
                <span className="note-row-preview" dir="auto">{previewText(note.content) || "\u00a0"}</span>
              </div>
            ))}
          </div>
        ))}
      </div>
    </section>
  );
}
