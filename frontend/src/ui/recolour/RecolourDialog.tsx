// Recolouring notes: the user chooses notes, sees the text and highlight colours they use, and maps
// each to a new colour or removes it. Open notes change through their editors, the others in their files.
import { useEffect, useMemo, useState } from "react";
import { collectColours, normaliseColour, REMOVE_COLOUR } from "../../blockeditor/storedNotes";
import { chosenRecolourings, recolourNotes } from "../../features/recolour/themeRecolour";
import { useT } from "../../shared/i18n";
import { toast, useOverlays } from "../../shared/overlays";
import { useStore } from "../../store";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import { openEditorOf } from "../editor/openEditors";
import { libraryActions } from "../state/store";
import { libraryContext } from "../../library/context";
import { loadNoteTexts, textHeld } from "../../library/noteTexts";
import "./recolour.css";

type Choice = { action: "keep" } | { action: "remove" } | { action: "change"; to: string };
type Scope = "text" | "highlight";

export function openRecolourDialog(noteIds: string[]): void {
  useOverlays.getState().setPanel(<RecolourDialog initial={noteIds} />);
}

const close = () => useOverlays.getState().setPanel(null);

/** The mapping of the choices, or null when a new colour is not one. */
function mappingOf(choices: Map<string, Choice>): Record<string, string> | null {
  const mapping: Record<string, string> = {};
  for (const [colour, choice] of choices) {
    if (choice.action === "remove") mapping[colour] = REMOVE_COLOUR;
    if (choice.action === "change") {
      const to = normaliseColour(choice.to);
      if (!to) return null;
      if (to !== colour) mapping[colour] = to;
    }
  }
  return mapping;
}

function ColourRow({
  scope,
  colour,
  choice,
  onChange,
}: {
  scope: Scope;
  colour: string;
  choice: Choice;
  onChange: (choice: Choice) => void;
}) {
  const t = useT();
  const valid = choice.action !== "change" || normaliseColour(choice.to) !== null;
  return (
    <li className="recolour-row" data-colour={colour} data-scope={scope}>
      <span className="recolour-swatch" style={{ background: colour }} aria-hidden="true" />
      <code className="recolour-code" dir="ltr">
        {colour}
      </code>
      <select
        className="select"
        aria-label={t("recolourChoice", { colour })}
        value={choice.action}
        onChange={(e) => {
          const action = e.target.value as Choice["action"];
          onChange(action === "change" ? { action, to: colour } : { action });
        }}
      >
        <option value="keep">{t("recolourKeep")}</option>
        <option value="change">{t("recolourChange")}</option>
        <option value="remove">{t("recolourRemove")}</option>
      </select>
      {choice.action === "change" && (
        <>
          <span
            className="recolour-swatch"
            style={{ background: normaliseColour(choice.to) ?? "transparent" }}
            aria-hidden="true"
          />
          <input
            className={valid ? "text-input recolour-to" : "text-input recolour-to invalid"}
            dir="ltr"
            aria-label={t("recolourNewColour", { colour })}
            aria-invalid={!valid}
            value={choice.to}
            onChange={(e) => onChange({ action: "change", to: e.target.value })}
          />
        </>
      )}
    </li>
  );
}

function RecolourDialog({ initial }: { initial: string[] }) {
  const t = useT();
  const notebooks = useStore((s) => s.notebooks);
  const notes = useMemo(
    () =>
      notebooks.flatMap((nb) =>
        nb.folders.flatMap((f) => f.notes.map((note) => ({ note, place: `${nb.name} / ${f.name}` }))),
      ),
    [notebooks],
  );
  const [chosen, setChosen] = useState(() => new Set(initial));
  const [filter, setFilter] = useState("");
  const [choices, setChoices] = useState(() => new Map<string, Choice>());
  const [autoContrast, setAutoContrast] = useState(() => readLocal(LOCAL_KEYS.recolorAutoContrast));
  const chosenNotes = notes.filter((n) => chosen.has(n.note.id)).map((n) => n.note);
  // The chosen notes' texts still in their files are read; nothing is applied before they are.
  useEffect(() => void loadNoteTexts(libraryContext(), [...chosen]), [chosen]);
  const allRead = chosenNotes.every((n) => textHeld(n));
  const colours = useMemo(() => collectColours(chosenNotes.map((n) => n.content)), [chosenNotes]);
  const key = (scope: Scope, colour: string) => `${scope}:${colour}`;
  const choiceOf = (scope: Scope, colour: string): Choice => choices.get(key(scope, colour)) ?? { action: "keep" };
  const scoped = (scope: Scope) =>
    new Map(colours[scope].map((colour) => [colour, choiceOf(scope, colour)] as [string, Choice]));
  const text = mappingOf(scoped("text"));
  const highlight = mappingOf(scoped("highlight"));
  const ready = allRead && !!text && !!highlight && Object.keys(text).length + Object.keys(highlight).length > 0;
  const shown = filter.trim()
    ? notes.filter((n) => n.note.title.toLowerCase().includes(filter.trim().toLowerCase()))
    : notes;

  const apply = () => {
    if (!text || !highlight || !allRead) return;
    const changed = recolourNotes(chosenRecolourings(text, highlight, autoContrast), {
      notes: chosenNotes.map((n) => ({ id: n.id, content: n.content })),
      openEditor: openEditorOf,
      save: libraryActions.setNoteContent,
    });
    toast(t("recolourDone", { count: changed.length }));
    close();
  };

  const section = (scope: Scope) => (
    <div className="recolour-scope" data-scope={scope}>
      <h3 className="recolour-heading">{t(scope === "text" ? "recolourTextColours" : "recolourHighlights")}</h3>
      {colours[scope].length ? (
        <ul className="recolour-list">
          {colours[scope].map((colour) => (
            <ColourRow
              key={colour}
              scope={scope}
              colour={colour}
              choice={choiceOf(scope, colour)}
              onChange={(choice) => setChoices(new Map(choices).set(key(scope, colour), choice))}
            />
          ))}
        </ul>
      ) : (
        <p className="empty-hint">{t("recolourNone")}</p>
      )}
    </div>
  );

  return (
    <div className="dialog-backdrop" onMouseDown={close}>
      <div
        className="dialog recolour-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={t("recolourTitle")}
        data-feature="recolour"
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === "Escape") close();
        }}
      >
        <h2 className="dialog-title">{t("recolourTitle")}</h2>
        <div className="recolour-columns">
          <div className="recolour-notes">
            <input
              className="text-input"
              dir="auto"
              placeholder={t("recolourFilter")}
              aria-label={t("recolourFilter")}
              value={filter}
              onChange={(e) => setFilter(e.target.value)}
              autoFocus
            />
            <ul className="recolour-note-list">
              {shown.map(({ note, place }) => (
                <li key={note.id}>
                  <label className="check" data-note-id={note.id}>
                    <input
                      type="checkbox"
                      checked={chosen.has(note.id)}
                      onChange={(e) => {
                        const next = new Set(chosen);
                        if (e.target.checked) next.add(note.id);
                        else next.delete(note.id);
                        setChosen(next);
                      }}
                    />
                    <span className="recolour-note-title" dir="auto">
                      {note.title || t("untitled")}
                    </span>
                    <span className="recolour-note-place" dir="auto">
                      {place}
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          </div>
          <div className="recolour-colours">
            {section("text")}
            {section("highlight")}
            <label className="check">
              <input
                type="checkbox"
                className="switch"
                data-action="recolour-contrast"
                checked={autoContrast}
                onChange={(e) => {
                  setAutoContrast(e.target.checked);
                  writeLocal(LOCAL_KEYS.recolorAutoContrast, e.target.checked);
                }}
              />
              <span className="row-label">{t("recolourAutoContrast")}</span>
            </label>
          </div>
        </div>
        <div className="dialog-actions">
          <button className="button" onClick={close}>
            {t("cancel")}
          </button>
          <button className="button primary" data-action="apply-recolour" disabled={!ready} onClick={apply}>
            {t("recolourApply", { count: chosenNotes.length })}
          </button>
        </div>
      </div>
    </div>
  );
}
