import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useT } from "../../shared/i18n";
import { useView } from "../state/view";
import { Icon } from "../common/Icon";
import type { TextMatch } from "../../blockeditor/findText";
import type { NoteEditorHandle } from "./editorSurface";
import { addSearchHistory, readSearchHistory } from "../../store/localKeys";

/** The find field's own list of earlier searches. */
const FIND_HISTORY = "find-replace-find";

export function FindBar({
  editor,
  noteId,
}: {
  editor: React.MutableRefObject<NoteEditorHandle | null>;
  noteId: string;
}) {
  const t = useT();
  const close = () => useView.getState().setFindOpen(false);
  const seed = useView((s) => s.findSeed);
  const [query, setQuery] = useState(seed ?? "");
  const [replacement, setReplacement] = useState("");
  const [matchCase, setMatchCase] = useState(false);
  const [matches, setMatches] = useState<TextMatch[]>([]);
  const [index, setIndex] = useState(0);
  const [replaced, setReplaced] = useState<number | null>(null);
  // After a replace, undo and redo from the bar act on the note until the fields are typed in again.
  const [noteUndo, setNoteUndo] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  // Up and Down in the find field walk the earlier searches, newest first; -1 is the text being typed.
  const recalled = useRef({ at: -1, typed: "" });
  const latest = useRef(query);
  latest.current = query;
  const remember = () => void addSearchHistory(FIND_HISTORY, latest.current);
  // Closing the bar keeps what was searched.
  useEffect(() => remember, []);
  const recall = (step: 1 | -1) => {
    const history = readSearchHistory(FIND_HISTORY);
    const state = recalled.current;
    if (state.at === -1) state.typed = query;
    const at = Math.max(-1, Math.min(history.length - 1, state.at + step));
    if (at === state.at) return;
    state.at = at;
    setQuery(at === -1 ? state.typed : history[at]);
  };

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  // However the bar closes (Escape, its button, a shortcut), the keyboard it held goes back to the
  // note, so that typing and undo act there; this runs while the bar is still on the page.
  const bar = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const held = bar.current;
    return () => {
      // The note's editor as it is when the bar goes, which is the one to type in.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      if (held?.contains(document.activeElement)) editor.current?.focus();
    };
  }, [editor]);

  // The editor finds in every text the note holds, its tables and Tasks blocks too, and shows the
  // matches without selecting them, so the find field keeps the focus.
  const show = (at: number) => {
    const handle = editor.current?.editor;
    const found = handle ? handle.find(query, matchCase) : [];
    setMatches(found);
    const wrapped = found.length ? ((at % found.length) + found.length) % found.length : 0;
    setIndex(wrapped);
    handle?.showFound(found, wrapped);
  };

  useEffect(() => () => editor.current?.editor.showFound([], -1), []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    setReplaced(null);
    show(0);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, matchCase, noteId]);

  // Words handed over by the search of all notes: shown once the note's editor has started.
  useEffect(() => {
    if (seed === null) return;
    setQuery(seed);
    useView.setState({ findSeed: null });
    let frames = 300;
    const wait = () => {
      if (editor.current?.root) show(0);
      else if (--frames > 0) requestAnimationFrame(wait);
    };
    requestAnimationFrame(wait);
  }, [seed]); // eslint-disable-line react-hooks/exhaustive-deps

  // Replacing goes through the editor's document: one undo step, and the file is written from it.
  const replaceIn = (pick: (found: TextMatch[]) => TextMatch[]): number => {
    const handle = editor.current?.editor;
    if (!handle) return 0;
    const chosen = pick(handle.find(query, matchCase));
    return chosen.length ? handle.replace(chosen, replacement) : 0;
  };

  const replaceOne = () => {
    remember();
    if (!replaceIn((found) => (found.length ? [found[Math.min(index, found.length - 1)]] : []))) return;
    setNoteUndo(true);
    show(index);
  };

  const replaceAll = () => {
    remember();
    const count = replaceIn((found) => found);
    if (!count) return;
    setNoteUndo(true);
    setReplaced(count);
    setMatches([]);
    editor.current?.editor.showFound([], -1);
    // The button is disabled now that nothing matches: the keyboard stays in the bar, on its field.
    input.current?.focus();
  };

  const status =
    replaced !== null
      ? t("replacedCount", { count: replaced })
      : query
        ? matches.length
          ? t("matchCount", { index: index + 1, count: matches.length })
          : t("noMatches")
        : "";

  return (
    <div className="find-bar" role="search" data-note-undo={noteUndo} ref={bar}>
      <input
        ref={input}
        className="text-input find-input"
        dir="auto"
        placeholder={t("find")}
        aria-label={t("find")}
        title={t("findHistoryHint")}
        value={query}
        onChange={(e) => {
          recalled.current.at = -1;
          setNoteUndo(false);
          setQuery(e.target.value);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            remember();
            show(index + (e.shiftKey ? -1 : 1));
          } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
            e.preventDefault();
            recall(e.key === "ArrowUp" ? 1 : -1);
          }
        }}
      />
      <input
        className="text-input replace-input"
        dir="auto"
        placeholder={t("replaceWith")}
        aria-label={t("replaceWith")}
        value={replacement}
        onChange={(e) => {
          setNoteUndo(false);
          setReplacement(e.target.value);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            replaceOne();
          }
        }}
      />
      <label className="check">
        <input type="checkbox" checked={matchCase} onChange={(e) => setMatchCase(e.target.checked)} />
        {t("matchCase")}
      </label>
      <span className="find-status" aria-live="polite">
        {status}
      </span>
      <button
        className="icon-button small"
        data-action="previous-match"
        aria-label={t("previous")}
        title={t("previous")}
        onClick={() => show(index - 1)}
        disabled={!matches.length}
      >
        <Icon name="up" />
      </button>
      <button
        className="icon-button small"
        data-action="next-match"
        aria-label={t("next")}
        title={t("next")}
        onClick={() => show(index + 1)}
        disabled={!matches.length}
      >
        <Icon name="down" />
      </button>
      <span className="find-replace-actions">
        <button className="button small" onClick={replaceOne} disabled={!matches.length} data-action="replace">
          {t("replace")}
        </button>
        <button className="button small" onClick={replaceAll} disabled={!matches.length} data-action="replace-all">
          {t("replaceAll")}
        </button>
      </span>
      <button className="icon-button small" data-action="close-find" aria-label={t("close")} onClick={close}>
        ×
      </button>
    </div>
  );
}
