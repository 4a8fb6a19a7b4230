import { showDate } from "../../shared/dates";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { useOverlays } from "../../shared/overlays";
import { deleteTrashItem, emptyArchive } from "../actions";
import type { ArchiveEntry } from "../../store/types";

function itemName(item: ArchiveEntry): string {
  return item.type === "note" ? item.note.title : item.type === "folder" ? item.folder.name : item.notebook.name;
}

export function ArchiveView({ width }: { width: number }) {
  const t = useT();
  const items = useStore((s) => s.trashItems);
  const language = useStore((s) => s.language);
  const restore = libraryActions.restoreTrashItem;
  const openMenu = useOverlays((s) => s.openMenu);

  return (
    <section className="explorer archive" style={{ width }} aria-label={t("archive")}>
      <div className="explorer-header">
        <div className="explorer-title">
          <span className="explorer-section">{t("archive")}</span>
        </div>
        {items.length > 0 && (
          <button
            className="button small danger"
            data-action="empty-archive"
            title={t("emptyArchive")}
            onClick={() => void emptyArchive()}
          >
            {t("emptyArchive")}
          </button>
        )}
      </div>
      <div className="note-list">
        {items.length === 0 && <p className="empty-hint">{t("archiveEmpty")}</p>}
        {items.map((item) => {
          const kind =
            item.type === "note" ? t("noteKind") : item.type === "folder" ? t("sectionKind") : t("notebookKind");
          const place =
            item.type === "note"
              ? `${item.originalNotebookName} / ${item.originalFolderName}`
              : item.type === "folder"
                ? item.originalNotebookName
                : "";
          return (
            <div
              key={item.id}
              className="note-row archive-row"
              data-trash-id={item.id}
              tabIndex={0}
              onContextMenu={(e) => {
                e.preventDefault();
                openMenu(e.clientX, e.clientY, [
                  { label: t("restoreItem"), action: () => void restore(item.id) },
                  {
                    label: t("deleteForever"),
                    danger: true,
                    action: () => void deleteTrashItem(item.id, itemName(item)),
                  },
                ]);
              }}
            >
              <span className="note-row-title" dir="auto">
                {itemName(item)}
              </span>
              <span className="note-row-preview">
                {kind} · {t("deletedOn", { date: showDate(item.deletedAt, "date", { language }) })}
                {place && ` · ${t("fromPlace", { place })}`}
              </span>
              <span className="row-actions">
                <button className="button small" data-action="restore" onClick={() => void restore(item.id)}>
                  {t("restoreItem")}
                </button>
                <button
                  className="button small danger"
                  data-action="delete"
                  onClick={() => void deleteTrashItem(item.id, itemName(item))}
                >
                  {t("deleteForever")}
                </button>
              </span>
            </div>
          );
        })}
      </div>
    </section>
  );
}
