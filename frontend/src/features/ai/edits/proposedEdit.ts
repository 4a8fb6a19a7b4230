// The form in which the AI proposes a change of a note, and the checks it must pass: the answer is
// one JSON object naming lines of the note and their new text. Nothing of it reaches the note as
// HTML: the new text goes through the text converter, limited to the formatting the user allows.
import type { EditHunk, ProposedEdit } from "../../../store/conversations";
import type { OutgoingMessage } from "../client";
import { convertText } from "../../../blockeditor/importConvert";
import { parseHtml, type HtmlParser } from "../../../blockeditor/reader";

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
  'without their numbers, joined by \\n>","proposed":"<their new text; Markdown for lists and emphasis>",' +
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

/** Where lines of text are among the note's lines: nearest to `hint`, never over `taken` lines. */
export function locate(
  lines: readonly string[],
  text: string,
  hint: number | null,
  taken: readonly Located[] = [],
): Located | null {
  const wanted = text.replace(/\r\n?/g, "\n").split("\n");
  while (wanted.length > 1 && wanted[wanted.length - 1].trim() === "") wanted.pop();
  if (wanted.length === 0 || wanted.every((l) => l.trim() === "")) return null;
  let best: Located | null = null;
  for (let from = 0; from + wanted.length <= lines.length; from++) {
    const to = from + wanted.length;
    if (taken.some((t) => from < t.to && t.from < to)) continue;
    if (!wanted.every((line, i) => sameLine(line, lines[from + i]))) continue;
    if (hint === null) return { from, to };
    if (!best || Math.abs(from - hint) < Math.abs(best.from - hint)) best = { from, to };
  }
  return best;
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
    const at = locate(sent, original, hint, found) ?? locate(lines, original, hint, found);
    if (!at) continue;
    const text = lines.slice(at.from, at.to).join("\n");
    const asSent = sent.slice(at.from, at.to).join("\n");
    const change: ReadChange = {
      ...at,
      text,
      proposed: proposed.replace(/\r\n?/g, "\n").replace(/\n+$/, ""),
      ...(typeof reason === "string" && reason.trim() ? { reason: reason.trim().slice(0, MAX_REASON) } : {}),
    };
    if ([text, asSent].some((t) => sameLines(t, change.proposed)) || !keep(change)) continue;
    found.push(change);
  }
  return found;
}

type ParsedEdit = { ok: true; hunks: EditHunk[] } | { ok: false };

/** The changes of an answer that fit the note, inside `range` when one was given. */
export function parseEditAnswer(
  answer: string,
  lines: readonly string[],
  range: { from: number; to: number } | null,
  newId: () => string,
  sent: readonly string[] = lines,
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
    hunks: changes.map((c) => ({
      id: newId(),
      originalText: c.text,
      proposedText: c.proposed,
      status: "pending",
      ...(c.reason ? { reason: c.reason } : {}),
    })),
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

/**
 * The note HTML of a proposed text at the user's formatting level: "full" keeps all the text
 * converter makes, "rich" (basic) keeps lists and emphasis but no headings, quotes, code blocks or
 * dividers, "off" (plain text) keeps the lines and lists with no marks at all.
 */
export function proposedHtml(text: string, level: FormattingLevel, parse: HtmlParser = parseHtml): string {
  if (text.trim() === "") return "";
  const html = convertText(text);
  if (level === "full") return html;
  const body = parse(html).body;
  for (const hr of Array.from(body.querySelectorAll("hr"))) hr.remove();
  for (const el of Array.from(body.querySelectorAll("*")).reverse()) if (BLOCK_LEVEL.has(el.tagName)) unwrap(el, "p");
  if (level === "off")
    for (const el of Array.from(body.querySelectorAll("*")).reverse())
      if (INLINE_MARKS.has(el.tagName)) el.replaceWith(...Array.from(el.childNodes));
  return body.innerHTML.trim() || "<p></p>";
}
