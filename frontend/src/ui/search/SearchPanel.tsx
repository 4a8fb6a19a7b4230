// "Find in all notes": results follow the typing after a short pause; the core reads and searches
// the notes' files, so the page never holds their texts and a keystroke never waits on a search.
import { useEffect, useMemo, useRef, useState } from "react";
import { useT } from "../../shared/i18n";
import { moveHighlight, useOptionRow } from "../../shared/listKeys";
import { libraryActions, useSaveStates } from "../state/store";
import { useStore } from "../../store";
import { useView } from "../state/view";
import { addSearchHistory, LOCAL_KEYS, readLocal, readSearchHistory, writeLocal } from "../../store/localKeys";
import "./search.css";
import { libraryContext } from "../../library/context";
import { focusedNoteEditor } from "../editor/editorSurface";
import { searchableNotes, searchNotes, type SearchOutcome, type SearchResult, type SearchScope } from "./noteSearch";

const SEARCH_FIELD = "find-all-notes";
const PAUSE_MS = 120;
const NOTHING: SearchOutcome = { results: [], total: 0 };

// A note whose file may not hold its text yet: a save is queued, under way or failed.
function notSaved(noteId: string): boolean {
  const state = useSaveStates.getState()[noteId];
  return (
    (state !== undefined && state.kind !== "saved") || libraryContext().queue.pendingKeys().includes(`note:${noteId}`)
  );
}

function ResultRow({
  result,
  selected,
  onOpen,
  onHover,
}: {
  result: SearchResult;
  selected: boolean;
  onOpen: () => void;
  onHover: () => void;
}) {
  const t = useT();
  const option = useOptionRow(selected, onOpen, onHover);
  return (
    <div {...option} className={selected ? "search-result selected" : "search-result"} data-note-id={result.noteId}>
      <span className="search-result-title" dir="auto">
        {result.title || t("untitled")}
      </span>
      <span className="search-result-place" dir="auto">
        {result.notebookName} / {result.sectionName}
      </span>
      {result.snippet && (
        <span className="search-result-snippet" dir="auto">
          {result.snippet.before}
          <mark>{result.snippet.match}</mark>
          {result.snippet.after}
        </span>
      )}
    </div>
  );
}

export function SearchPanel() {
  const t = useT();
  const close = () => useView.getState().setSearchOpen(false);
  const notebooks = useStore((s) => s.notebooks);
  const sectionId = useStore((s) => s.activeFolderId);
  const [query, setQuery] = useState("");
  const [settled, setSettled] = useState("");
  // The scope chosen last is kept for the next search.
  const [scope, setScope] = useState<SearchScope>(() => readLocal(LOCAL_KEYS.notebookOverviewSearchScope));
  const [selected, setSelected] = useState(0);
  const [history, setHistory] = useState(() => readSearchHistory(SEARCH_FIELD));
  // The last answer, and the search it answers (its words and scope): shown until the next one comes.
  const [found, setFound] = useState<{ key: string; outcome: SearchOutcome }>({ key: "", outcome: NOTHING });
  const [failed, setFailed] = useState(false);
  // Enter pressed before the typed search was answered: its first result opens when it is.
  const openFirst = useRef<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  // A result opened: its note takes the keys, not the place the panel was opened from.
  const openedResult = useRef(false);

  // Closed without opening a note (Escape, a click outside), the keys go back to where they were,
  // the note's caret among them. This runs once the panel has left the page: while it is there,
  // the modal focus trap would take the focus straight back into it.
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const note = focusedNoteEditor(opener);
    input.current?.focus();
    return () => {
      const now = document.activeElement;
      if (openedResult.current || !opener?.isConnected || (now && now !== document.body)) return;
      if (note) note.focus();
      else opener.focus();
    };
  }, []);
  useEffect(() => {
    const timer = window.setTimeout(() => setSettled(query), PAUSE_MS);
    return () => window.clearTimeout(timer);
  }, [query]);

  // The notes in scope are named once for all the searches typed while the library stays as it is.
  const entries = useMemo(
    () => searchableNotes(useStore.getState(), scope, sectionId, notSaved),
    // `notebooks` is the library they are named from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [notebooks, scope, sectionId],
  );
  const searchKey = (words: string) => JSON.stringify([scope, sectionId, words]);
  const key = searchKey(settled);
  // A search runs for the settled words over the notes in scope; a newer one stops it.
  useEffect(() => {
    if (!settled.trim()) {
      setFound({ key, outcome: NOTHING });
      return;
    }
    let stopped = false;
    searchNotes(libraryContext().storage, entries, settled, 200, () => stopped).then(
      (outcome) => {
        if (!outcome || stopped) return;
        setFailed(false);
        setFound({ key, outcome });
      },
      (error) => {
        if (stopped) return;
        console.error("Find in all notes failed:", error);
        setFailed(true);
        setFound({ key, outcome: NOTHING });
      },
    );
    return () => {
      stopped = true;
    };
    // `key` holds the words and the scope; a changed library is searched again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, entries]);
  const { results, total } = found.outcome;
  const answered = found.key === key;
  useEffect(() => setSelected(0), [results]);

  const chooseScope = (next: SearchScope) => {
    setScope(next);
    writeLocal(LOCAL_KEYS.notebookOverviewSearchScope, next);
    input.current?.focus();
  };

  const open = (result: SearchResult | undefined) => {
    // Closed meanwhile (Escape): an answer that comes after opens nothing and takes no focus.
    if (!result || !useView.getState().searchOpen) return;
    openedResult.current = true;
    setHistory(addSearchHistory(SEARCH_FIELD, query));
    close();
    useView.getState().setView("library");
    libraryActions.openNote(result.noteId);
    // The opened note shows where the words are, through its own find bar.
    if (result.matched) useView.getState().openFindWith(result.matched);
  };

  useEffect(() => {
    if (openFirst.current === null || openFirst.current !== found.key) return;
    openFirst.current = null;
    open(found.outcome.results[0]);
    // Only a new answer opens a result.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [found]);

  const onKey = (e: React.KeyboardEvent) => {
    if (moveHighlight(e, results.length, setSelected)) return;
    if (e.key === "Enter") {
      e.preventDefault();
      // Enter right after typing opens the first result of what was typed, not a stale one.
      if (settled !== query || !answered) {
        openFirst.current = searchKey(query);
        setSettled(query);
      } else open(results[selected]);
    }
  };

  const waiting = settled !== query || !answered;
  const status =
    scope === "section" && !sectionId
      ? t("searchNoSection")
      : !settled.trim()
        ? ""
        : failed
          ? t("searchFailed")
          : !answered
            ? t("searchReading")
            : total
              ? t("searchResultCount", { count: total })
              : t("searchNoResults");
  return (
    <div className="dialog-backdrop search-backdrop" onMouseDown={close}>
      <div
        className="dialog search-panel"
        role="dialog"
        aria-modal="true"
        aria-label={t("searchTitle")}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="search-head">
          <input
            ref={input}
            className="text-input search-input"
            dir="auto"
            value={query}
            placeholder={t("searchPlaceholder")}
            aria-label={t("searchTitle")}
            role="combobox"
            aria-expanded={results.length > 0}
            aria-controls="search-results"
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={onKey}
          />
          <div className="segmented" role="radiogroup" aria-label={t("searchScope")}>
            {(["all", "section"] as const).map((value) => (
              <button
                key={value}
                className={scope === value ? "segment on" : "segment"}
                role="radio"
                aria-checked={scope === value}
                data-scope={value}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => chooseScope(value)}
              >
                {t(value === "all" ? "searchScopeAll" : "searchScopeSection")}
              </button>
            ))}
          </div>
        </div>
        <span className="search-status" aria-live="polite" data-waiting={waiting ? "true" : "false"}>
          {status}
        </span>
        {!query.trim() && history.length > 0 && (
          <div className="search-history">
            <span className="field-label">{t("searchRecent")}</span>
            {history.map((h) => (
              <button
                key={h}
                className="choice"
                dir="auto"
                data-history={h}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => setQuery(h)}
              >
                {h}
              </button>
            ))}
          </div>
        )}
        <div className="search-results" id="search-results" role="listbox">
          {results.map((r, i) => (
            <ResultRow
              key={r.noteId}
              result={r}
              selected={i === selected}
              onOpen={() => open(r)}
              onHover={() => setSelected(i)}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
