// AI chat conversations as the main store keeps them, and their stored form: the browser storage
// entry stays small while answers stream in, so a message's debugging context is left out and
// the texts of its thinking steps are kept to 8,000 characters in all.
import type { ContextItem } from "./types";

interface ThinkingStep {
  text: string;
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
}

export const NEW_CHAT_TITLE = "New Chat";
const THINKING_LIMIT = 8000;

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

function storedMessage(message: AiMessage): AiMessage {
  if (typeof message !== "object" || message === null) return message;
  const { debugContext: _debug, ...rest } = message;
  if (!Array.isArray(rest.thinking)) return rest;
  return { ...rest, thinking: cutThinking(rest.thinking) };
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
