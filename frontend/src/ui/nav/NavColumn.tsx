import { memo, useEffect, useMemo, useState, type DragEvent } from "react";
import { libraryActions } from "../state/store";
import { afterNextPaint } from "../../library/nextPaint";
import { useStore } from "../../store";
import type { Notebook, Section } from "../../store/types";
import { useT, type Translate } from "../../shared/i18n";
import { useOverlays } from "../../shared/overlays";
import { Icon } from "../common/Icon";
import { TreeDisclosure } from "../common/TreeDisclosure";
import { setDragLabel } from "../common/dragLabel";
import { acceptsImportDrop, importDrop } from "../../features/imports/importActions";
import { newNotebook, notebookMenu, openSettings, sectionMenu } from "../actions";
import { openHelpMenu } from "../about/helpMenu";
import { openReminders } from "../../features/reminders/reminders";
import { useView, type MainView } from "../state/view";
import { TagsNav } from "../tags/TagsNav";
import { HubGroup } from "./HubGroup";
import { showTag, useTagFilter } from "../tags/tagFilter";

import { LOCAL_KEYS, NAV_WIDTH_MAX, NAV_WIDTH_MIN, readLocal, writeLocal } from "../../store/localKeys";
import { PanelEdge } from "../../shared/PanelEdge";
import { NotebookPanel } from "./NotebookPanel";
import type { Edge } from "../../shared/panelEdge";

const DRAG_NOTE = "application/x-tovrin-note";
const DRAG_SECTION = "application/x-tovrin-section";
export { DRAG_NOTE };

const takesNotesAndFiles = (types: readonly string[]) => types.includes(DRAG_NOTE) || acceptsImportDrop(types);
const takesSectionsAndNotes = (types: readonly string[]) => types.includes(DRAG_SECTION) || types.includes(DRAG_NOTE);

// A row takes a drag it can use from the moment it enters (the web view delivers a drop from
// another program only to an element that took the drag on entering) and lights up while the drag
// is over it. Entering a child fires the child's dragenter before the row's own dragleave, so the
// entries are counted rather than the last event believed.
function useDropRow(takes: (types: readonly string[]) => boolean) {
  const [entered, setEntered] = useState(0);
  return {
    lit: entered > 0,
    clear: () => setEntered(0),
    handlers: {
      onDragEnter: (e: DragEvent) => {
        if (!takes(e.dataTransfer.types)) return;
        e.preventDefault();
        setEntered((n) => n + 1);
      },
      onDragOver: (e: DragEvent) => {
        if (takes(e.dataTransfer.types)) e.preventDefault();
      },
      onDragLeave: (e: DragEvent) => {
        if (takes(e.dataTransfer.types)) setEntered((n) => Math.max(0, n - 1));
      },
    },
  };
}

// A row reads nothing from the stores itself: its notebook's tree hands it what it shows, so a
// library of many sections keeps few subscriptions, and a row is drawn again only when its
// section or what it shows changes (a note's new text redraws one row).
const SectionRow = memo(function SectionRow({
  notebookId,
  section,
  depth,
  active,
  collapsed,
  hasChildren,
  t,
}: {
  notebookId: string;
  section: Section;
  depth: number;
  active: boolean;
  collapsed: boolean;
  hasChildren: boolean;
  t: Translate;
}) {
  const select = libraryActions.selectSection;
  const toggle = libraryActions.toggleCollapsed;
  const moveNote = libraryActions.moveNote;
  const drop = useDropRow(takesNotesAndFiles);

  return (
    <div
      role="treeitem"
      aria-selected={active}
      aria-expanded={hasChildren ? !collapsed : undefined}
      tabIndex={active ? 0 : -1}
      className={["tree-row", "section-row", active ? "active" : "", drop.lit ? "drop-target" : ""].join(" ")}
      style={{ paddingInlineStart: 28 + depth * 14 }}
      data-section-id={section.id}
      draggable={!section.parentFolderId}
      onDragStart={(e) => {
        e.dataTransfer.setData(DRAG_SECTION, section.id);
        e.dataTransfer.effectAllowed = "move";
        setDragLabel(e, section.name);
      }}
      {...drop.handlers}
      onDrop={(e) => {
        drop.clear();
        const noteId = e.dataTransfer.getData(DRAG_NOTE);
        if (noteId) {
          e.preventDefault();
          void moveNote(noteId, section.id);
        } else if (acceptsImportDrop(e.dataTransfer.types)) {
          // Files from the desktop go into this section: the import offers the section shown.
          e.preventDefault();
          showTag(null);
          select(notebookId, section.id);
          useView.getState().setView("library");
          importDrop(e.dataTransfer);
        }
      }}
      onClick={() => {
        showTag(null);
        select(notebookId, section.id);
        useView.getState().setView("library");
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        useOverlays.getState().openMenu(e.clientX, e.clientY, sectionMenu(notebookId, section.id));
      }}
    >
      {hasChildren ? (
        <TreeDisclosure collapsed={collapsed} onToggle={() => toggle(`${notebookId}:${section.id}`)} t={t} />
      ) : (
        <span className="disclosure-space" />
      )}
      <span className="row-label" dir="auto">
        {section.name}
      </span>
      <span className="row-count">{section.notes.length || ""}</span>
    </div>
  );
});

// The height of a row of the tree (`.tree-row` in style.css).
const TREE_ROW_HEIGHT = 28;

// The notebook's sections that show (none below a collapsed one), each with its depth.
function shownSections(notebook: Notebook, collapsedFolders: Set<string>): Array<{ section: Section; depth: number }> {
  const visible: Array<{ section: Section; depth: number }> = [];
  const depthOf = new Map<string, number>();
  const hidden = new Set<string>();
  for (const section of notebook.folders) {
    const parent = section.parentFolderId;
    const depth = parent && depthOf.has(parent) ? depthOf.get(parent)! + 1 : 0;
    depthOf.set(section.id, depth);
    if (parent && (hidden.has(parent) || collapsedFolders.has(`${notebook.id}:${parent}`))) {
      hidden.add(section.id);
      continue;
    }
    visible.push({ section, depth });
  }
  return visible;
}

// The rows the notebook takes in the tree: its own and its shown sections'.
function notebookRows(notebook: Notebook, collapsedFolders: Set<string>): number {
  return collapsedFolders.has(notebook.id) ? 1 : 1 + shownSections(notebook, collapsedFolders).length;
}

// Drawn again only when its notebook changes: a change to one note redraws one notebook. With
// `rows` it draws only its first rows, and keeps the place of the others.
const NotebookTree = memo(function NotebookTree({ notebook, rows }: { notebook: Notebook; rows?: number }) {
  const collapsed = useStore((s) => s.collapsedFolders.has(notebook.id));
  const activeNotebook = useStore((s) => s.activeNotebookId === notebook.id);
  const collapsedFolders = useStore((s) => s.collapsedFolders);
  const toggle = libraryActions.toggleCollapsed;
  const moveSection = libraryActions.moveSection;
  const moveNote = libraryActions.moveNote;
  const select = libraryActions.selectSection;
  const openMenu = useOverlays((s) => s.openMenu);
  const drop = useDropRow(takesSectionsAndNotes);
  const t = useT();
  const tagShown = useTagFilter((s) => s.tagId !== null);
  // The section shown in the list, when it is one of this notebook's.
  const activeSection = useStore((s) =>
    !s.lastViewWasArchive && notebook.folders.some((f) => f.id === s.activeFolderId) ? s.activeFolderId : null,
  );

  const visible = collapsed ? [] : shownSections(notebook, collapsedFolders);
  const parents = new Set(notebook.folders.map((f) => f.parentFolderId));
  // Its own row is always drawn, and as many of its sections' as `rows` leaves.
  const drawn = rows === undefined ? visible.length : Math.min(visible.length, Math.max(0, rows - 1));

  return (
    <div role="group" className="notebook" data-notebook-id={notebook.id}>
      <div
        role="treeitem"
        aria-expanded={!collapsed}
        tabIndex={0}
        className={["tree-row", "notebook-row", activeNotebook ? "current" : "", drop.lit ? "drop-target" : ""].join(
          " ",
        )}
        onClick={() => {
          if (collapsed) toggle(notebook.id);
          showTag(null);
          select(notebook.id, notebook.folders[0]?.id ?? null);
        }}
        {...drop.handlers}
        onDrop={(e) => {
          drop.clear();
          const sectionId = e.dataTransfer.getData(DRAG_SECTION);
          const noteId = e.dataTransfer.getData(DRAG_NOTE);
          // A note dropped on a notebook goes into its first section.
          const firstSection = notebook.folders.find((f) => !f.parentFolderId);
          if (sectionId) {
            e.preventDefault();
            void moveSection(sectionId, notebook.id);
          } else if (noteId && firstSection) {
            e.preventDefault();
            void moveNote(noteId, firstSection.id);
          }
        }}
        onContextMenu={(e) => {
          e.preventDefault();
          openMenu(e.clientX, e.clientY, notebookMenu(notebook.id));
        }}
      >
        <TreeDisclosure collapsed={collapsed} onToggle={() => toggle(notebook.id)} t={t} />
        <span className="notebook-swatch" style={{ background: notebook.color ?? "var(--accent)" }} />
        <span className="row-label" dir="auto">
          {notebook.name}
        </span>
        {notebook.kind && (
          <span className="row-badge">{notebook.kind === "profile" ? t("kindProfile") : t("kindResearch")}</span>
        )}
      </div>
      {visible.slice(0, drawn).map(({ section, depth }) => (
        <SectionRow
          key={section.id}
          notebookId={notebook.id}
          section={section}
          depth={depth}
          active={!tagShown && activeSection === section.id}
          collapsed={collapsedFolders.has(`${notebook.id}:${section.id}`)}
          hasChildren={parents.has(section.id)}
          t={t}
        />
      ))}
      {drawn < visible.length && (
        <div
          className="tree-rows-later"
          aria-hidden="true"
          style={{ height: (visible.length - drawn) * TREE_ROW_HEIGHT }}
        />
      )}
    </div>
  );
});

function NavLink({
  view,
  icon,
  label,
  onClick,
}: {
  view?: MainView | "archive";
  icon: string;
  label: string;
  onClick?: (event: React.MouseEvent<HTMLButtonElement>) => void;
}) {
  const current = useView((s) => s.view);
  const archive = useStore((s) => s.lastViewWasArchive);
  const setView = useView((s) => s.setView);
  const showArchive = libraryActions.showArchive;
  // The archive shows in the library view: with a panel open, only the panel's item is highlighted.
  const active = view === "archive" ? archive && current === "library" : view ? current === view : false;
  return (
    <button
      className={active ? "nav-link active" : "nav-link"}
      title={label}
      data-nav={view ?? icon}
      onClick={
        onClick ??
        (() => {
          if (view === "archive") {
            showArchive(!archive);
            setView("library");
          } else if (view) setView(current === view ? "library" : view);
        })
      }
    >
      <Icon name={icon} />
      <span className="nav-link-label">{label}</span>
    </button>
  );
}

// Arrow keys walk the visible rows; Right and Left open and close; Enter chooses.
function onTreeKey(e: React.KeyboardEvent<HTMLDivElement>): void {
  const rows = [...e.currentTarget.querySelectorAll<HTMLElement>(".tree-row")];
  const row = (document.activeElement as HTMLElement | null)?.closest<HTMLElement>(".tree-row");
  const index = row ? rows.indexOf(row) : -1;
  const rtl = document.documentElement.dir === "rtl";
  const key = rtl && e.key === "ArrowLeft" ? "ArrowRight" : rtl && e.key === "ArrowRight" ? "ArrowLeft" : e.key;
  if (key === "ArrowDown" || key === "ArrowUp") {
    rows[Math.max(0, Math.min(rows.length - 1, index + (key === "ArrowDown" ? 1 : -1)))]?.focus();
  } else if (row && (key === "ArrowRight" || key === "ArrowLeft")) {
    const open = row.getAttribute("aria-expanded");
    if ((key === "ArrowRight" && open === "false") || (key === "ArrowLeft" && open === "true"))
      row.querySelector<HTMLElement>(".disclosure")?.click();
  } else if (row && key === "Enter") {
    row.click();
  } else return;
  e.preventDefault();
}

const NAV_EDGE: Edge = { side: "start", min: NAV_WIDTH_MIN, max: NAV_WIDTH_MAX };

export function NavColumn() {
  const notebooks = useStore((s) => s.notebooks);
  const collapsedFolders = useStore((s) => s.collapsedFolders);
  const appScale = useStore((s) => s.appScale);
  // A start that reads no texts (the stored library could not be loaded) only marks them all read.
  const textsShown = useStore((s) => s.shownNotesRead || s.noteContentsHydrated);
  const t = useT();
  // The hub's own notebooks are listed in its group.
  const libraryNotebooks = useMemo(() => notebooks.filter((nb) => !nb.kind), [notebooks]);
  const hubNotebooks = useMemo(() => notebooks.filter((nb) => nb.kind), [notebooks]);
  // The tree first draws the rows that fit in the window; the others keep their place and are
  // drawn in the frame after the shown notes' texts, so that a library of many sections shows
  // its first screen as soon as a small one.
  const [whole, setWhole] = useState(false);
  useEffect(() => {
    if (whole || !textsShown) return;
    return afterNextPaint(() => setWhole(true));
  }, [whole, textsShown]);
  // As many rows as the window is high: the column's search and heading above the tree leave room
  // to spare.
  let rowsLeft = whole ? Infinity : Math.ceil(window.innerHeight / ((TREE_ROW_HEIGHT * appScale) / 100));
  const [width, setWidth] = useState(() => readLocal(LOCAL_KEYS.navWidth));

  return (
    <nav className={width <= 80 ? "nav compact" : "nav"} style={{ width }} aria-label={t("notebooks")}>
      {/* The search of all notes, where people look for it first; Ctrl+Shift+F opens the same. */}
      <button
        className="nav-search"
        data-action="open-search"
        title={`${t("searchTitle")} (Ctrl+Shift+F)`}
        aria-label={t("searchTitle")}
        onClick={() => useView.getState().setSearchOpen(true)}
      >
        <Icon name="search" />
        <span className="nav-search-label">{t("searchPlaceholder")}</span>
      </button>
      <div className="nav-header">
        <span className="nav-heading">{t("notebooks")}</span>
        <button
          className="icon-button"
          aria-label={t("newNotebook")}
          title={t("newNotebook")}
          data-action="new-notebook"
          onClick={() => void newNotebook()}
        >
          <Icon name="plus" />
        </button>
      </div>
      <NotebookPanel />
      <div className="tree" role="tree" onKeyDown={onTreeKey}>
        {notebooks.length === 0 && <p className="empty-hint">{t("emptyLibrary")}</p>}
        {libraryNotebooks.map((notebook) => {
          if (whole) return <NotebookTree key={notebook.id} notebook={notebook} />;
          const rows = rowsLeft;
          const total = notebookRows(notebook, collapsedFolders);
          rowsLeft = Math.max(0, rowsLeft - total);
          // A notebook wholly below the window only keeps its place.
          return rows > 0 ? (
            <NotebookTree key={notebook.id} notebook={notebook} rows={rows} />
          ) : (
            <div
              key={notebook.id}
              className="tree-rows-later"
              aria-hidden="true"
              style={{ height: total * TREE_ROW_HEIGHT }}
            />
          );
        })}
        <HubGroup
          notebooks={hubNotebooks}
          renderNotebook={(notebook) => <NotebookTree key={notebook.id} notebook={notebook} />}
        />
        <TagsNav />
      </div>
      <div className="nav-links">
        <NavLink view="quick" icon="quick" label={t("quickNotes")} />
        <NavLink view="calendar" icon="calendar" label={t("calendar")} />
        <NavLink icon="bell" label={t("reminders")} onClick={openReminders} />
        <NavLink view="archive" icon="archive" label={t("archive")} />
        <NavLink icon="settings" label={t("settings")} onClick={openSettings} />
        <NavLink icon="help" label={t("helpMenu")} onClick={(e) => openHelpMenu(e.currentTarget)} />
      </div>
      <PanelEdge
        edge={NAV_EDGE}
        width={width}
        label={t("resizeNavigation")}
        action="resize-navigation"
        onResize={setWidth}
        onSettle={(next) => writeLocal(LOCAL_KEYS.navWidth, next)}
      />
    </nav>
  );
}
