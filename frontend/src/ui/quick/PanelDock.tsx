// Quick notes and the calendar open over the work (floating) or docked under it (footer), as their
// placement preferences say; the note tabs stay where they are either way.
import { useQuickNotesStore } from "../../store";
import { useView } from "../state/view";
import { useT } from "../../shared/i18n";
import { Icon } from "../common/Icon";
import { addQuickNote, QuickNotes } from "./QuickNotes";
import { CalendarView } from "../calendar/CalendarView";

type Placement = "floating" | "footer";

export function usePanelPlacement(): Placement | null {
  const view = useView((s) => s.view);
  const appearance = useQuickNotesStore((s) => s.appearance);
  if (view === "quick") return appearance.placement;
  if (view === "calendar") return appearance.calendarPlacement;
  return null;
}

export function PanelDock({ where }: { where: Placement }) {
  const t = useT();
  const view = useView((s) => s.view);
  const placement = usePanelPlacement();
  if (placement !== where) return null;
  const title = view === "quick" ? t("quickNotes") : t("calendar");
  return (
    <section className={`panel-dock dock-${where}`} data-dock={where} data-panel={view} aria-label={title}>
      <header className="dock-header">
        <span className="dock-title">{title}</span>
        {/* A new quick note is the panel's own action, so it sits in the panel's header. */}
        {view === "quick" && (
          <button
            className="icon-button small"
            aria-label={t("newQuickNote")}
            title={t("newQuickNote")}
            data-action="new-quick-note"
            onClick={() => addQuickNote()}
          >
            <Icon name="plus" />
          </button>
        )}
        <button
          className="icon-button small"
          aria-label={t("close")}
          title={t("close")}
          data-action="close-dock"
          onClick={() => useView.getState().setView("library")}
        >
          ×
        </button>
      </header>
      <div className="dock-body">{view === "quick" ? <QuickNotes /> : <CalendarView />}</div>
    </section>
  );
}
