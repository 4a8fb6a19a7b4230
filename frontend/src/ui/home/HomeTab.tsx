import { useEffect, useMemo, useRef, useState } from "react";
import { libraryActions } from "../state/store";
import { findNote } from "../../library/tree";
import { libraryContext } from "../../library/context";
import { loadNoteTexts } from "../../library/noteTexts";
import { useStore } from "../../store";
import { useT, type Translate } from "../../shared/i18n";
import { showDate, useDateLook } from "../../shared/dates";
import { Icon } from "../common/Icon";
import { previewText } from "../../library/noteText";
import { newNote } from "../actions";
import type { Note } from "../../store/types";
import type { StringKey } from "../../strings";
import {
  LIMIT_CHOICES,
  moveSection,
  sortGoals,
  withSection,
  type HomePreferences,
  type HomeSection,
} from "./homeLayout";
import { recentPlaces, type WorkLocation } from "../../library/workTracking";
import { DailyRecap, NoteRecap } from "../../features/ai/recap/RecapViews";
import { HubOffer } from "../../features/ai/hub/HubOffer";
import "../library.css";

const SECTION_TITLES: Record<HomeSection, StringKey> = {
  resume: "homeResume",
  goals: "homeGoals",
  today: "homeToday",
  recent: "homeRecent",
};

// A note's card; with the place the user left off at, it shows the text there and opens the note at it.
function NoteCard({ noteId, place }: { noteId: string; place?: WorkLocation }) {
  const t = useT();
  const look = useDateLook();
  const location = useStore((s) => findNote(s.notebooks, noteId));
  const hydrated = useStore((s) => s.noteContentsHydrated);
  // The preview's text, when the note's is still in its file.
  useEffect(() => {
    if (hydrated && !place) void loadNoteTexts(libraryContext(), [noteId]);
  }, [hydrated, place, noteId]);
  if (!location) return null;
  const open = () =>
    libraryActions.openNote(noteId, place ? { at: { blockId: place.blockId, offset: place.offset } } : undefined);
  return (
    <button
      className={place ? "home-card resume-card" : "home-card"}
      onClick={open}
      data-note-id={noteId}
      data-resume-line={place?.line}
    >
      <span className="home-card-place" dir="auto">
        {location.notebook.name} / {location.section.name}
      </span>
      <span className="home-card-title" dir="auto">
        {location.note.title}
      </span>
      {place ? (
        <>
          <span className="home-card-preview resume-quote" dir="auto">
            {place.quote || "\u00a0"}
          </span>
          <span className="home-card-place resume-where">
            {t("resumeWhere", {
              line: place.line,
              when: showDate(place.at, "dateTime", look),
            })}
          </span>
        </>
      ) : (
        <span className="home-card-preview" dir="auto">
          {previewText(location.note.content, 180) || "\u00a0"}
        </span>
      )}
    </button>
  );
}

// The places the user left off at, read when Home shows and whenever the library changes.
function usePlaces(): WorkLocation[] {
  const notebooks = useStore((s) => s.notebooks);
  const [places, setPlaces] = useState<WorkLocation[]>([]);
  useEffect(() => {
    let live = true;
    void recentPlaces().then((found) => {
      if (live) setPlaces(found);
    });
    return () => {
      live = false;
    };
  }, [notebooks]);
  return places;
}

// A recap's line opens its note at that line.
const openAt = (noteId: string, blockId: number | undefined) =>
  libraryActions.openNote(noteId, blockId ? { at: { blockId, offset: 0 } } : undefined);

const setHome = (home: HomePreferences) => libraryActions.setPreference("homePreferences", home);

// Which sections Home shows, in which order and how many notes each; Home follows at once.
export function HomeCustomiser() {
  const t = useT();
  const home = useStore((s) => s.homePreferences);
  const move = (section: HomeSection, step: -1 | 1) => {
    setHome({ ...home, sectionOrder: moveSection(home.sectionOrder, section, step) });
    // Keep the focus on the button that moved, so a key can move the section again.
    requestAnimationFrame(() =>
      document.querySelector<HTMLElement>(`[data-home-order="${section}"] [data-move="${step}"]`)?.focus(),
    );
  };
  return (
    <>
      <ol className="home-order" aria-label={t("homeSectionsTitle")}>
        {home.sectionOrder.map((section, index) => (
          <li key={section} className="home-order-item" data-home-order={section}>
            <label className="check">
              <input
                type="checkbox"
                className="switch"
                checked={home.visible[section]}
                data-home-visible={section}
                onChange={(e) => setHome(withSection(home, "visible", section, e.target.checked))}
              />
              <span className="row-label">{t(SECTION_TITLES[section])}</span>
            </label>
            {LIMIT_CHOICES[section].length > 1 && (
              <select
                className="select"
                aria-label={t("homeShowUpTo")}
                title={t("homeShowUpTo")}
                value={home.previewLimits[section]}
                onChange={(e) => setHome(withSection(home, "previewLimits", section, Number(e.target.value)))}
              >
                {LIMIT_CHOICES[section].map((n) => (
                  <option key={n} value={n}>
                    {n}
                  </option>
                ))}
              </select>
            )}
            <button
              className="icon-button small"
              data-move="-1"
              aria-label={t("moveUp")}
              title={t("moveUp")}
              disabled={index === 0}
              onClick={() => move(section, -1)}
            >
              <Icon name="up" size={14} />
            </button>
            <button
              className="icon-button small"
              data-move="1"
              aria-label={t("moveDown")}
              title={t("moveDown")}
              disabled={index === home.sectionOrder.length - 1}
              onClick={() => move(section, 1)}
            >
              <Icon name="down" size={14} />
            </button>
          </li>
        ))}
      </ol>
      <div className="settings-row">
        <span className="settings-label">{t("homeDensity")}</span>
        <span className="segmented" role="radiogroup" data-home-pref="density">
          {(["comfortable", "compact"] as const).map((d) => (
            <button
              key={d}
              role="radio"
              aria-checked={home.density === d}
              className={home.density === d ? "segment on" : "segment"}
              data-value={d}
              onClick={() => setHome({ ...home, density: d })}
            >
              {t(d === "compact" ? "densityCompact" : "densityComfortable")}
            </button>
          ))}
        </span>
      </div>
      <div className="settings-row">
        <span className="settings-label">{t("homeSectionStyle")}</span>
        <span className="segmented" role="radiogroup" data-home-pref="sectionStyle">
          {(["bordered", "minimal"] as const).map((d) => (
            <button
              key={d}
              role="radio"
              aria-checked={home.sectionStyle === d}
              className={home.sectionStyle === d ? "segment on" : "segment"}
              data-value={d}
              onClick={() => setHome({ ...home, sectionStyle: d })}
            >
              {t(d === "minimal" ? "styleMinimal" : "styleBordered")}
            </button>
          ))}
        </span>
      </div>
      <div className="settings-row">
        <span className="settings-label">{t("goalOrder")}</span>
        <select
          className="select"
          value={home.goalSort}
          data-home-pref="goalSort"
          onChange={(e) => setHome({ ...home, goalSort: e.target.value as HomePreferences["goalSort"] })}
        >
          <option value="original">{t("goalSortOriginal")}</option>
          <option value="recentlyEdited">{t("goalSortRecent")}</option>
          <option value="nameAscending">{t("goalSortNameAsc")}</option>
          <option value="nameDescending">{t("goalSortNameDesc")}</option>
        </select>
      </div>
    </>
  );
}

function CustomisePanel({ onClose }: { onClose: () => void }) {
  const t = useT();
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    panel.current?.querySelector<HTMLElement>("input, button")?.focus();
    const away = (e: MouseEvent) => {
      if (
        !panel.current?.contains(e.target as Node) &&
        !(e.target as HTMLElement).closest("[data-action=customise-home]")
      )
        onClose();
    };
    window.addEventListener("mousedown", away);
    return () => window.removeEventListener("mousedown", away);
  }, [onClose]);
  return (
    <div
      className="home-customise"
      role="dialog"
      aria-label={t("homeCustomise")}
      ref={panel}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          onClose();
        }
      }}
    >
      <h2>{t("homeSectionsTitle")}</h2>
      <HomeCustomiser />
      <div className="dialog-actions">
        <button className="button primary" data-action="close-customise" onClick={onClose}>
          {t("done")}
        </button>
      </div>
    </div>
  );
}

function sectionNotes(
  section: HomeSection,
  ids: { recent: string[]; resume: string[]; goals: Note[]; today: Note[] },
  limit: number,
): string[] {
  // Resume: the notes last edited, else the notes last opened.
  if (section === "resume") return (ids.resume.length ? ids.resume : ids.recent).slice(0, limit);
  if (section === "recent") return ids.recent.slice(0, limit);
  if (section === "goals") return ids.goals.slice(0, limit).map((n) => n.id);
  return ids.today.slice(0, limit).map((n) => n.id);
}

function emptyText(section: HomeSection, t: Translate): React.ReactNode {
  if (section === "today")
    return (
      <>
        {t("homeNothingToday")}{" "}
        <button className="link-button" onClick={() => newNote()}>
          {t("newNote")}
        </button>
      </>
    );
  if (section === "goals") return t("homeNoGoals");
  return t("homeNothingRecent");
}

export function HomeTab() {
  const t = useT();
  const recent = useStore((s) => s.recentNoteIds);
  const notebooks = useStore((s) => s.notebooks);
  const goalIds = useStore((s) => s.goalNoteIds);
  const home = useStore((s) => s.homePreferences);
  const language = useStore((s) => s.language);
  const [customising, setCustomising] = useState(false);
  const places = usePlaces();
  const hour = new Date().getHours();
  const greeting = hour < 12 ? t("greetingMorning") : hour < 18 ? t("greetingAfternoon") : t("greetingEvening");

  const lists = useMemo(() => {
    const start = new Date();
    start.setHours(0, 0, 0, 0);
    const all = notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes));
    const byId = new Map(all.map((n) => [n.id, n]));
    return {
      recent: recent.filter((id) => byId.has(id)),
      resume: places.filter((p) => byId.has(p.noteId)).map((p) => p.noteId),
      goals: sortGoals(
        goalIds.flatMap((id) => byId.get(id) ?? []),
        home.goalSort,
        language,
      ),
      today: all.filter((n) => n.updatedAt >= start.getTime()).sort((a, b) => b.updatedAt - a.updatedAt),
    };
  }, [notebooks, recent, places, goalIds, home.goalSort, language]);
  const placeOf = new Map(places.map((p) => [p.noteId, p]));
  const titleOf = (id: string) => findNote(notebooks, id)?.note.title ?? "";

  return (
    <div className="home-wrap">
      <div className={["home", home.density, home.sectionStyle].join(" ")}>
        <div className="home-inner">
          <div className="home-top">
            <h1 className="home-greeting">{greeting}</h1>
            <span className="home-customise-anchor">
              <button
                className="button small"
                data-action="customise-home"
                aria-expanded={customising}
                onClick={() => setCustomising(!customising)}
              >
                {t("homeCustomise")}
              </button>
              {customising && <CustomisePanel onClose={() => setCustomising(false)} />}
            </span>
          </div>
          <DailyRecap openAt={openAt} />
          <HubOffer />
          {home.sectionOrder
            .filter((s) => home.visible[s])
            .map((section) => {
              const ids = sectionNotes(section, lists, home.previewLimits[section]);
              // Resume shows nothing until there is something to resume.
              if (section === "resume" && !ids.length) return null;
              const collapsed = home.collapsed[section];
              return (
                <section key={section} className="home-section" data-home-section={section}>
                  <div className="home-section-head">
                    <button
                      className={collapsed ? "disclosure" : "disclosure open"}
                      aria-expanded={!collapsed}
                      aria-label={collapsed ? t("expand") : t("collapse")}
                      onClick={() => setHome(withSection(home, "collapsed", section, !collapsed))}
                    >
                      <Icon name="chevron" size={12} />
                    </button>
                    <h2 className="home-heading">{t(SECTION_TITLES[section])}</h2>
                  </div>
                  {!collapsed &&
                    (ids.length ? (
                      <div className={ids.length === 1 && section === "resume" ? "home-grid single" : "home-grid"}>
                        {ids.map((id) =>
                          section === "resume" ? (
                            <div key={id} className="resume-item">
                              <NoteCard noteId={id} place={placeOf.get(id)} />
                              <NoteRecap noteId={id} title={titleOf(id)} openAt={openAt} />
                            </div>
                          ) : (
                            <NoteCard key={id} noteId={id} />
                          ),
                        )}
                      </div>
                    ) : (
                      <p className="empty-hint">{emptyText(section, t)}</p>
                    ))}
                </section>
              );
            })}
        </div>
      </div>
    </div>
  );
}
