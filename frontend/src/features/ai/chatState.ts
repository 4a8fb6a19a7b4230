// The chat's changes to the main store's conversation fields, as functions from the current
// fields to the fields that change: tabs, drafts, messages and the notes a conversation reads.
import { NEW_CHAT_TITLE, type AiConversation, type AiMessage } from "../../store/conversations";
import type { ContextItem } from "../../store/types";
import { cutText } from "../../blockeditor/cutText";

interface ChatFields {
  conversations: AiConversation[];
  activeConversationId: string | null;
  openConversationIds: string[];
  chatDrafts: Record<string, string>;
  isAiChatOpen: boolean;
}

export type ChatPatch = Partial<ChatFields>;

const TITLE_LENGTH = 50;

export function newConversation(s: ChatFields, id: string, now: number): ChatPatch {
  const conversation: AiConversation = {
    id,
    title: NEW_CHAT_TITLE,
    messages: [],
    // A new chat reads no notes until some are added to it.
    contextItems: [],
    createdAt: now,
    updatedAt: now,
    archived: false,
  };
  return {
    conversations: [...s.conversations, conversation],
    openConversationIds: [...s.openConversationIds, id],
    activeConversationId: id,
    isAiChatOpen: true,
  };
}

export function activateConversation(s: ChatFields, id: string): ChatPatch {
  if (!s.conversations.some((c) => c.id === id)) return {};
  const open = s.openConversationIds.includes(id) ? s.openConversationIds : [...s.openConversationIds, id];
  return { openConversationIds: open, activeConversationId: id, isAiChatOpen: true };
}

// Closing a tab keeps the conversation; the tab beside it becomes active, and without tabs the panel closes.
export function closeConversationTab(s: ChatFields, id: string): ChatPatch {
  const index = s.openConversationIds.indexOf(id);
  if (index < 0) return {};
  const open = s.openConversationIds.filter((x) => x !== id);
  const active =
    s.activeConversationId === id ? (open[Math.min(index, open.length - 1)] ?? null) : s.activeConversationId;
  return { openConversationIds: open, activeConversationId: active, ...(open.length ? {} : { isAiChatOpen: false }) };
}

/** The draft of a conversation; an empty one is removed rather than kept, with the notes it quoted. */
export function setDraft(s: ChatFields, id: string, text: string): ChatPatch {
  const quoted = s.conversations.find((c) => c.id === id)?.draftNotes;
  const forget = text === "" && quoted ? changeConversation(s, id, ({ draftNotes: _notes, ...c }) => c) : {};
  if ((s.chatDrafts[id] ?? "") === text) return forget;
  const { [id]: _old, ...rest } = s.chatDrafts;
  return { ...forget, chatDrafts: text === "" ? rest : { ...rest, [id]: text } };
}

/** A quote of a note put at the end of the draft, which then records the note. */
export function quoteInDraft(s: ChatFields, id: string, quote: string, noteId: string): ChatPatch {
  const draft = s.chatDrafts[id] ?? "";
  const text = `${draft}${draft && !draft.endsWith("\n") ? "\n\n" : ""}${quote}`;
  return {
    ...setDraft(s, id, text),
    ...changeConversation(s, id, (c) => ({
      ...c,
      draftNotes: c.draftNotes?.includes(noteId) ? c.draftNotes : [...(c.draftNotes ?? []), noteId],
    })),
  };
}

function changeConversation(s: ChatFields, id: string, change: (c: AiConversation) => AiConversation): ChatPatch {
  let changed = false;
  const conversations = s.conversations.map((c) => {
    if (c.id !== id) return c;
    changed = true;
    return change(c);
  });
  return changed ? { conversations } : {};
}

export function addMessage(s: ChatFields, id: string, message: AiMessage): ChatPatch {
  return changeConversation(s, id, (c) => {
    // A new chat is named after its first question.
    const titled =
      c.title === NEW_CHAT_TITLE && message.role === "user" && !c.messages.some((m) => m.role === "user")
        ? cutText(message.content.trim().replace(/\s+/g, " "), TITLE_LENGTH).trim() || c.title
        : c.title;
    return { ...c, title: titled, messages: [...c.messages, message], updatedAt: message.timestamp };
  });
}

export function changeMessage(
  s: ChatFields,
  id: string,
  messageId: string,
  change: (m: AiMessage) => AiMessage,
): ChatPatch {
  return changeConversation(s, id, (c) => ({
    ...c,
    messages: c.messages.map((m) => (m.id === messageId ? change(m) : m)),
  }));
}

/** The notes a conversation reads. */
export function setContextItems(s: ChatFields, id: string, items: ContextItem[]): ChatPatch {
  const unique = items.filter((item, i) => items.findIndex((x) => x.noteId === item.noteId) === i);
  return changeConversation(s, id, (c) => ({ ...c, contextItems: unique }));
}

/** Archiving closes the conversation's tab and moves it to the end of the chats list; reopening undoes it. */
export function setArchived(s: ChatFields, id: string, archived: boolean): ChatPatch {
  const patch = changeConversation(s, id, (c) => ({ ...c, archived }));
  return archived ? { ...patch, ...closeConversationTab(s, id) } : patch;
}

/** The conversations the chats list offers, those not open as tabs, newest first, archived ones apart. */
export function closedConversations(
  s: ChatFields,
  limit: number,
): { recent: AiConversation[]; archived: AiConversation[] } {
  const closed = s.conversations
    .filter((c) => !s.openConversationIds.includes(c.id))
    .sort((a, b) => b.updatedAt - a.updatedAt);
  return {
    recent: closed.filter((c) => !c.archived).slice(0, limit),
    archived: closed.filter((c) => c.archived).slice(0, limit),
  };
}
