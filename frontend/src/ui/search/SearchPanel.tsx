// "Find in all notes": results follow the typing after a short pause; the index of the notes' words
// stays between searches and takes in only the notes changed since, so a keystroke never scans the
// texts.
import { useEffect, useMemo, useRef, useState } from "react";
import { useT } from "../../shared/i18n";
import { moveHighlight, useOptionRow } from "../../shared/listKeys";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useView } from "../state/view";
import { addSearchHistory, readSearchHistory } from "../../store/localKeys";
import "./search.css";
import { SearchIndex, searchableNotes, type SearchResult, type SearchScope } from "./noteSearch";

const SEARCH_FIELD = "find-all-notes";
const PAUSE_MS = 120;
const index = new SearchIndex();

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
  // "Find in all notes" searches every note each time it opens; the section scope narrows one search.
  const [scope, setScope] = useState<SearchScope>("all");
  const [selected, setSelected] = useState(0);
  const [history, setHistory] = useState(() => readSearchHistory(SEARCH_FIELD));
  // How many times the index has taken in the library; 0 until it has once.
  const [readings, setReadings] = useState(0);
  const warmed = readings > 0;
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    input.current?.focus();
  }, []);
  // The texts are read while the user starts typing, so the first results do not wait for them.
  useEffect(() => {
    let closed = false;
    index.warm(
      searchableNotes(notebooks, "all", null),
      () => closed,
      () => setReadings((n) => n + 1),
    );
    return () => {
      closed = true;
    };
  }, [notebooks]);
  useEffect(() => {
    const timer = window.setTimeout(() => setSettled(query), PAUSE_MS);
    return () => window.clearTimeout(timer);
  }, [query]);

  const within = useMemo(
    () => (scope === "all" ? null : new Set(searchableNotes(notebooks, scope, sectionId).map((e) => e.noteId))),
    [notebooks, scope, sectionId],
  );
  // Until every text is read, searching would hold up the typing; the search waits for it.
  const { results, total } = useMemo(
    () => (warmed ? index.search(settled, 200, within) : { results: [], total: 0 }),
    // `readings` changes as the index takes in more texts, which the search must see.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [within, settled, readings, warmed],
  );
  useEffect(() => setSelected(0), [results]);

  const chooseScope = (next: SearchScope) => {
    setScope(next);
    input.current?.focus();
  };

  const open = (result: SearchResult | undefined) => {
    if (!result) return;
    setHistory(addSearchHistory(SEARCH_FIELD, query));
    close();
    useView.getState().setView("library");
    libraryActions.openNote(result.noteId);
    // The opened note shows where the words are, through its own find bar.
    if (result.matched) useView.getState().openFindWith(result.matched);
  };

  const onKey = (e: React.KeyboardEvent) => {
    if (moveHighlight(e, results.length, setSelected)) return;
    if (e.key === "Enter") {
      e.preventDefault();
      // Enter right after typing searches at once rather than opening a stale result.
      if (settled !== query) {
        if (!warmed) index.update(searchableNotes(notebooks, "all", null));
        const now = index.search(query, 200, within).results;
        setSettled(query);
        open(now[0]);
      } else open(results[selected]);
    }
  };

  const waiting = settled !== query || (!warmed && query.trim() !== "");
  const status =
    scope === "section" && !sectionId
      ? t("searchNoSection")
      : !settled.trim()
        ? ""
        : !warmed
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
