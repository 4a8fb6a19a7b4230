import { showDate, showDay } from "../../shared/dates";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { libraryActions } from "../state/store";
import { findSection } from "../../library/tree";
import { afterNextPaint } from "../../library/nextPaint";
import { libraryContext } from "../../library/context";
import { loadNoteTexts, textHeld } from "../../library/noteTexts";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { useOverlays } from "../../shared/overlays";
import { Icon } from "../common/Icon";
import { archiveNote, newNote, noteMenu, renameNote } from "../actions";
import { groupNotes, keepsOwnOrder, sortNotes, type GroupHeading, type NoteGroup } from "./sortNotes";
import { previewText } from "../../library/noteText";
import { DRAG_NOTE } from "../nav/NavColumn";
import { setDragLabel } from "../common/dragLabel";
import type { SortConfig } from "../../store/types";
import { ArchiveView } from "./ArchiveView";
import { notesWithTag, tagNote, tagsOfNote } from "../../library";
import { useQuickNotesStore, useTagsStore } from "../../store";
import { TagLine } from "../tags/TagChip";
import { useTagFilter } from "../tags/tagFilter";
import type { Note, Tag } from "../../store/types";
import "../library.css";
import { acceptsImportDrop, importDrop, importMenuItems } from "../../features/imports/importActions";
import { localDayKey } from "../../library/dayKeys";

function formatDay(day: string, language: string, t: ReturnType<typeof useT>): string {
  const today = new Date();
  if (day === localDayKey(today)) return t("today");
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (day === localDayKey(yesterday)) return t("yesterday");
  return showDay(day, "date", { language });
}

type Layout = "rows" | "cards";

// One line of the virtualised list: a group's heading, or a row of notes (one note, or as many
// cards as fit side by side). Only the lines in view are in the document.
type Line = { key: string; heading: GroupHeading } | { key: string; notes: Note[] };

const CARD_MIN_WIDTH = 180;
const CARD_GAP = 8;
// The cards' own padding (4 on each side) and the list's (6 on each side).
const CARDS_INSET = 8 + 12;
// A row as drawn (its title and preview line), so that measuring the rows moves none of them.
const ESTIMATED_HEIGHT = { heading: 33, row: 53, cards: 140 };

function listLines(groups: NoteGroup[], columns: number): Line[] {
  const lines: Line[] = [];
  for (const { heading, ...group } of groups) {
    if (heading) lines.push({ key: "day" in heading ? `day:${heading.day}` : `role:${heading.role}`, heading });
    for (let i = 0; i < group.notes.length; i += columns) {
      const notes = group.notes.slice(i, i + columns);
      lines.push({ key: notes[0].id, notes });
    }
  }
  return lines;
}

function cardColumns(listWidth: number): number {
  return Math.max(1, Math.floor((listWidth - CARDS_INSET + CARD_GAP) / (CARD_MIN_WIDTH + CARD_GAP)));
}

function shortDate(at: number, language: string): string {
  return showDate(at, "shortDate", { language });
}

// One note of the list. Its height never depends on its text: the preview keeps its lines, empty
// or still loading, so nothing moves when the texts arrive.
const NoteItem = memo(function NoteItem({
  note,
  allTags,
  active,
  layout,
  place,
  loaded,
  language,
  indented,
}: {
  note: Note;
  allTags: Tag[];
  active: boolean;
  layout: Layout;
  place?: string;
  loaded: boolean;
  language: string;
  // A sub-page is indented only where it follows its page.
  indented: boolean;
}) {
  const openNote = libraryActions.openNote;
  const openMenu = useOverlays((s) => s.openMenu);
  const tags = useMemo(() => tagsOfNote(note, allTags), [note, allTags]);
  const preview = loaded ? previewText(note.content, layout === "cards" ? 220 : 140) : "";
  return (
    <div
      role="option"
      aria-selected={active}
      tabIndex={active ? 0 : -1}
      className={["note-row", layout === "cards" ? "note-card" : "", active ? "active" : ""].join(" ")}
      data-note-id={note.id}
      data-page-level={(indented && note.pageLevel) || undefined}
      draggable
      onDragStart={(e) => {
        e.dataTransfer.setData(DRAG_NOTE, note.id);
        e.dataTransfer.effectAllowed = "move";
        setDragLabel(e, note.title);
      }}
      onClick={() => openNote(note.id)}
      onDoubleClick={() => openNote(note.id, { newTab: true })}
      onContextMenu={(e) => {
        e.preventDefault();
        openMenu(e.clientX, e.clientY, noteMenu(note.id));
      }}
    >
      {place && (
        <span className="note-row-place" dir="auto">
          {place}
        </span>
      )}
      <span className="note-row-title" dir="auto" title={note.title}>
        {note.title}
      </span>
      <span className={loaded ? "note-row-preview" : "note-row-preview loading"} dir="auto">
        {preview || "\u00a0"}
      </span>
      {layout === "cards" ? (
        <span className="note-card-foot">
          <span className="note-card-date">{shortDate(note.updatedAt, language)}</span>
          <TagLine tags={tags} max={2} />
        </span>
      ) : (
        tags.length > 0 && (
          <span className="note-row-tags">
            <TagLine tags={tags} />
          </span>
        )
      )}
    </div>
  );
});

export function Explorer() {
  const t = useT();
  const archive = useStore((s) => s.lastViewWasArchive);
  const notebooks = useStore((s) => s.notebooks);
  const activeFolderId = useStore((s) => s.activeFolderId);
  const activeNoteId = useStore((s) => s.activeNoteId);
  const language = useStore((s) => s.language);
  const width = useStore((s) => s.sidebarPanelWidth);
  const sortConfigs = useStore((s) => s.folderSortConfigs);
  const defaultSort = useStore((s) => s.defaultSortConfig);
  const aiConfigs = useStore((s) => s.noteAiConfigs);
  const loaded = useStore((s) => s.noteContentsHydrated);
  // The list's first draw holds only the lines in view; those just past its ends, ready for
  // scrolling, are added in the frame after the shown notes' texts.
  const textsShown = useStore((s) => s.shownNotesRead || s.noteContentsHydrated);
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    if (settled || !textsShown) return;
    return afterNextPaint(() => setSettled(true));
  }, [settled, textsShown]);
  const layout = useQuickNotesStore((s) => s.libraryLayout);
  const allTags = useTagsStore((s) => s.tags);
  const tagId = useTagFilter((s) => s.tagId);
  const tag = tagId ? (allTags.find((x) => x.id === tagId) ?? null) : null;
  const openNote = libraryActions.openNote;
  const setSort = libraryActions.setSortConfig;
  const openMenu = useOverlays((s) => s.openMenu);
  const list = useRef<HTMLDivElement>(null);
  const [listWidth, setListWidth] = useState(0);
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setListWidth(element.clientWidth));
    observer.observe(element);
    setListWidth(element.clientWidth);
    return () => observer.disconnect();
  }, [archive]);

  const found = !tag && activeFolderId ? findSection(notebooks, activeFolderId) : null;
  const sortKey = found ? `${found.notebook.id}:${found.section.id}` : "";
  const sort: SortConfig = (sortKey && sortConfigs[sortKey]) || defaultSort;
  const tagged = useMemo(() => (tag ? notesWithTag(notebooks, tag.id) : []), [tag, notebooks]);
  const placeOf = useMemo(
    () =>
      new Map(
        tagged.map((x) => [
          x.note.id,
          `${x.notebook.name} / ${x.notebook.folders.find((f) => f.id === x.folderId)?.name ?? ""}`,
        ]),
      ),
    [tagged],
  );
  const groups = useMemo(() => {
    if (tag)
      return [
        {
          heading: null,
          notes: sortNotes(
            tagged.map((x) => x.note),
            { ...defaultSort, by: "updated", dir: "desc" },
            language,
          ),
        },
      ];
    return found ? groupNotes(sortNotes(found.section.notes, sort, language), sort, aiConfigs) : [];
  }, [tag, tagged, found, sort, defaultSort, language, aiConfigs]);
  const columns = layout === "cards" ? cardColumns(listWidth) : 1;
  const lines = useMemo(() => listLines(groups, columns), [groups, columns]);
  const ordered = useMemo(() => groups.flatMap((group) => group.notes), [groups]);
  // The listed notes' texts, for their previews (a tag lists notes of every section).
  useEffect(() => {
    if (loaded)
      void loadNoteTexts(
        libraryContext(),
        ordered.map((note) => note.id),
      );
  }, [loaded, ordered]);
  const lineOfNote = useMemo(() => {
    const at = new Map<string, number>();
    lines.forEach((line, i) => {
      if ("notes" in line) for (const note of line.notes) at.set(note.id, i);
    });
    return at;
  }, [lines]);
  const virtualizer = useVirtualizer({
    count: lines.length,
    getScrollElement: () => list.current,
    estimateSize: (i) =>
      "heading" in lines[i]
        ? ESTIMATED_HEIGHT.heading
        : layout === "cards"
          ? ESTIMATED_HEIGHT.cards
          : ESTIMATED_HEIGHT.row,
    getItemKey: (i) => lines[i].key,
    overscan: settled ? 8 : 0,
    // Until the list is measured its lines are chosen for a list as high as the window, so that the
    // first draw already holds every line in view.
    initialRect: { width: 0, height: window.innerHeight },
  });
  // A note the keyboard moved to, focused once its row is drawn.
  const pendingFocus = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (!pendingFocus.current) return;
    const row = list.current?.querySelector<HTMLElement>(
      `.note-row[data-note-id="${CSS.escape(pendingFocus.current)}"]`,
    );
    if (row) {
      pendingFocus.current = null;
      row.focus();
    }
  });

  if (archive) return <ArchiveView width={width} />;

  const sortMenu = (e: React.MouseEvent) => {
    const choose = (by: SortConfig["by"], dir: SortConfig["dir"]) => () => setSort(sortKey, { by, dir });
    const mark = (by: string, dir?: string) => (sort.by === by && (!dir || sort.dir === dir) ? "✓ " : "   ");
    const check = (on: boolean) => (on ? "✓ " : "   ");
    const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
    openMenu(rect.left, rect.bottom + 4, [
      { label: mark("none") + t("sortNone"), action: choose("none", "asc") },
      { label: `${mark("title", "asc")}${t("sortTitle")} · ${t("ascending")}`, action: choose("title", "asc") },
      { label: `${mark("title", "desc")}${t("sortTitle")} · ${t("descending")}`, action: choose("title", "desc") },
      {
        label: `${mark("updated", "desc")}${t("sortUpdated")} · ${t("descending")}`,
        action: choose("updated", "desc"),
      },
      {
        label: `${mark("created", "desc")}${t("sortCreated")} · ${t("descending")}`,
        action: choose("created", "desc"),
      },
      { label: `${mark("created", "asc")}${t("sortCreated")} · ${t("ascending")}`, action: choose("created", "asc") },
      { separator: true, label: "" },
      {
        label: check(sort.roleGroup) + t("sortGroupByRole"),
        action: () => setSort(sortKey, { roleGroup: !sort.roleGroup }),
      },
      ...(sort.roleGroup
        ? [
            {
              label: check(sort.roleDirRulesFirst) + t("sortRulesFirst"),
              action: () => setSort(sortKey, { roleDirRulesFirst: true }),
            },
            {
              label: check(!sort.roleDirRulesFirst) + t("sortReferenceFirst"),
              action: () => setSort(sortKey, { roleDirRulesFirst: false }),
            },
          ]
        : []),
    ]);
  };
  const setLayout = (next: Layout) => useQuickNotesStore.getState().update({ libraryLayout: next });

  // A note written while a tag is shown carries that tag.
  const addNote = async () => {
    const id = await newNote();
    if (id && tag) tagNote(id, tag.id);
  };

  // Arrow keys walk the list (Left and Right too between cards), Home and End go to its ends; Enter
  // opens, F2 renames, Delete archives.
  const onKeyDown = (e: React.KeyboardEvent) => {
    const id = (document.activeElement as HTMLElement | null)?.closest<HTMLElement>(".note-row")?.dataset.noteId;
    const index = id ? ordered.findIndex((note) => note.id === id) : -1;
    const rtl = document.documentElement.dir === "rtl";
    const steps: Record<string, number> = { ArrowDown: 1, ArrowUp: -1 };
    if (layout === "cards") {
      Object.assign(steps, {
        ArrowDown: columns,
        ArrowUp: -columns,
        ArrowRight: rtl ? -1 : 1,
        ArrowLeft: rtl ? 1 : -1,
      });
    }
    if (e.key in steps || e.key === "Home" || e.key === "End") {
      const at = e.key === "Home" ? 0 : e.key === "End" ? ordered.length - 1 : index + steps[e.key];
      const target = ordered[Math.max(0, Math.min(ordered.length - 1, at))];
      if (target) {
        pendingFocus.current = target.id;
        virtualizer.scrollToIndex(lineOfNote.get(target.id) ?? 0);
        list.current?.querySelector<HTMLElement>(`.note-row[data-note-id="${CSS.escape(target.id)}"]`)?.focus();
      }
      e.preventDefault();
    } else if (e.key === "Enter" && id) openNote(id);
    else if (e.key === "F2" && id) void renameNote(id);
    else if (e.key === "Delete" && id) void archiveNote(id);
  };

  const importButton = (
    <button
      className="icon-button"
      aria-label={t("importNotes")}
      title={t("importNotes")}
      data-action="import-menu"
      onClick={(e) => {
        const r = e.currentTarget.getBoundingClientRect();
        openMenu(r.left, r.bottom + 4, importMenuItems());
      }}
    >
      <Icon name="import" />
    </button>
  );
  const empty = tag ? tagged.length === 0 : found ? found.section.notes.length === 0 : false;
  return (
    <section
      className={layout === "cards" ? "explorer cards" : "explorer"}
      style={{ width }}
      aria-label={tag?.name ?? found?.section.name ?? t("notebooks")}
    >
      <div className="explorer-header">
        <div className="explorer-title">
          {tag && <span className="explorer-notebook">{t("tag")}</span>}
          {found && (
            <span className="explorer-notebook" dir="auto">
              {found.notebook.name}
            </span>
          )}
          <span className="explorer-section" dir="auto" title={tag?.name ?? found?.section.name}>
            {tag && <span className="tag-dot" style={{ background: tag.color ?? "var(--text-faint)" }} />}
            {tag?.name ?? found?.section.name ?? ""}
          </span>
        </div>
        {/* With no section chosen (or none at all yet) importing is still the way to bring notes in. */}
        {!found && !tag && importButton}
        {(found || tag) && (
          <>
            <button
              className="icon-button"
              data-action="toggle-layout"
              aria-pressed={layout === "cards"}
              aria-label={layout === "cards" ? t("showAsRows") : t("showAsCards")}
              title={layout === "cards" ? t("showAsRows") : t("showAsCards")}
              onClick={() => setLayout(layout === "cards" ? "rows" : "cards")}
            >
              <Icon name={layout === "cards" ? "rows" : "cards"} />
            </button>
            {found && (
              <button className="icon-button" aria-label={t("sortBy")} title={t("sortBy")} onClick={sortMenu}>
                <Icon name="sort" />
              </button>
            )}
            {found && importButton}
            <button
              className="icon-button"
              aria-label={t("newNote")}
              title={`${t("newNote")} (Ctrl+N)`}
              data-action="new-note"
              onClick={() => void addNote()}
            >
              <Icon name="plus" />
            </button>
          </>
        )}
      </div>
      <div
        className="note-list"
        role="listbox"
        ref={list}
        onKeyDown={onKeyDown}
        aria-label={tag?.name ?? found?.section.name}
        onDragEnter={(e) => {
          if (acceptsImportDrop(e.dataTransfer.types)) e.preventDefault();
        }}
        onDragOver={(e) => {
          if (acceptsImportDrop(e.dataTransfer.types)) e.preventDefault();
        }}
        onDrop={(e) => {
          if (acceptsImportDrop(e.dataTransfer.types)) {
            e.preventDefault();
            importDrop(e.dataTransfer);
          }
        }}
      >
        {!found && !tag && <p className="empty-hint">{t("noSectionChosen")}</p>}
        {empty && <p className="empty-hint">{tag ? t("tagEmpty") : t("emptySection", { key: "Ctrl+N" })}</p>}
        <div className="note-list-lines" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const line = lines[item.index];
            return (
              <div
                key={item.key}
                className="note-list-line"
                data-index={item.index}
                ref={virtualizer.measureElement}
                style={{ transform: `translateY(${item.start}px)` }}
              >
                {"heading" in line ? (
                  <div className="group-heading" data-group={"role" in line.heading ? line.heading.role : "day"}>
                    {"day" in line.heading
                      ? formatDay(line.heading.day, language, t)
                      : t(line.heading.role === "rules" ? "aiRoleRules" : "aiRoleContext")}
                  </div>
                ) : (
                  <div
                    className="note-group-items"
                    style={
                      layout === "cards" ? { gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` } : undefined
                    }
                  >
                    {line.notes.map((note) => (
                      <NoteItem
                        key={note.id}
                        note={note}
                        allTags={allTags}
                        active={note.id === activeNoteId}
                        layout={layout}
                        place={tag ? placeOf.get(note.id) : undefined}
                        loaded={loaded && textHeld(note)}
                        language={language}
                        indented={!tag && keepsOwnOrder(sort)}
                      />
                    ))}
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </section>
  );
}
