import { findNote } from "../../library/tree";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { useView } from "../state/view";
import { NoteBody } from "../editor/NoteBody";
import { Icon } from "../common/Icon";

// The second note beside the current one; it edits and saves like the first.
export default function SplitEditorPane({ currentNoteId }: { currentNoteId: string }) {
  const t = useT();
  const splitNoteId = useView((s) => s.splitNoteId);
  const setSplit = useView((s) => s.setSplitNote);
  const notebooks = useStore((s) => s.notebooks);
  const chosen = splitNoteId && splitNoteId !== currentNoteId ? findNote(notebooks, splitNoteId) : null;
  const candidates = notebooks.flatMap((nb) =>
    nb.folders.flatMap((f) =>
      f.notes.filter((n) => n.id !== currentNoteId).map((n) => ({ note: n, place: `${nb.name} / ${f.name}` })),
    ),
  );

  return (
    <article className="editor-frame split-pane" aria-label={t("splitEditor")}>
      <div className="editor-toolbar">
        <span className="breadcrumb" dir="auto">
          {chosen ? `${chosen.notebook.name} / ${chosen.section.name}` : t("splitEditor")}
        </span>
        <span className="toolbar-spacer" />
        <button
          className="icon-button"
          aria-label={t("closeSplit")}
          title={t("closeSplit")}
          onClick={() => setSplit(null)}
        >
          <Icon name="close" />
        </button>
      </div>
      {chosen ? (
        <div className="editor-scroll">
          <div className="editor-column">
            <div className="note-title static" dir="auto">
              {chosen.note.title}
            </div>
            <NoteBody key={chosen.note.id} noteId={chosen.note.id} />
          </div>
        </div>
      ) : (
        <div className="split-chooser">
          <p className="empty-hint">{t("chooseSplitNote")}</p>
          {candidates.map(({ note, place }) => (
            <button key={note.id} className="note-row" onClick={() => setSplit(note.id)}>
              <span className="note-row-title" dir="auto">
                {note.title}
              </span>
              <span className="note-row-preview" dir="auto">
                {place}
              </span>
            </button>
          ))}
        </div>
      )}
    </article>
  );
}
