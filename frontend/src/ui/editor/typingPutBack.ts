// Typing that an earlier run's page lost when its process went (crashed or was ended before it
// saved): the shell kept the text of those keys, and here it goes back, in the order it was typed,
// where it was typed, as if typed there again; the shell then forgets it. Typing whose note or line
// is not known any more goes into no note: it is offered to be copied instead. Each entry put back
// is marked taken in the note journal in the step that keeps the note's new text, so a crash
// before the shell forgets it does not put it back twice. Keys typed into the page while it comes
// back are held and go in after the typing put back, where the person goes on typing.
import {
  typingInto,
  typingPutBack,
  type Erasure,
  type TypingStep,
  type UnsavedTyping,
  type UnsavedTypingFound,
} from "../../host/bridge";
import type { KeyReach, NoteEditorHandle } from "../../blockeditor/types";
import { findNote } from "../../library/tree";
import { writeText } from "../../host/clipboard";
import { raiseNotice } from "../../host/notices";
import { noteJournal, type NoteJournal } from "../../store/noteJournal";
import { useStore } from "../../store";
import { onOpenEditorsChange, openEditorOf } from "./openEditors";
import { typingBack, type HeldKeys } from "./typingBack";
import { cutText } from "../../blockeditor/cutText";

function editorOf(noteId: string): Promise<NoteEditorHandle> {
  const now = openEditorOf(noteId);
  if (now) return Promise.resolve(now);
  return new Promise((resolve) => {
    const stop = onOpenEditorsChange(() => {
      const editor = openEditorOf(noteId);
      if (!editor) return;
      stop();
      resolve(editor);
    });
  });
}

/**
 * Where a run of typing goes back into the note's text: its line and offset (in its table's cell),
 * with the part selected there when the place still has it, else the end of the note's last line of
 * text. The caret never goes on a block with no text of its own (a table, a picture), which the
 * first key would replace or a Backspace take away. Answers whether a part is selected there, or
 * null when the typing has no place in the note: the line it names is not the note's (the keys
 * were not typed there), or the note has no line of text.
 */
function placeCaret(editor: NoteEditorHandle, run: UnsavedTyping): boolean | null {
  const lines = editor.lines();
  const idOf = (line: number) => (line > 0 ? lines.find((l) => l.line === line)?.id : undefined);
  const at = idOf(run.line);
  const to = idOf(run.endLine);
  if (run.line > 0 && at === undefined) return null;
  const cell = run.cell > 0 ? { index: run.cell - 1, line: run.cellLine, offset: run.offset } : undefined;
  if (at !== undefined && cell && editor.setCaret({ blockId: at, cell })) return false;
  if (
    at !== undefined &&
    to !== undefined &&
    editor.setCaret({ blockId: at, offset: run.offset }, { to: { blockId: to, offset: run.end } })
  )
    return true;
  if (at !== undefined && editor.setCaret({ blockId: at, offset: run.offset }, { inText: true })) return false;
  for (const line of [...lines].reverse()) {
    if (editor.setCaret({ blockId: line.id, offset: Number.MAX_SAFE_INTEGER }, { inText: true })) return false;
  }
  return null;
}

/** The key that erased what each erasure names, and how far it reached. */
const ERASING_KEYS: Record<Erasure, ["Backspace" | "Delete", KeyReach]> = {
  before: ["Backspace", "character"],
  after: ["Delete", "character"],
  "word-before": ["Backspace", "word"],
  "word-after": ["Delete", "word"],
  "line-before": ["Backspace", "line"],
  "line-after": ["Delete", "line"],
};

/** More keys in a row than a person makes between two saves: a count past it is damage. */
const MOST_KEYS = 5_000;

/** More line breaks in typed text than are made again one Enter at a time: it goes in at once. */
const MOST_ENTERS = 1_000;

/** How long the keys made again run before the page gets a turn to draw and answer. */
const TYPING_MS = 40;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Makes a run's steps again at the caret: the keys as the note's own keys, a line break typed as
 * Enter (which goes on with a list or steps out of it) and one within the line as Shift+Enter, a
 * paste's text as it went in. An erasing key stops where it erases nothing more. Many keys go in a
 * slice at a time, the page drawing and answering between slices (the person's keys wait).
 */
async function typeAgain(editor: NoteEditorHandle, steps: TypingStep[]): Promise<void> {
  let until = performance.now() + TYPING_MS;
  const slice = async () => {
    if (performance.now() < until) return;
    await nextTask();
    until = performance.now() + TYPING_MS;
  };
  for (const step of steps) {
    if ("paste" in step) {
      if (step.paste) editor.insertText(step.paste);
    } else if ("text" in step) {
      const lines = step.text.split("\n");
      if (lines.length > MOST_ENTERS) {
        editor.insertText(step.text);
        continue;
      }
      for (const [i, line] of lines.entries()) {
        if (i > 0 && !editor.typeKey("Enter")) editor.insertText("\n");
        if (line) editor.insertText(line);
        await slice();
      }
    } else if ("softBreak" in step) {
      for (let i = 0; i < Math.min(step.softBreak, MOST_KEYS); i += 1) {
        editor.typeKey("Shift-Enter");
        await slice();
      }
    } else {
      const [key, reach] = ERASING_KEYS[step.erase];
      for (let i = 0; i < Math.min(step.count, MOST_KEYS); i += 1) {
        if (!editor.typeKey(key, reach)) break;
        await slice();
      }
    }
    await slice();
  }
}

/** How much of a kept text the notice shows; Copy takes it all. */
const SHOWN_KEPT = 400;

/** Says which entries of the journal were damaged and left out, and where it is kept as found. */
function sayDamage(found: UnsavedTypingFound): void {
  if (!found.leftOut && !found.setAside.length) return;
  const path = found.setAside.join(", ");
  console.error(`Unsaved typing left out: ${found.leftOut} damaged entries; the journal kept at ${path || "no copy"}`);
  raiseNotice({
    kind: "warning",
    title: "noticeTypingDamagedTitle",
    ...(found.leftOut
      ? { text: "noticeTypingLeftOut", params: { count: found.leftOut } }
      : { text: "noticeTypingUnreadable" }),
    ...(path ? { more: { text: "noticeTypingSetAside", params: { path } } } : {}),
    durationMs: 120_000,
  });
}

/** Offers typing that has no place to go: its text to copy, and in the log. */
function offerKept(kept: UnsavedTyping[]): void {
  const text = kept.map((run) => typedText(run.steps)).join("\n");
  if (!text.trim()) return;
  console.error(`Unsaved typing with no place to go back to: ${JSON.stringify(text)}`);
  raiseNotice({
    kind: "warning",
    title: "noticeTypingKeptTitle",
    text: "noticeTypingKeptText",
    detail: text.length > SHOWN_KEPT ? `${cutText(text, SHOWN_KEPT)}…` : text,
    durationMs: 120_000,
    action: { label: "copy", run: () => void writeText(text) },
  });
}

/** UTF-16 length of the last character of `text`. */
function lastCharacter(text: string): number {
  return [...text.slice(-2)].at(-1)?.length ?? 0;
}

/** UTF-16 length of the first character of `text`. */
function firstCharacter(text: string): number {
  return [...text.slice(0, 2)][0]?.length ?? 0;
}

const words = () => new Intl.Segmenter(undefined, { granularity: "word" });

/** Where Ctrl+Backspace at the end of `text` erases back to: the start of the last word and what follows it. */
function lastWordStart(text: string): number {
  const word = [...words().segment(text)].filter((s) => s.isWordLike).at(-1);
  return word?.index ?? 0;
}

/** Where Ctrl+Delete at the start of `text` erases to: the end of its first word. */
function firstWordEnd(text: string): number {
  for (const part of words().segment(text)) if (part.isWordLike) return part.index + part.segment.length;
  return text.length;
}

/**
 * The text a run typed or pasted, as far as it can be read without its note: its erasures take
 * back what it typed before them, and reach nothing else.
 */
export function typedText(steps: TypingStep[]): string {
  let text = "";
  for (const step of steps) {
    if ("text" in step) text += step.text;
    else if ("paste" in step) text += step.paste;
    else if ("softBreak" in step) text += "\n".repeat(Math.min(step.softBreak, MOST_KEYS));
    else
      for (let i = 0; i < Math.min(step.count, MOST_KEYS) && text; i += 1) {
        if (step.erase === "before") text = text.slice(0, text.length - lastCharacter(text));
        else if (step.erase === "word-before") text = text.slice(0, lastWordStart(text));
        else if (step.erase === "line-before") text = text.slice(0, text.lastIndexOf("\n") + 1);
        else break;
      }
  }
  return text;
}

/** A title with a run of typing made again in place of the part it replaced (a title is one line). */
export function titleWithTyping(title: string, run: Pick<UnsavedTyping, "offset" | "end" | "steps">): string {
  const at = Math.min(run.offset, title.length);
  let before = title.slice(0, at);
  let after = title.slice(Math.min(Math.max(run.end, at), title.length));
  for (const step of run.steps) {
    if ("text" in step || "paste" in step) before += ("text" in step ? step.text : step.paste).replace(/[\r\n]+/g, "");
    else if ("softBreak" in step) continue;
    else
      for (let i = 0; i < step.count; i += 1) {
        if (step.erase === "before") before = before.slice(0, before.length - lastCharacter(before));
        else if (step.erase === "after") after = after.slice(firstCharacter(after));
        else if (step.erase === "word-before") before = before.slice(0, lastWordStart(before));
        else if (step.erase === "word-after") after = after.slice(firstWordEnd(after));
        else if (step.erase === "line-before") before = "";
        else after = "";
      }
  }
  return before + after;
}

/**
 * Puts back what the shell kept; `open` opens a note in the main pane, `rename` gives it a title,
 * `settle` waits for the saves.
 */
export async function putBackUnsavedTyping(
  open: (noteId: string) => void,
  rename: (noteId: string, title: string) => Promise<void>,
  settle: () => Promise<void>,
  journal: NoteJournal = noteJournal(),
): Promise<void> {
  const { found, held } = await typingBack();
  try {
    await putBack(found, open, rename, settle, journal, held);
  } finally {
    held?.release();
  }
}

async function putBack(
  found: UnsavedTypingFound,
  open: (noteId: string) => void,
  rename: (noteId: string, title: string) => Promise<void>,
  settle: () => Promise<void>,
  journal: NoteJournal,
  held: HeldKeys | null,
): Promise<void> {
  const typing = found.entries;
  if (!typing.length && !found.leftOut && !found.setAside.length) return;
  sayDamage(found);
  const taken = new Map((await journal.readTaken()).map((t) => [t.id, t]));
  const kept: UnsavedTyping[] = [];
  // The editor that took the last run: the person's keys held meanwhile go on from its caret.
  let last: { noteId: string; editor: NoteEditorHandle } | null = null;
  for (const run of typing) {
    const { noteId } = run;
    // Typing whose note was never known, or is gone since (moved to the archive and emptied, say).
    const note = noteId ? findNote(useStore.getState().notebooks, noteId) : null;
    if (!note) {
      if (!taken.has(run.id)) kept.push(run);
      continue;
    }
    const before = taken.get(run.id);
    if (run.field === "title") {
      // The title it gave is kept first: set again, it is the same title.
      const title = before?.title ?? titleWithTyping(note.note.title, run);
      if (!before) await journal.markTaken({ id: run.id, title });
      if (note.note.title !== title) await rename(noteId, title);
      continue;
    }
    if (before) continue;
    open(noteId);
    const editor = await editorOf(noteId);
    await editor.whenWhole();
    const selected = placeCaret(editor, run);
    if (selected === null) {
      kept.push(run);
      continue;
    }
    typingInto(noteId);
    // The first key typed over a selection took it away.
    if (selected) editor.typeKey("Backspace");
    await typeAgain(editor, run.steps);
    journal.takeWithRecord(noteId, editor.getText(), [run.id]);
    editor.flushChange();
    last = { noteId, editor };
  }
  const typedSince = held?.release() ?? [];
  if (typedSince.length) {
    if (last && openEditorOf(last.noteId) === last.editor) {
      await typeAgain(last.editor, typedSince);
      last.editor.flushChange();
    } else {
      // The note went meanwhile: offered to be copied as typing of no known note.
      kept.push({
        id: "",
        noteId: "",
        field: "body",
        line: 0,
        offset: 0,
        endLine: 0,
        end: 0,
        cell: 0,
        cellLine: 0,
        steps: typedSince,
      });
    }
  }
  await settle();
  offerKept(kept);
  await typingPutBack();
  await journal.clearTaken();
}
