// AI chat conversations as the main store keeps them, and their stored form: the browser storage
// entry stays small while answers stream in, so a message's debugging context is left out, the
// texts of its thinking steps are kept to 8,000 characters in all, a message's text to 200,000,
// and a proposed edit keeps only its decisions (its texts are in the browser database).
import type { ContextItem } from "./types";
import { cutText } from "../blockeditor/cutText";

interface ThinkingStep {
  text: string;
}

export type HunkStatus = "pending" | "accepted" | "rejected";

/** One change of a proposed edit: lines of the note as they were and as the AI would have them. */
export interface EditHunk {
  id: string;
  /** The affected lines' texts joined by line feeds, as they were when the edit was asked for. */
  originalText: string;
  /** The AI's text for those lines, turned into note HTML only through the text converter. */
  proposedText: string;
  status: HunkStatus;
  /** The AI's one-line reason, shown with the change's details. */
  reason?: string;
  /** How many links of the lines the AI's text leaves out: accepting it removes them. */
  droppedLinks?: number;
  /** The stored entry lost the texts; set again when they come back from the browser database. */
  detailsLost?: boolean;
  /**
   * The undo step that last put the change into the note: its order among the note's steps and the
   * note's lines just before and just after it (as `linesStamp` gives them), so that undo and redo
   * open and accept it again, after a restart too.
   */
  taken?: { step: number; before: string; after: string };
  restored?: boolean;
}

/** A change of a note an answer proposes, reviewed change by change. */
export interface ProposedEdit {
  noteId: string;
  /** The note's lines as sent with the request. */
  baseDocText: string;
  baseDocHtml?: string;
  hunks: EditHunk[];
}

export interface AiMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  timestamp: number;
  /** Thinking the service streamed before its answer. */
  thinking?: ThinkingStep[];
  /** What went out with the request, for looking into a bad answer; never stored. */
  debugContext?: unknown;
  /** An answer still coming, ended by Stop, or ended by a failure (the text key to show). */
  status?: "streaming" | "stopped" | "failed";
  failure?: { key: string; status?: number };
  /** Where an answer came from. */
  service?: string;
  model?: string;
  proposedEdit?: ProposedEdit;
  /**
   * The notes the message's text came from: a quote, a note's title or lines, an answer given with
   * them. A message naming a note kept from the AI stays out of every later request.
   */
  notes?: string[];
  /** How many earlier messages the request of this answer left out for that reason. */
  leftOut?: number;
}

export interface AiConversation {
  id: string;
  title: string;
  messages: AiMessage[];
  contextItems: ContextItem[];
  createdAt: number;
  updatedAt: number;
  archived: boolean;
  mode?: string;
  /** The notes quoted into the unsent draft; the question sent from it records them. */
  draftNotes?: string[];
}

export const NEW_CHAT_TITLE = "New Chat";
const THINKING_LIMIT = 8000;
// One oversized answer must not fill the browser storage that every other change is kept in.
const CONTENT_LIMIT = 200_000;

/** The thinking steps cut to `limit` characters in all: the step that crosses it ends with "…", later ones go. */
export function cutThinking(steps: ThinkingStep[], limit = THINKING_LIMIT): ThinkingStep[] {
  const kept: ThinkingStep[] = [];
  let left = limit;
  for (const step of steps) {
    if (left <= 0) break;
    // Counted in characters, so a cut never splits a surrogate pair.
    const chars = Array.from(step.text);
    if (chars.length <= left) {
      kept.push(step);
      left -= chars.length;
    } else {
      kept.push({ ...step, text: chars.slice(0, left - 1).join("") + "…" });
      left = 0;
    }
  }
  return kept;
}

// The texts of an edit live in the browser database instead; the entry keeps what was decided.
export function storedEdit(edit: ProposedEdit): ProposedEdit {
  const { baseDocHtml: _html, ...rest } = edit;
  return {
    ...rest,
    baseDocText: "",
    hunks: edit.hunks.map((hunk) => ({ ...hunk, originalText: "", proposedText: "", detailsLost: true })),
  };
}

function storedMessage(message: AiMessage): AiMessage {
  if (typeof message !== "object" || message === null) return message;
  const { debugContext: _debug, ...whole } = message;
  const rest =
    typeof whole.content === "string" && whole.content.length > CONTENT_LIMIT
      ? { ...whole, content: cutText(whole.content, CONTENT_LIMIT - 1) + "…" }
      : whole;
  const edit = rest.proposedEdit;
  const withEdit =
    edit && typeof edit === "object" && Array.isArray(edit.hunks) ? { ...rest, proposedEdit: storedEdit(edit) } : rest;
  if (!Array.isArray(withEdit.thinking)) return withEdit;
  return { ...withEdit, thinking: cutThinking(withEdit.thinking) };
}

// One stored form per conversation object: streaming replaces only the conversation it adds to.
const storedCache = new WeakMap<object, unknown>();

export function storedConversations(conversations: readonly unknown[]): unknown[] {
  return conversations.map((conversation) => {
    if (typeof conversation !== "object" || conversation === null) return conversation;
    let stored = storedCache.get(conversation);
    if (!stored) {
      const c = conversation as AiConversation;
      stored = Array.isArray(c.messages) ? { ...c, messages: c.messages.map(storedMessage) } : c;
      storedCache.set(conversation, stored);
    }
    return stored;
  });
}
