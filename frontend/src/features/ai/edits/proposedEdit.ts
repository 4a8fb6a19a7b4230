// The form in which the AI proposes a change of a note, and the checks it must pass: the answer is
// one JSON object naming lines of the note and their new text. Nothing of it reaches the note as
// HTML: the new text goes through the text converter, limited to the formatting the user allows.
import type { EditHunk, ProposedEdit } from "../../../store/conversations";
import type { OutgoingMessage } from "../client";
import { convertForeignHtml, convertInline, convertText, markdownLinks } from "../../../blockeditor/importConvert";
import { withoutOverrides } from "../../../blockeditor/bidiControls";
import { parseHtml, type HtmlParser } from "../../../blockeditor/reader";
import { cutText } from "../../../blockeditor/cutText";

export type EditTask = "rewrite" | "shorten" | "fixSpelling" | "own";
export type FormattingLevel = "full" | "rich" | "off";

const MAX_CHANGES = 50;
const MAX_TEXT = 20_000;
const MAX_REASON = 300;

const TASKS: Record<Exclude<EditTask, "own">, string> = {
  rewrite: "Rewrite the lines so they read clearly and well; keep their meaning and language.",
  shorten: "Shorten the lines: keep what matters, drop repetition and filler; keep their language.",
  fixSpelling: "Fix spelling, grammar and punctuation only; change nothing else.",
};

const FORM =
  "Answer with one JSON object and nothing else, in this form: " +
  '{"changes":[{"line":<number of the first line changed>,"original":"<the changed lines exactly as given, ' +
  'without their numbers, joined by \\n>","proposed":"<their new text; Markdown for lists and emphasis; ' +
  'keep every [text](address) link>",' +
  '"reason":"<why, in a few words>"}]}. Leave lines that need no change out of the list; an empty ' +
  "proposed text removes the lines. Lines are given as their number, a colon and a space, then the text.";

/** The request for an edit: the note's lines (numbered from 1) and what to do with them. */
export function editRequest(
  task: EditTask,
  words: string,
  lines: readonly string[],
  range: { from: number; to: number } | null,
): OutgoingMessage[] {
  const what = task === "own" ? words.trim() : TASKS[task];
  const scope = range ? ` Change only lines ${range.from + 1} to ${range.to}.` : "";
  const numbered = lines.map((text, i) => `${i + 1}: ${text}`).join("\n");
  return [
    { role: "system", content: `You edit a note of the user in Tovrin, a note-taking application. ${FORM}` },
    { role: "user", content: `${what}${scope}\n\nThe note:\n${numbered}` },
  ];
}

// The object of an answer: the whole text, a fenced block, or the outermost braces.
function answerObject(answer: string): unknown {
  const candidates = [answer.trim()];
  const fenced = /```(?:json)?\s*\n([\s\S]*?)\n?```/.exec(answer);
  if (fenced) candidates.push(fenced[1]);
  const first = answer.indexOf("{");
  const last = answer.lastIndexOf("}");
  if (first >= 0 && last > first) candidates.push(answer.slice(first, last + 1));
  for (const candidate of candidates) {
    try {
      return JSON.parse(candidate);
    } catch {
      // the next form
    }
  }
  return null;
}

export const sameLine = (a: string, b: string) => a.replace(/\s+/g, " ").trim() === b.replace(/\s+/g, " ").trim();
const sameLines = (a: string, b: string) => a.trim() === b.trim();

interface Located {
  from: number;
  to: number;
}

interface FoundRows extends Located {
  /** Rows of the first and of the last block left out of the lines found (a table's other rows). */
  before: number;
  after: number;
}

interface Rows {
  texts: string[];
  block: number[];
  // The row's place in its block, and how many rows follow it there.
  at: number[];
  left: number[];
}

// The note's lines one row each: a block of several rows (a table) gives each its own.
const rowsCache = new WeakMap<readonly string[], Rows>();
function rowsOf(lines: readonly string[]): Rows {
  const cached = rowsCache.get(lines);
  if (cached) return cached;
  const rows: Rows = { texts: [], block: [], at: [], left: [] };
  lines.forEach((line, i) => {
    const parts = line.split("\n");
    parts.forEach((part, j) => {
      rows.texts.push(part);
      rows.block.push(i);
      rows.at.push(j);
      rows.left.push(parts.length - 1 - j);
    });
  });
  rowsCache.set(lines, rows);
  return rows;
}

function findRows(
  lines: readonly string[],
  text: string,
  hint: number | null,
  taken: readonly Located[],
  partly: boolean,
): FoundRows | null {
  const wanted = text.replace(/\r\n?/g, "\n").split("\n");
  while (wanted.length > 1 && wanted[wanted.length - 1].trim() === "") wanted.pop();
  if (wanted.length === 0 || wanted.every((l) => l.trim() === "")) return null;
  const rows = rowsOf(lines);
  let best: FoundRows | null = null;
  for (let start = 0; start + wanted.length <= rows.texts.length; start++) {
    const end = start + wanted.length - 1;
    const [before, after] = [rows.at[start], rows.left[end]];
    if (!partly && (before || after)) continue;
    const [from, to] = [rows.block[start], rows.block[end] + 1];
    if (taken.some((t) => from < t.to && t.from < to)) continue;
    if (!wanted.every((line, i) => sameLine(line, rows.texts[start + i]))) continue;
    const found = { from, to, before, after };
    if (hint === null) return found;
    if (!best || Math.abs(found.from - hint) < Math.abs(best.from - hint)) best = found;
  }
  return best;
}

/** Where lines of text are among the note's lines: whole blocks, nearest to `hint`, never over `taken` lines. */
export function locate(
  lines: readonly string[],
  text: string,
  hint: number | null,
  taken: readonly Located[] = [],
): Located | null {
  const found = findRows(lines, text, hint, taken, false);
  return found && { from: found.from, to: found.to };
}

// The blocks' rows with the rows found replaced by `proposed`: a change quoting some rows of a
// table changes them in the whole table.
function widened(rows: string, found: FoundRows, proposed: string): string {
  const all = rows.split("\n");
  return [...all.slice(0, found.before), proposed, ...all.slice(all.length - found.after)].join("\n");
}

interface ReadChange extends Located {
  /** The note's own text of the lines. */
  text: string;
  proposed: string;
  reason?: string;
}

/**
 * The entries of an answer's list (the object's `listKey`, or a bare list) that name lines of the
 * note under `textKey`, do not overlap an earlier entry, bring a text that differs, and pass `keep`.
 * The named lines are looked for as they were sent (`sent`, with their marks), then as bare texts.
 */
export function readChanges(
  answer: string,
  listKey: string,
  textKey: string,
  lines: readonly string[],
  keep: (change: ReadChange) => boolean,
  sent: readonly string[] = lines,
): ReadChange[] | null {
  const object = answerObject(answer) as Record<string, unknown> | null;
  const list = Array.isArray(object) ? object : object && Array.isArray(object[listKey]) ? object[listKey] : null;
  if (!Array.isArray(list)) return null;
  const found: ReadChange[] = [];
  for (const entry of list.slice(0, MAX_CHANGES)) {
    const c = entry as Record<string, unknown> | null;
    if (typeof c !== "object" || c === null) continue;
    const { [textKey]: original, proposed, reason, line } = c;
    if (typeof original !== "string" || typeof proposed !== "string") continue;
    if (original.length > MAX_TEXT || proposed.length > MAX_TEXT) continue;
    const hint = typeof line === "number" && Number.isFinite(line) ? Math.round(line) - 1 : null;
    const inSent = findRows(sent, original, hint, found, true);
    const at = inSent ?? findRows(lines, original, hint, found, true);
    if (!at) continue;
    const text = lines.slice(at.from, at.to).join("\n");
    const asSent = sent.slice(at.from, at.to).join("\n");
    const own = proposed.replace(/\r\n?/g, "\n").replace(/\n+$/, "");
    const change: ReadChange = {
      from: at.from,
      to: at.to,
      text,
      proposed: at.before || at.after ? widened(inSent ? asSent : text, at, own) : own,
      ...(typeof reason === "string" && reason.trim() ? { reason: cutText(reason.trim(), MAX_REASON) } : {}),
    };
    if ([text, asSent].some((t) => sameLines(t, change.proposed)) || !keep(change)) continue;
    found.push(change);
  }
  return found;
}

type ParsedEdit = { ok: true; hunks: EditHunk[] } | { ok: false };

// How many of the lines' links (their addresses) the new text leaves out.
function droppedLinks(links: readonly string[], proposed: string): number {
  const kept = markdownLinks(proposed);
  let dropped = 0;
  for (const href of links) {
    const at = kept.indexOf(href);
    if (at < 0) dropped++;
    else kept.splice(at, 1);
  }
  return dropped;
}

/**
 * The changes of an answer that fit the note, inside `range` when one was given; `links` holds the
 * addresses of each line's links, so that a change that would drop some says so.
 */
export function parseEditAnswer(
  answer: string,
  lines: readonly string[],
  range: { from: number; to: number } | null,
  newId: () => string,
  sent: readonly string[] = lines,
  links: readonly (readonly string[])[] = [],
): ParsedEdit {
  const changes = readChanges(
    answer,
    "changes",
    "original",
    lines,
    (c) => !range || (c.from >= range.from && c.to <= range.to),
    sent,
  );
  if (!changes?.length) return { ok: false };
  return {
    ok: true,
    hunks: changes.map((c) => {
      const dropped = droppedLinks(links.slice(c.from, c.to).flat(), c.proposed);
      return {
        id: newId(),
        originalText: c.text,
        proposedText: c.proposed,
        status: "pending",
        ...(c.reason ? { reason: c.reason } : {}),
        ...(dropped ? { droppedLinks: dropped } : {}),
      };
    }),
  };
}

export function proposedEditOf(
  noteId: string,
  lines: readonly string[],
  html: string,
  hunks: EditHunk[],
): ProposedEdit {
  return { noteId, baseDocText: lines.join("\n"), baseDocHtml: html, hunks };
}

const BLOCK_LEVEL = new Set(["H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "PRE"]);
const INLINE_MARKS = new Set(["STRONG", "EM", "CODE", "MARK", "S", "U", "SPAN"]);

function unwrap(el: Element, into: string): void {
  const doc = el.ownerDocument;
  if (el.tagName === "PRE") {
    // Each line of a code block becomes a paragraph of its own.
    const lines = (el.textContent ?? "").split("\n");
    for (const line of lines) {
      const p = doc.createElement("p");
      p.textContent = line;
      el.before(p);
    }
    el.remove();
    return;
  }
  if (el.tagName === "BLOCKQUOTE") {
    el.replaceWith(...Array.from(el.childNodes));
    return;
  }
  const p = doc.createElement(into);
  p.append(...Array.from(el.childNodes));
  el.replaceWith(p);
}

const TABLE_ROW = /^\s*\|.*\|\s*$/;
const TABLE_RULE = /^\s*\|(\s*:?-{3,}:?\s*\|)+\s*$/;

// A row's cells, a "|" written in one as "\|".
const cellsOf = (row: string) =>
  row
    .trim()
    .slice(1, -1)
    .split(/(?<!\\)\|/)
    .map((cell) => cell.trim().replace(/\\\|/g, "|"));

// Table rows, as a note's table is sent ("| a | b |", a rule under a header row), as a table: the
// text converter has no tables, so the rows go in as a page's table would.
function tableHtml(lines: string[], parse: HtmlParser): string {
  const header = lines.length > 1 && TABLE_RULE.test(lines[1]);
  const rows = lines.filter((_, i) => !(header && i === 1)).map(cellsOf);
  const cells = (row: string[], tag: string) =>
    row.map((cell) => `<${tag}>${convertInline(cell, true)}</${tag}>`).join("");
  const body = rows.map((row, i) => `<tr>${cells(row, header && i === 0 ? "th" : "td")}</tr>`).join("");
  return convertForeignHtml(`<table>${body}</table>`, parse);
}

// The text's runs of table rows as tables, the lines between them through the text converter.
function convertWithTables(text: string, parse: HtmlParser): string {
  const lines = text.split("\n");
  if (!lines.some((line) => TABLE_ROW.test(line))) return convertText(text, { links: true });
  const runs: { table: boolean; lines: string[] }[] = [];
  for (const line of lines) {
    const table = TABLE_ROW.test(line);
    const last = runs[runs.length - 1];
    if (last && last.table === table) last.lines.push(line);
    else runs.push({ table, lines: [line] });
  }
  return runs
    .map((run) =>
      run.table
        ? tableHtml(run.lines, parse)
        : run.lines.some((l) => l.trim())
          ? convertText(run.lines.join("\n"), { links: true })
          : "",
    )
    .join("");
}

/**
 * The note HTML of a proposed text at the user's formatting level: "full" keeps all the text
 * converter makes, "rich" (basic) keeps lists and emphasis but no headings, quotes, code blocks or
 * dividers, "off" (plain text) keeps the lines and lists with no marks at all. Links are kept at
 * every level; controls that reorder how text shows never go in.
 */
export function proposedHtml(text: string, level: FormattingLevel, parse: HtmlParser = parseHtml): string {
  if (text.trim() === "") return "";
  const html = convertWithTables(withoutOverrides(text), parse);
  if (level === "full") return html;
  const body = parse(html).body;
  for (const hr of Array.from(body.querySelectorAll("hr"))) hr.remove();
  for (const el of Array.from(body.querySelectorAll("*")).reverse()) if (BLOCK_LEVEL.has(el.tagName)) unwrap(el, "p");
  if (level === "off")
    for (const el of Array.from(body.querySelectorAll("*")).reverse())
      if (INLINE_MARKS.has(el.tagName)) el.replaceWith(...Array.from(el.childNodes));
  return body.innerHTML.trim() || "<p></p>";
}
