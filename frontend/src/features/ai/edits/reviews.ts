// Reviews of notes by the AI: asked for from the chat, listed in the review panel, applied as
// changes over the note and skipped into the note's exclusions.
import { create } from "zustand";
import { useStore } from "../../../store";
import { findNote } from "../../../library/tree";
import { failureText } from "../failures";
import * as chat from "../chatState";
import { activateChat, openNewChat } from "../chat";
import { openAiRequest } from "../gate";
import { editorOfNote, linesOf, refreshMarkers } from "./edits";
import { markedLines } from "./lineMarks";
import { locate } from "./proposedEdit";
import { markApplied, parseReviewAnswer, reviewOf, reviewRequest, skipSuggestion } from "./noteReview";

interface PanelState {
  /** The note whose review shows, or null when the panel is closed. */
  noteId: string | null;
  loading: boolean;
  failure: { key: string; status?: number } | null;
}

export const useReviewPanel = create<PanelState>(() => ({ noteId: null, loading: false, failure: null }));

const get = () => useStore.getState();
const newId = (prefix: string) => `${prefix}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
let running: AbortController | null = null;

export function closeReviewPanel(): void {
  running?.abort();
  useReviewPanel.setState({ noteId: null, loading: false, failure: null });
}

/** Shows the review panel for a note (its stored review, if any). */
export function showReview(noteId: string): void {
  useReviewPanel.setState({ noteId, loading: false, failure: null });
}

/** Asks the AI to review an open note; the suggestions show in the review panel and are kept. */
export async function requestReview(noteId: string): Promise<void> {
  const editor = editorOfNote(noteId);
  if (!editor || !findNote(get().notebooks, noteId)) return;
  running?.abort();
  const controller = new AbortController();
  running = controller;
  useReviewPanel.setState({ noteId, loading: true, failure: null });
  const resolved = openAiRequest([noteId]);
  if (!resolved.ok) {
    useReviewPanel.setState({ loading: false, failure: failureText(resolved.failure, get().aiConnectionMode) });
    return;
  }
  const lines = linesOf(editor);
  const sent = markedLines(lines, editor.blockShapes(), editor.getText());
  const exclusions = get().noteReviewExclusions[noteId] ?? [];
  let text = "";
  const outcome = await resolved.send(
    reviewRequest(sent, exclusions),
    { onText: (delta) => void (text += delta), onThinking: () => undefined },
    controller.signal,
  );
  if (running !== controller) return;
  running = null;
  if (outcome.kind === "stopped") return;
  if (outcome.kind === "failed") {
    useReviewPanel.setState({ loading: false, failure: failureText(outcome.failure, resolved.connection.mode) });
    return;
  }
  const items = parseReviewAnswer(text, lines, exclusions, () => newId("sug"), sent);
  if (!items) {
    useReviewPanel.setState({ loading: false, failure: { key: "aiReviewUnreadable" } });
    return;
  }
  get().update({ noteReviews: { ...get().noteReviews, [noteId]: { items, createdAt: Date.now() } } });
  useReviewPanel.setState({ loading: false });
}

/**
 * Applies a suggestion as a proposed change of the note: it goes into the note's conversation as an
 * answer with that one change, which then shows over the note to accept or reject.
 */
export function applySuggestion(noteId: string, itemId: string, content: (quote: string) => string): boolean {
  const editor = editorOfNote(noteId);
  const item = reviewOf(get().noteReviews[noteId])?.items.find((i) => i.id === itemId);
  if (!editor || !item) return false;
  const lines = linesOf(editor);
  const at = locate(lines, item.quote, null);
  if (!at) return false;
  const s = get();
  const kept = s.noteChats[noteId];
  const conversationId = typeof kept === "string" && s.conversations.some((c) => c.id === kept) ? kept : openNewChat();
  activateChat(conversationId);
  const message = {
    id: newId("msg"),
    role: "assistant" as const,
    content: content(item.quote),
    timestamp: Date.now(),
    // It quotes the note's line.
    notes: [noteId],
    proposedEdit: {
      noteId,
      baseDocText: lines.join("\n"),
      baseDocHtml: editor.getText(),
      hunks: [
        {
          id: newId("hunk"),
          originalText: lines.slice(at.from, at.to).join("\n"),
          proposedText: item.proposed,
          status: "pending" as const,
          ...(item.reason ? { reason: item.reason } : {}),
        },
      ],
    },
  };
  const patch = chat.addMessage(get(), conversationId, message);
  get().update({
    ...patch,
    noteChats: { ...get().noteChats, [noteId]: conversationId },
    noteReviews: markApplied(get().noteReviews, noteId, itemId),
  });
  refreshMarkers();
  return true;
}

export function skipThis(noteId: string, itemId: string): void {
  const s = get();
  const patch = skipSuggestion(s.noteReviews, s.noteReviewExclusions, noteId, itemId);
  if (patch) s.update(patch);
}
