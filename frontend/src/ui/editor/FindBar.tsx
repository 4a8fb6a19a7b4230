import { useEffect, useRef, useState } from "react";
import { useT } from "../../shared/i18n";
import { useView } from "../state/view";
import { library } from "../state/store";
import { findMatches, replaceMatches, type Match } from "./findMatches";
import type { NoteEditorHandle } from "./editorSurface";

function textNodes(root: HTMLElement): Text[] {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node as Text);
  return nodes;
}

function paintHighlights(ranges: Range[], current: number): void {
  const registry = (globalThis.CSS as unknown as { highlights?: Map<string, unknown> } | undefined)?.highlights;
  const HighlightType = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  if (!registry || !HighlightType) return;
  registry.set("find-match", new HighlightType(...ranges.filter((_, i) => i !== current)));
  registry.set("find-current", new HighlightType(...ranges.filter((_, i) => i === current)));
}

export function FindBar({ editor, noteId }: { editor: React.MutableRefObject<NoteEditorHandle | null>; noteId: string }) {
  const t = useT();
  const close = () => { useView.getState().setFindOpen(false); editor.current?.focus(); };
  const seed = useView((s) => s.findSeed);
  const [query, setQuery] = useState(seed ?? "");
  const [replacement, setReplacement] = useState("");
  const [matchCase, setMatchCase] = useState(false);
  const [matches, setMatches] = useState<Match[]>([]);
  const [index, setIndex] = useState(0);
  const [replaced, setReplaced] = useState<number | null>(null);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => { input.current?.focus(); input.current?.select(); }, []);

  const search = () => {
    const root = editor.current?.root;
    if (!root) return { nodes: [] as Text[], found: [] as Match[] };
    const nodes = textNodes(root);
    const found = findMatches(nodes.map((n) => n.data), query, matchCase);
    return { nodes, found };
  };

  // Matches are painted as highlights, not selected: selecting text in the note would take the
  // focus (and the next keystroke) away from the find field.
  const show = (at: number) => {
    const { nodes, found } = search();
    setMatches(found);
    const wrapped = found.length ? ((at % found.length) + found.length) % found.length : 0;
    setIndex(wrapped);
    const ranges = found.map((match) => {
      const range = document.createRange();
      range.setStart(nodes[match.run], match.start);
      range.setEnd(nodes[match.run], match.end);
      return range;
    });
    paintHighlights(ranges, wrapped);
    if (found.length) nodes[found[wrapped].run].parentElement?.scrollIntoView({ block: "nearest" });
  };

  useEffect(() => () => paintHighlights([], 0), []);

  useEffect(() => { setReplaced(null); show(0); /* eslint-disable-line react-hooks/exhaustive-deps */ }, [query, matchCase, noteId]);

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

  // Replacing works on the note's text itself, then shows it again in the editor; the matches
  // of the text are the ones the editor shows, in the same order.
  const replaceIn = (pick: (found: Match[]) => Match[]): number => {
    const handle = editor.current;
    if (!handle) return 0;
    const doc = new DOMParser().parseFromString(`<body>${handle.getHtml()}</body>`, "text/html");
    const nodes = textNodes(doc.body);
    const chosen = pick(findMatches(nodes.map((n) => n.data), query, matchCase));
    if (!chosen.length) return 0;
    const texts = replaceMatches(nodes.map((n) => n.data), chosen, replacement);
    nodes.forEach((node, i) => { if (node.data !== texts[i]) node.data = texts[i]; });
    const html = doc.body.innerHTML;
    handle.setText(html);
    library.setNoteContent(noteId, html);
    return chosen.length;
  };

  const replaceOne = () => {
    if (replaceIn((found) => (found.length ? [found[Math.min(index, found.length - 1)]] : []))) show(index);
  };

  const replaceAll = () => {
    const count = replaceIn((found) => found);
    if (!count) return;
    setReplaced(count);
    setMatches([]);
    paintHighlights([], 0);
  };

  const status = replaced !== null ? t("replacedCount", { count: replaced })
    : query ? (matches.length ? t("matchCount", { index: index + 1, count: matches.length }) : t("noMatches")) : "";

  return (
    <div className="find-bar" role="search">
      <input ref={input} className="text-input find-input" dir="auto" placeholder={t("find")} aria-label={t("find")} value={query}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => { if (e.key === "Enter") { e.preventDefault(); show(index + (e.shiftKey ? -1 : 1)); } }} />
      <input className="text-input replace-input" dir="auto" placeholder={t("replaceWith")} aria-label={t("replaceWith")} value={replacement}
        onChange={(e) => setReplacement(e.target.value)}
        onKeyDown={(e) => { if (e.key === "Enter") { e.preventDefault(); replaceOne(); } }} />
      <label className="check"><input type="checkbox" checked={matchCase} onChange={(e) => setMatchCase(e.target.checked)} />{t("matchCase")}</label>
      <span className="find-status" aria-live="polite">{status}</span>
      <button className="button small" onClick={() => show(index - 1)} disabled={!matches.length}>{t("previous")}</button>
      <button className="button small" onClick={() => show(index + 1)} disabled={!matches.length}>{t("next")}</button>
      <button className="button small" onClick={replaceOne} disabled={!matches.length} data-action="replace">{t("replace")}</button>
      <button className="button small" onClick={replaceAll} disabled={!matches.length} data-action="replace-all">{t("replaceAll")}</button>
      <button className="icon-button small" aria-label={t("close")} onClick={close}>×</button>
    </div>
  );
}
