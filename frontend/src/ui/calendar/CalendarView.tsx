import { firstWeekday, showDate } from "../../shared/dates";
import { useMemo, useState } from "react";
import { library } from "../state/store";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { Icon } from "../common/Icon";
import { useView } from "../state/view";

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

export function CalendarView() {
  const t = useT();
  const language = useStore((s) => s.language);
  const notebooks = useStore((s) => s.notebooks);
  const open = library.openNote;
  const [month, setMonth] = useState(() => {
    const d = new Date();
    return new Date(d.getFullYear(), d.getMonth(), 1);
  });
  const [selected, setSelected] = useState(() => new Date());

  const byDay = useMemo(() => {
    const map = new Map<string, Array<{ id: string; title: string }>>();
    for (const nb of notebooks)
      for (const f of nb.folders)
        for (const n of f.notes) {
          const key = dayKey(new Date(n.createdAt));
          map.set(key, [...(map.get(key) ?? []), { id: n.id, title: n.title }]);
        }
    return map;
  }, [notebooks]);

  const lead = (month.getDay() - firstWeekday(language) + 7) % 7;
  const days = Array.from({ length: 42 }, (_, i) => new Date(month.getFullYear(), month.getMonth(), 1 - lead + i));
  const weekdays = days.slice(0, 7).map((d) => showDate(d, "weekday", { language }));
  const chosen = byDay.get(dayKey(selected)) ?? [];

  return (
    <div className="calendar">
      <div className="calendar-main">
        <div className="calendar-header">
          <h2 className="calendar-title">{showDate(month, "monthYear", { language })}</h2>
          <button
            className="icon-button back"
            aria-label={t("previousMonth")}
            onClick={() => setMonth(new Date(month.getFullYear(), month.getMonth() - 1, 1))}
          >
            <Icon name="chevron" />
          </button>
          <button
            className="button small"
            onClick={() => {
              const d = new Date();
              setMonth(new Date(d.getFullYear(), d.getMonth(), 1));
              setSelected(d);
            }}
          >
            {t("thisMonth")}
          </button>
          <button
            className="icon-button flip"
            aria-label={t("nextMonth")}
            onClick={() => setMonth(new Date(month.getFullYear(), month.getMonth() + 1, 1))}
          >
            <Icon name="chevron" />
          </button>
        </div>
        <div className="calendar-grid" role="grid">
          {weekdays.map((w) => (
            <div key={w} className="weekday" role="columnheader">
              {w}
            </div>
          ))}
          {days.map((d) => {
            const notes = byDay.get(dayKey(d)) ?? [];
            const classes = [
              "day",
              d.getMonth() !== month.getMonth() ? "outside" : "",
              dayKey(d) === dayKey(new Date()) ? "today" : "",
              dayKey(d) === dayKey(selected) ? "selected" : "",
            ];
            return (
              <button
                key={d.toISOString()}
                role="gridcell"
                className={classes.join(" ")}
                onClick={() => setSelected(d)}
              >
                <span className="day-number">{d.getDate()}</span>
                {notes.length > 0 && (
                  <span className="day-dots">
                    {notes.slice(0, 3).map((n) => (
                      <span key={n.id} className="dot" />
                    ))}
                  </span>
                )}
              </button>
            );
          })}
        </div>
      </div>
      <aside className="calendar-day">
        <h3>{showDate(selected, "longDay", { language })}</h3>
        <h4 className="home-heading">{t("notesOfDay")}</h4>
        {chosen.length === 0 && <p className="empty-hint">{t("calendarNothing")}</p>}
        {chosen.map((n) => (
          <button
            key={n.id}
            className="note-row"
            onClick={() => {
              open(n.id);
              useView.getState().setView("library");
            }}
          >
            <span className="note-row-title" dir="auto">
              {n.title}
            </span>
          </button>
        ))}
      </aside>
    </div>
  );
}
