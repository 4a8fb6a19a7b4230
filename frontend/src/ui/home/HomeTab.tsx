import { findNote, useLibrary, library } from "../state/store";
import { useT } from "../common/i18n";
import { previewText } from "../explorer/sortNotes";
import { newNote } from "../actions";

function NoteCard({ noteId }: { noteId: string }) {
  const location = useLibrary((s) => findNote(s.notebooks, noteId));
  const open = library.openNote;
  if (!location) return null;
  return (
    <button className="home-card" onClick={() => open(noteId)} data-note-id={noteId}>
      <span className="home-card-place" dir="auto">{location.notebook.name} / {location.section.name}</span>
      <span className="home-card-title" dir="auto">{location.note.title}</span>
      <span className="home-card-preview" dir="auto">{previewText(location.note.content, 180) || "\u00a0"}</span>
    </button>
  );
}

export function HomeTab() {
  const t = useT();
  const recent = useLibrary((s) => s.recentNoteIds);
  const notebooks = useLibrary((s) => s.notebooks);
  const hour = new Date().getHours();
  const greeting = hour < 12 ? t("greetingMorning") : hour < 18 ? t("greetingAfternoon") : t("greetingEvening");
  const start = new Date();
  start.setHours(0, 0, 0, 0);
  const today = notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes))
    .filter((n) => n.updatedAt >= start.getTime()).sort((a, b) => b.updatedAt - a.updatedAt).slice(0, 4);
  const existing = recent.filter((id) => findNote(notebooks, id));

  return (
    <div className="home">
      <div className="home-inner">
        <h1 className="home-greeting">{greeting}</h1>
        {existing[0] && (
          <section className="home-section">
            <h2 className="home-heading">{t("homeResume")}</h2>
            <div className="home-grid single"><NoteCard noteId={existing[0]} /></div>
          </section>
        )}
        <section className="home-section">
          <h2 className="home-heading">{t("homeToday")}</h2>
          {today.length ? <div className="home-grid">{today.map((n) => <NoteCard key={n.id} noteId={n.id} />)}</div>
            : <p className="empty-hint">{t("homeNothingToday")} <button className="link-button" onClick={() => newNote()}>{t("newNote")}</button></p>}
        </section>
        <section className="home-section">
          <h2 className="home-heading">{t("homeRecent")}</h2>
          {existing.length ? <div className="home-grid">{existing.slice(0, 3).map((id) => <NoteCard key={id} noteId={id} />)}</div>
            : <p className="empty-hint">{t("homeNothingRecent")}</p>}
        </section>
      </div>
    </div>
  );
}
