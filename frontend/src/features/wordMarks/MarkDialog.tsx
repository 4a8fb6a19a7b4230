// The mark dialog of a note: words (or a pattern) to paint wherever they occur, in a colour as a
// highlight or as the text's colour, and the note's marks so far, each taken away with one click.
import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { markPattern } from "../../blockeditor/wordMarks";
import { useT } from "../../shared/i18n";
import type { StoredWordMark } from "../../store/localKeys";
import {
  addWordMark,
  lastMarkLook,
  MARK_COLOURS,
  noteWordMarks,
  removeWordMark,
  saveNoteWordMarks,
  useWordMarks,
  type MarkLook,
  type MarkOptions,
} from "./wordMarks";
import "./wordMarks.css";

function MarkRow({ mark, onRemove }: { mark: StoredWordMark; onRemove(): void }) {
  const t = useT();
  const coloured = mark.colorMode === "color" ? mark.color : undefined;
  const flags = [
    mark.caseSensitive ? t("markCase") : "",
    mark.wholeWord ? t("markWholeWord") : "",
    mark.useRegex ? t("markRegex") : "",
  ].filter(Boolean);
  return (
    <li className="mark-row" data-mark={mark.find}>
      <span
        className="mark-sample"
        dir="auto"
        style={mark.mode === "textColor" ? { color: coloured } : { background: coloured, color: coloured && "#1d1c1a" }}
      >
        {mark.find}
      </span>
      <span className="mark-flags">{flags.join(" · ")}</span>
      <button
        className="button"
        data-action="remove-mark"
        aria-label={t("markRemove", { words: mark.find })}
        onClick={onRemove}
      >
        {t("markRemoveShort")}
      </button>
    </li>
  );
}

function MarkForm({ noteId, seed, onClose }: { noteId: string; seed: string; onClose(): void }) {
  const t = useT();
  useWordMarks((s) => s.changes[noteId]);
  const marks = noteWordMarks(noteId);
  const [find, setFind] = useState(seed);
  const [options, setOptions] = useState<MarkOptions>({ caseSensitive: false, wholeWord: false, useRegex: false });
  const [look, setLook] = useState<MarkLook>(lastMarkLook);
  const [problem, setProblem] = useState("");
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const add = () => {
    const words = find.trim();
    if (!words) return;
    if (!markPattern({ ...options, find: words })) return setProblem(t("markBadPattern"));
    if (!addWordMark(noteId, words, options, look)) return setProblem(t("markTooMany"));
    setProblem("");
    setFind("");
    input.current?.focus();
  };
  const option = (name: keyof MarkOptions, label: string) => (
    <label className="mark-option">
      <input
        type="checkbox"
        data-option={name}
        checked={options[name]}
        onChange={(e) => setOptions({ ...options, [name]: e.target.checked })}
      />
      {label}
    </label>
  );
  const format = (name: string, label: string) => (
    <label className="mark-option">
      <input
        type="checkbox"
        data-format={name}
        checked={look.formats.includes(name)}
        onChange={(e) =>
          setLook({
            ...look,
            formats: e.target.checked ? [...look.formats, name] : look.formats.filter((f) => f !== name),
          })
        }
      />
      {label}
    </label>
  );

  return (
    <div
      className="dialog mark-dialog"
      role="dialog"
      aria-modal="true"
      aria-label={t("markTitle")}
      onMouseDown={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          onClose();
        } else if (e.key === "Enter" && (e.target as HTMLElement).tagName === "INPUT") {
          e.preventDefault();
          add();
        }
      }}
    >
      <h2 className="dialog-title">{t("markTitle")}</h2>
      <label className="field">
        <span className="field-label">{t("markWords")}</span>
        <input
          ref={input}
          className="text-input mark-find"
          dir="auto"
          value={find}
          onChange={(e) => {
            setFind(e.target.value);
            setProblem("");
          }}
        />
      </label>
      <div className="mark-options">
        {option("caseSensitive", t("markCase"))}
        {option("wholeWord", t("markWholeWord"))}
        {option("useRegex", t("markRegex"))}
      </div>
      <div className="mark-look">
        <div className="swatches" role="radiogroup" aria-label={t("markColour")}>
          {MARK_COLOURS.map((colour) => (
            <button
              key={colour}
              className={look.colorMode === "color" && look.color === colour ? "swatch on" : "swatch"}
              style={{ background: colour }}
              role="radio"
              aria-checked={look.colorMode === "color" && look.color === colour}
              aria-label={colour}
              data-colour={colour}
              onClick={() => setLook({ ...look, color: colour, colorMode: "color" })}
            />
          ))}
          <button
            className={look.colorMode === "none" ? "swatch none on" : "swatch none"}
            role="radio"
            aria-checked={look.colorMode === "none"}
            aria-label={t("markNoColour")}
            data-colour="none"
            onClick={() => setLook({ ...look, colorMode: "none" })}
          />
        </div>
        <div className="segmented" role="radiogroup" aria-label={t("markPaint")}>
          {(["highlight", "textColor"] as const).map((mode) => (
            <button
              key={mode}
              className={look.mode === mode ? "segment on" : "segment"}
              role="radio"
              aria-checked={look.mode === mode}
              data-mode={mode}
              onClick={() => setLook({ ...look, mode })}
            >
              {t(mode === "highlight" ? "markHighlight" : "markTextColour")}
            </button>
          ))}
        </div>
        {format("underline", t("markUnderline"))}
        {format("strike", t("markStrike"))}
      </div>
      {problem && (
        <p className="mark-problem" role="alert">
          {problem}
        </p>
      )}
      {marks.length > 0 ? (
        <ul className="mark-list" aria-label={t("markList")}>
          {marks.map((mark) => (
            <MarkRow key={mark.id} mark={mark} onRemove={() => removeWordMark(noteId, mark.id)} />
          ))}
        </ul>
      ) : (
        <p className="dialog-body">{t("markNone")}</p>
      )}
      <div className="dialog-actions">
        {marks.length > 0 && (
          <button className="button" data-action="clear-marks" onClick={() => saveNoteWordMarks(noteId, [])}>
            {t("markClearAll")}
          </button>
        )}
        <span className="toolbar-spacer" />
        <button className="button" data-action="close-marks" onClick={onClose}>
          {t("close")}
        </button>
        <button className="button primary" data-action="add-mark" disabled={!find.trim()} onClick={add}>
          {t("markAdd")}
        </button>
      </div>
    </div>
  );
}

/** The mark dialog while it is open; closing gives the keyboard back to `refocus`. */
export function MarkDialogHost({ refocus }: { refocus(noteId: string): void }) {
  const dialog = useWordMarks((s) => s.dialog);
  if (!dialog) return null;
  // The dialog goes first: while it is there, it keeps the keyboard in itself.
  const close = () => {
    flushSync(() => useWordMarks.getState().closeDialog());
    refocus(dialog.noteId);
  };
  return (
    <div className="dialog-backdrop" onMouseDown={close}>
      <MarkForm key={dialog.noteId} noteId={dialog.noteId} seed={dialog.seed} onClose={close} />
    </div>
  );
}
