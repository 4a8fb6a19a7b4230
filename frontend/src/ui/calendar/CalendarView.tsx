import { dateLocale, firstWeekday, showDate } from "../../shared/dates";
import { useMemo, useState } from "react";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { Icon } from "../common/Icon";
import { useView } from "../state/view";
import { useOverlays } from "../../shared/overlays";
import { useCalendarSortStore, type CalendarSortConfig } from "../../store/smallStores";
import { sortDayNotes, type DayNote } from "./dayNotes";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import { localDayKey } from "../../library/dayKeys";

export function CalendarView() {
  const t = useT();
  const language = useStore((s) => s.language);
  const notebooks = useStore((s) => s.notebooks);
  const open = libraryActions.openNote;
  const [month, setMonth] = useState(() => {
    const d = new Date();
    return new Date(d.getFullYear(), d.getMonth(), 1);
  });
  const [selected, setSelected] = useState(() => new Date());
  const [previewHidden, setPreviewHidden] = useState(() => readLocal(LOCAL_KEYS.calendarDayPreviewHidden));
  const sort = useCalendarSortStore((s) => s.sortConfig);
  const openMenu = useOverlays((s) => s.openMenu);
  const togglePreview = () => {
    writeLocal(LOCAL_KEYS.calendarDayPreviewHidden, !previewHidden);
    setPreviewHidden(!previewHidden);
  };
  const sortMenu = (e: React.MouseEvent) => {
    const choose = (by: CalendarSortConfig["by"], dir: CalendarSortConfig["dir"]) => () =>
      useCalendarSortStore.getState().update({ sortConfig: { by, dir } });
    const item = (by: CalendarSortConfig["by"], dir: CalendarSortConfig["dir"], label: string) => ({
      label: `${sort.by === by && sort.dir === dir ? "✓ " : "   "}${label} · ${t(dir === "asc" ? "ascending" : "descending")}`,
      action: choose(by, dir),
    });
    const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
    openMenu(rect.left, rect.bottom + 4, [
      item("title", "asc", t("sortTitle")),
      item("title", "desc", t("sortTitle")),
      item("updated", "desc", t("sortUpdated")),
      item("updated", "asc", t("sortUpdated")),
      item("created", "desc", t("sortCreated")),
      item("created", "asc", t("sortCreated")),
    ]);
  };

  const byDay = useMemo(() => {
    const map = new Map<string, DayNote[]>();
    for (const nb of notebooks)
      for (const f of nb.folders)
        for (const n of f.notes) {
          const key = localDayKey(new Date(n.createdAt));
          map.set(key, [
            ...(map.get(key) ?? []),
            { id: n.id, title: n.title, createdAt: n.createdAt, updatedAt: n.updatedAt },
          ]);
        }
    return map;
  }, [notebooks]);

  const lead = (month.getDay() - firstWeekday(language) + 7) % 7;
  const days = Array.from({ length: 42 }, (_, i) => new Date(month.getFullYear(), month.getMonth(), 1 - lead + i));
  const weekdays = days.slice(0, 7).map((d) => showDate(d, "weekday", { language }));
  const chosen = sortDayNotes(byDay.get(localDayKey(selected)) ?? [], sort, dateLocale(language));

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
          <button
            className="button small"
            data-action="toggle-day-preview"
            aria-pressed={!previewHidden}
            onClick={togglePreview}
          >
            {previewHidden ? t("showDayPreview") : t("hideDayPreview")}
          </button>
        </div>
        <div className="calendar-grid" role="grid">
          {weekdays.map((w) => (
            <div key={w} className="weekday" role="columnheader">
              {w}
            </div>
          ))}
          {days.map((d) => {
            const notes = byDay.get(localDayKey(d)) ?? [];
            const classes = [
              "day",
              d.getMonth() !== month.getMonth() ? "outside" : "",
              localDayKey(d) === localDayKey(new Date()) ? "today" : "",
              localDayKey(d) === localDayKey(selected) ? "selected" : "",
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
      {!previewHidden && (
        <aside className="calendar-day">
          <h3>{showDate(selected, "longDay", { language })}</h3>
          <div className="calendar-day-heading">
            <h4 className="home-heading">{t("notesOfDay")}</h4>
            <button
              className="icon-button small"
              aria-label={t("sortBy")}
              title={t("sortBy")}
              data-action="calendar-sort"
              onClick={sortMenu}
            >
              <Icon name="sort" />
            </button>
          </div>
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
      )}
    </div>
  );
}
