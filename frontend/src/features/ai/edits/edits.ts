// AI edits of notes: asking for an edit, the changes shown over the open note, and the decisions
// on them. The texts of proposed edits are kept in the browser database beside the conversations
// that hold their decisions.
import { useStore } from "../../../store";
import { startAiEditTexts } from "../../../store/aiEditTexts";
import type { AiMessage } from "../../../store/conversations";
import type { NoteEditorHandle } from "../../../blockeditor/types";
import { findNote } from "../../../library/tree";
import { createNoteVersion } from "../../../library/versions";
import { failureText } from "../failures";
import * as chat from "../chatState";
import { activateChat, openNewChat, startAnswer } from "../chat";
import { openAiRequest } from "../gate";
import { blockLines, inlineMarkdown, markedLines } from "./lineMarks";
import { editRequest, parseEditAnswer, proposedEditOf, type EditTask, type FormattingLevel } from "./proposedEdit";
import {
  changeKey,
  decide,
  followTakenSteps,
  linesStamp,
  markersOf,
  nextTakenStep,
  openChanges,
  placeChanges,
  staleChanges,
  stepChange,
  takenStepsOf,
  type PlacedChange,
} from "./review";

interface EditsHost {
  /** The open editor of a note, if any. */
  editorOf(noteId: string): NoteEditorHandle | null;
  /** Labels of the markers in the interface's language. */
  labels(): { accept: string; reject: string; removed: string };
  /** The warning of a change that would remove `count` links. */
  dropsLinks(count: number): string;
  /** A change could not be made; says why. */
  failed(key: "aiEditStale" | "aiEditNoVersion"): void;
}

let host: EditsHost | null = null;
// The change the previous and next keys move from, per note.
const currentChange = new Map<string, string>();
const shownNotes = new Set<string>();
// What each note's editor shows now, so an unchanged list is not drawn again.
const drawn = new Map<string, string>();

const get = () => useStore.getState();
const apply = (patch: chat.ChatPatch) => {
  if (Object.keys(patch).length) get().update(patch);
};
const newId = (prefix: string) => `${prefix}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;

export const editorOfNote = (noteId: string): NoteEditorHandle | null => host?.editorOf(noteId) ?? null;

/** The note's lines as changes are matched and placed on them: its blocks, a table as its rows. */
export const linesOf = (editor: NoteEditorHandle): string[] =>
  blockLines(editor.blockTexts(), editor.blockShapes(), () => editor.getText());

// Reading the note's lines is a pass over the whole note: a note without open changes skips it.
function placedOf(noteId: string, editor: NoteEditorHandle): PlacedChange[] {
  const changes = openChanges(get().conversations, noteId);
  return changes.length ? placeChanges(linesOf(editor), changes) : [];
}

/** An editor opened or closed: what it shows is drawn anew. */
export function editorsChanged(): void {
  drawn.clear();
  refreshMarkers();
}

// Decisions that undo or redo took back or put in again (the changes keep the steps that put them
// in: undo and redo move the note back to their lines before or after); true when the
// conversations changed.
function followUndoAndRedo(): boolean {
  let conversations = get().conversations;
  const notes = new Set<string>();
  for (const c of conversations) for (const m of c.messages) if (m.proposedEdit) notes.add(m.proposedEdit.noteId);
  for (const noteId of notes) {
    const editor = host?.editorOf(noteId);
    const steps = editor ? takenStepsOf(conversations, noteId) : [];
    if (editor && steps.length) conversations = followTakenSteps(conversations, steps, linesStamp(linesOf(editor)));
  }
  if (conversations === get().conversations) return false;
  get().update({ conversations });
  return true;
}

/** Draws the open changes over every open note that has some (and clears notes that had some). */
export function refreshMarkers(): void {
  if (!host) return;
  // The update draws the markers again through the store's subscription.
  if (followUndoAndRedo()) return;
  const s = get();
  const notes = new Set<string>(shownNotes);
  for (const c of s.conversations) for (const m of c.messages) if (m.proposedEdit) notes.add(m.proposedEdit.noteId);
  for (const noteId of notes) {
    const editor = host.editorOf(noteId);
    if (!editor) {
      shownNotes.delete(noteId);
      drawn.delete(noteId);
      continue;
    }
    // Only a note with open changes, or one that showed some, needs its lines read.
    const changes = openChanges(s.conversations, noteId);
    if (changes.length === 0 && !shownNotes.has(noteId)) continue;
    const placed = placeChanges(linesOf(editor), changes);
    const current = currentChange.get(noteId) ?? null;
    const markers = markersOf(placed, s.aiFormattingLevel as FormattingLevel, current, host.dropsLinks);
    const labels = { ...host.labels(), details: s.showAiChangeDetails };
    const signature = JSON.stringify([markers, labels]);
    if (placed.length) shownNotes.add(noteId);
    else shownNotes.delete(noteId);
    if (drawn.get(noteId) === signature) continue;
    drawn.set(noteId, signature);
    editor.showAiChanges(markers, labels, (key, action) => void decideChanges(noteId, action, [key]));
  }
}

/** The number of open changes of a note that stand in it now. */
export function openChangeCount(noteId: string): number {
  const editor = host?.editorOf(noteId);
  return editor ? placedOf(noteId, editor).length : 0;
}

/** The keys of a note's pending changes whose lines the note no longer has; null while it is not open. */
export function staleChangeKeys(noteId: string): string[] | null {
  const editor = host?.editorOf(noteId);
  if (!editor) return null;
  const changes = openChanges(get().conversations, noteId);
  return changes.length ? staleChanges(linesOf(editor), changes).map((c) => c.key) : [];
}

/** Puts away changes that no longer match the note: they count as rejected. */
export function dismissChanges(keys: readonly string[]): void {
  if (keys.length) get().update({ conversations: decide(get().conversations, new Set(keys), "rejected") });
}

/**
 * Accepts or rejects changes of a note (all open ones without `keys`). Accepting makes a version of
 * the note before the first change of each answer, then puts the changes in, bottom first, as one
 * undo step.
 */
export async function decideChanges(noteId: string, action: "accept" | "reject", keys?: string[]): Promise<boolean> {
  const editor = host?.editorOf(noteId);
  if (!host || !editor) return false;
  const placed = placedOf(noteId, editor).filter((p) => !keys || keys.includes(p.key));
  if (placed.length === 0) {
    if (keys?.length) host.failed("aiEditStale");
    return false;
  }
  if (action === "accept") {
    if (placed.some((p) => p.firstOfTask)) {
      editor.flushChange();
      const made = await createNoteVersion(noteId).then(
        () => true,
        (error) => {
          console.error("Failed to keep a version before an AI change:", error);
          return false;
        },
      );
      if (!made) {
        host.failed("aiEditNoVersion");
        return false;
      }
    }
    // Placed again: the note may have changed while the version was made.
    const now = placedOf(noteId, editor).filter((p) => placed.some((q) => q.key === p.key));
    if (now.length === 0) {
      host.failed("aiEditStale");
      return false;
    }
    const level = get().aiFormattingLevel as FormattingLevel;
    const markers = markersOf(now, level, null);
    const before = linesStamp(linesOf(editor));
    editor.asOneStep(() => {
      for (const marker of [...markers].reverse()) editor.applyAiChange(marker.from, marker.to, marker.html);
    });
    const taken = { step: nextTakenStep(get().conversations, noteId), before, after: linesStamp(linesOf(editor)) };
    const keys = new Set(now.map((p) => p.key));
    get().update({ conversations: decide(get().conversations, keys, "accepted", taken) });
  } else {
    get().update({ conversations: decide(get().conversations, new Set(placed.map((p) => p.key)), "rejected") });
  }
  const rest = placedOf(noteId, editor);
  const current = currentChange.get(noteId);
  if (current && !rest.some((p) => p.key === current)) currentChange.delete(noteId);
  refreshMarkers();
  return true;
}

/** Moves to the next or previous open change of the note and brings it into view. */
export function goToChange(noteId: string, step: 1 | -1): boolean {
  const editor = host?.editorOf(noteId);
  if (!editor) return false;
  const placed = placedOf(noteId, editor);
  const next = stepChange(placed, currentChange.get(noteId) ?? null, step);
  if (!next) return false;
  currentChange.set(noteId, next);
  refreshMarkers();
  const target = placed.find((p) => p.key === next)!;
  document.querySelector(`.be-ai-new[data-ai-change="${CSS.escape(target.key)}"]`)?.scrollIntoView({ block: "center" });
  return true;
}

/**
 * Asks the AI for an edit of an open note (of its selected lines when `range` is given), in the
 * user's `words` that quote `quoted` notes. The request and the answer go into the note's
 * conversation, recording the notes they carry; the answer's changes show over the note.
 */
export async function requestEdit(
  noteId: string,
  task: EditTask,
  words: { text: string; quoted: readonly string[] },
  range: { from: number; to: number } | null,
  texts: {
    asked: (task: EditTask, title: string, words: string) => string;
    proposed: (count: number) => string;
    none: string;
  },
): Promise<void> {
  const editor = host?.editorOf(noteId);
  const found = findNote(get().notebooks, noteId);
  if (!editor || !found || (task === "own" && !words.text.trim())) return;
  const s = get();
  const kept = s.noteChats[noteId];
  const conversationId = typeof kept === "string" && s.conversations.some((c) => c.id === kept) ? kept : openNewChat();
  activateChat(conversationId);
  get().update({ noteChats: { ...get().noteChats, [noteId]: conversationId } });

  const lines = linesOf(editor);
  const html = editor.getText();
  // Links and the marks the formatting allows go out as Markdown, so that the answer can keep them.
  const inline = inlineMarkdown(lines, html, get().aiFormattingLevel !== "off");
  const sent = markedLines(inline.lines, editor.blockShapes(), html);
  const question = texts.asked(task, found.note.title, words.text.trim());
  // The question names the note and the answer is about it, even when the request is refused.
  const notes = [...new Set([noteId, ...words.quoted])];
  apply(
    chat.addMessage(get(), conversationId, {
      id: newId("msg"),
      role: "user",
      content: question,
      timestamp: Date.now(),
      notes,
    }),
  );

  const resolved = openAiRequest(notes);
  const answerId = newId("msg");
  const answer: AiMessage = { id: answerId, role: "assistant", content: "", timestamp: Date.now(), notes };
  if (!resolved.ok) {
    apply(
      chat.addMessage(get(), conversationId, {
        ...answer,
        status: "failed",
        failure: failureText(resolved.failure, get().aiConnectionMode),
      }),
    );
    return;
  }
  const { connection } = resolved;
  const running = startAnswer(conversationId);
  if (!running) return;
  apply(
    chat.addMessage(get(), conversationId, {
      ...answer,
      status: "streaming",
      service: connection.mode,
      model: connection.model,
    }),
  );
  const change = (fn: (m: AiMessage) => AiMessage) => apply(chat.changeMessage(get(), conversationId, answerId, fn));
  let text = "";
  // The answer is a form to read, not prose to show: it is gathered and shown once read.
  const outcome = await resolved
    .send(
      editRequest(task, words.text, sent, range),
      { onText: (delta) => void (text += delta), onThinking: () => undefined },
      running.signal,
    )
    .finally(running.end);
  if (outcome.kind !== "done") {
    change(({ status: _s, ...m }) =>
      outcome.kind === "stopped"
        ? { ...m, status: "stopped" }
        : { ...m, status: "failed", failure: failureText(outcome.failure, connection.mode) },
    );
    return;
  }
  const parsed = parseEditAnswer(text, lines, range, () => newId("hunk"), sent, inline.links);
  change(({ status: _s, ...m }) =>
    parsed.ok
      ? {
          ...m,
          content: texts.proposed(parsed.hunks.length),
          proposedEdit: proposedEditOf(noteId, lines, html, parsed.hunks),
          timestamp: Date.now(),
        }
      : { ...m, content: texts.none, timestamp: Date.now() },
  );
  if (parsed.ok) {
    currentChange.set(noteId, changeKey(answerId, parsed.hunks[0].id));
    refreshMarkers();
  }
}

/** Started once when the main layout shows; answers the stop operation. */
export function startAiEdits(edits: EditsHost): () => void {
  host = edits;
  const texts = startAiEditTexts(useStore);
  const stop = useStore.subscribe((s, before) => {
    if (
      s.conversations !== before.conversations ||
      s.notebooks !== before.notebooks ||
      s.language !== before.language ||
      s.showAiChangeDetails !== before.showAiChangeDetails ||
      s.aiFormattingLevel !== before.aiFormattingLevel
    )
      refreshMarkers();
  });
  return () => {
    stop();
    texts.stop();
    host = null;
  };
}
