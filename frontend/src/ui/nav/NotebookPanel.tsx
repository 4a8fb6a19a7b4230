// The notebook panel at the top of the navigation column: every notebook on one row, a list as many
// rows high as the user chose (fewer when there are fewer notebooks), that scrolls for the rest.
// Choosing a notebook opens its first section and brings it to the top of the tree below; in the
// narrow column, where the tree is hidden, it is the way to the notebooks.
import { useState } from "react";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { useOverlays } from "../../shared/overlays";
import {
  LOCAL_KEYS,
  NOTEBOOK_PANEL_ROWS_MAX,
  NOTEBOOK_PANEL_ROWS_MIN,
  readLocal,
  writeLocal,
} from "../../store/localKeys";
import { notebookMenu } from "../actions";
import { useView } from "../state/view";
import { showTag } from "../tags/tagFilter";
import { rowsAfterDrag, rowsAfterKey } from "./notebookPanel";
import { useEdgeDrag } from "../../shared/edgeDrag";

// The height of one of the panel's rows (`.notebook-panel-row` in style.css).
const PANEL_ROW_HEIGHT = 26;

function openNotebook(notebookId: string): void {
  const s = useStore.getState();
  const notebook = s.notebooks.find((n) => n.id === notebookId);
  if (!notebook) return;
  if (s.collapsedFolders.has(notebookId)) libraryActions.toggleCollapsed(notebookId);
  showTag(null);
  libraryActions.selectSection(notebookId, notebook.folders[0]?.id ?? null);
  useView.getState().setView("library");
  requestAnimationFrame(() =>
    document
      .querySelector(`.tree .notebook[data-notebook-id="${CSS.escape(notebookId)}"]`)
      ?.scrollIntoView({ block: "start" }),
  );
}

export function NotebookPanel() {
  const t = useT();
  const notebooks = useStore((s) => s.notebooks);
  const activeNotebookId = useStore((s) => s.activeNotebookId);
  const [rows, setRows] = useState(() => readLocal(LOCAL_KEYS.notebookPanelRows));
  // Where the pointer went down, the rows then, the panel's zoom and the rows the last move asked for.
  const startDrag = useEdgeDrag(
    (e: PointerEvent, from: { y: number; rows: number; scale: number; last: number }) => {
      from.last = rowsAfterDrag(from.rows, (e.clientY - from.y) / from.scale, PANEL_ROW_HEIGHT);
      setRows(from.last);
    },
    (from) => writeLocal(LOCAL_KEYS.notebookPanelRows, from.last),
  );

  if (notebooks.length === 0) return null;
  const height = Math.min(rows, notebooks.length) * PANEL_ROW_HEIGHT;
  return (
    <div className="notebook-panel" data-rows={rows}>
      <div className="notebook-panel-list" role="listbox" aria-label={t("notebookPanel")} style={{ height }}>
        {notebooks.map((notebook) => (
          <div
            key={notebook.id}
            role="option"
            aria-selected={notebook.id === activeNotebookId}
            tabIndex={notebook.id === activeNotebookId ? 0 : -1}
            className={notebook.id === activeNotebookId ? "notebook-panel-row current" : "notebook-panel-row"}
            data-notebook-id={notebook.id}
            title={notebook.name}
            onClick={() => openNotebook(notebook.id)}
            onKeyDown={(e) => {
              const step = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
              if (e.key === "Enter") openNotebook(notebook.id);
              else if (step) {
                const row = e.currentTarget;
                (step > 0 ? row.nextElementSibling : row.previousElementSibling)
                  ?.closest<HTMLElement>("[role=option]")
                  ?.focus();
              } else return;
              e.preventDefault();
            }}
            onContextMenu={(e) => {
              e.preventDefault();
              useOverlays.getState().openMenu(e.clientX, e.clientY, notebookMenu(notebook.id));
            }}
          >
            <span className="notebook-panel-swatch" style={{ background: notebook.color ?? "var(--accent)" }}>
              {notebook.name.trim().charAt(0).toLocaleUpperCase()}
            </span>
            <span className="row-label" dir="auto">
              {notebook.name}
            </span>
            <span className="row-count">{notebook.folders.reduce((sum, f) => sum + f.notes.length, 0) || ""}</span>
          </div>
        ))}
      </div>
      <div
        className="notebook-panel-edge"
        role="separator"
        tabIndex={0}
        aria-orientation="horizontal"
        aria-label={t("notebookPanelResize")}
        title={t("notebookPanelResize")}
        aria-valuemin={NOTEBOOK_PANEL_ROWS_MIN}
        aria-valuemax={NOTEBOOK_PANEL_ROWS_MAX}
        aria-valuenow={rows}
        data-action="resize-notebook-panel"
        onKeyDown={(e) => {
          const next = rowsAfterKey(rows, e.key);
          if (next === null) return;
          e.preventDefault();
          setRows(next);
          writeLocal(LOCAL_KEYS.notebookPanelRows, next);
        }}
        onPointerDown={(e) => {
          const box = e.currentTarget.getBoundingClientRect();
          const scale = box.height / (e.currentTarget.offsetHeight || 1) || 1;
          e.currentTarget.focus();
          startDrag({ y: e.clientY, rows, scale, last: rows });
          e.preventDefault();
        }}
      />
    </div>
  );
}
