// The running chat: sends a conversation to the chosen service, streams the answer into the main
// store, stops it on request, and turns an answer into a note.
import { useStore } from "../../store";
import type { AiMessage } from "../../store/conversations";
import type { ContextItem } from "../../store/types";
import { findNote } from "../../library/tree";
import { libraryContext } from "../../library/context";
import { loadNoteTexts, textHeld } from "../../library/noteTexts";
import { createNote } from "../../library/operations";
import { convertText } from "../../blockeditor/importConvert";
import { leadingMarks, withoutOverrides } from "../../blockeditor/bidiControls";
import { currentT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { accountClient } from "../account/account";
import { contextNotes, requestMessages, sentNotes, type ContextNote } from "./context";
import { keptFromAi, openAiRequest, serviceAddresses } from "./gate";
import { sendableHistory } from "./history";
import { noteLines } from "./noteLines";
import { failureText } from "./failures";
import * as chat from "./chatState";
import { playCompletionSound } from "./sound";
import { onceAFrame } from "./streamFrames";
import { followSession } from "./makerService";
import { cutText } from "../../blockeditor/cutText";

// The allowance on the maker's service follows the account's session.
accountClient.onSession((token) => void followSession(token));

export const makerServiceConfigured = (): boolean => serviceAddresses().pemro !== "";

const get = () => useStore.getState();
const apply = (patch: chat.ChatPatch) => {
  if (Object.keys(patch).length) get().update(patch);
};
const newId = (prefix: string) => `${prefix}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;

export function openNewChat(): string {
  const id = newId("conv");
  apply(chat.newConversation(get(), id, Date.now()));
  return id;
}

/** Ctrl+K: shows the panel (with a new chat when none is open) or hides it. */
export function toggleChatPanel(): void {
  const s = get();
  if (s.isAiChatOpen && s.openConversationIds.length > 0) get().update({ isAiChatOpen: false });
  else if (s.openConversationIds.length > 0) get().update({ isAiChatOpen: true });
  else openNewChat();
}

export const activateChat = (id: string) => apply(chat.activateConversation(get(), id));
export const archiveChat = (id: string) => apply(chat.setArchived(get(), id, true));
export function reopenChat(id: string): void {
  apply(chat.setArchived(get(), id, false));
  activateChat(id);
}
export const closeChatTab = (id: string) => apply(chat.closeConversationTab(get(), id));
export const setChatDraft = (id: string, text: string) => apply(chat.setDraft(get(), id, text));
export const setChatContext = (id: string, items: ContextItem[]) => apply(chat.setContextItems(get(), id, items));

/** The role a note takes when added to a chat: the guide's, else reference. */
const roleOfNote = (noteId: string): ContextItem["role"] => get().noteAiConfigs[noteId]?.role ?? "context";

export function addNotesToChat(id: string, noteIds: string[]): void {
  const conversation = get().conversations.find((c) => c.id === id);
  if (!conversation) return;
  const items = [...conversation.contextItems];
  for (const noteId of noteIds)
    if (!items.some((i) => i.noteId === noteId)) items.push({ noteId, role: roleOfNote(noteId) });
  setChatContext(id, items);
}

/** The conversation's notes as the next request would carry them. */
export function conversationNotes(items: readonly ContextItem[]): ContextNote[] {
  const s = get();
  return contextNotes(
    items,
    (noteId) => {
      const found = findNote(s.notebooks, noteId);
      // A note whose text is still in its file is not sent as an empty one.
      return found && textHeld(found.note)
        ? { title: found.note.title, html: found.note.content, includeInAiContext: found.note.includeInAiContext }
        : null;
    },
    s.noteAiConfigs,
    noteLines,
  );
}

const running = new Map<string, AbortController>();

export const isAnswering = (id: string) => running.has(id);

export function stopAnswer(id: string): void {
  running.get(id)?.abort();
}

/** Registers an answer under way in a conversation, so that Stop reaches it; null while one runs. */
export function startAnswer(id: string): { signal: AbortSignal; end: () => void } | null {
  if (running.has(id)) return null;
  const controller = new AbortController();
  running.set(id, controller);
  return { signal: controller.signal, end: () => running.delete(id) };
}

export async function sendMessage(id: string, text: string): Promise<void> {
  const question = text.trim();
  if (!question || running.has(id) || !get().conversations.some((c) => c.id === id)) return;
  // The texts of the conversation's notes, read before the question goes (nothing else waits
  // between this check and the answer's start, so a second send meanwhile is refused as before).
  const items = get().conversations.find((c) => c.id === id)?.contextItems ?? [];
  await loadNoteTexts(
    libraryContext(),
    items.map((item) => item.noteId),
  ).catch((error) => console.error("Failed to read the conversation's notes:", error));
  if (running.has(id) || !get().conversations.some((c) => c.id === id)) return;
  const now = Date.now();
  // The question carries the notes quoted into its draft.
  const quoted = get().conversations.find((c) => c.id === id)?.draftNotes ?? [];
  apply(
    chat.addMessage(get(), id, { id: newId("msg"), role: "user", content: question, timestamp: now, notes: quoted }),
  );
  apply(chat.setDraft(get(), id, ""));

  const s = get();
  const conversation = get().conversations.find((c) => c.id === id)!;
  const notes = conversationNotes(conversation.contextItems);
  // Earlier messages that carry a note kept from the AI stay behind; a question that quotes one is refused.
  const history = sendableHistory(conversation, s.noteChats, keptFromAi);
  const carried = [...new Set([...sentNotes(notes).map((n) => n.noteId), ...history.notes, ...quoted])];
  const resolved = openAiRequest(carried);
  const answerId = newId("msg");
  const answer: AiMessage = { id: answerId, role: "assistant", content: "", timestamp: Date.now(), notes: carried };
  if (!resolved.ok) {
    const failure = failureText(resolved.failure, s.aiConnectionMode);
    apply(chat.addMessage(get(), id, { ...answer, status: "failed", failure }));
    return;
  }
  const { connection } = resolved;
  const messages = requestMessages({ ...conversation, messages: history.messages }, notes, s.aiPersonality);
  apply(
    chat.addMessage(get(), id, {
      ...answer,
      status: "streaming",
      service: connection.mode,
      model: connection.model,
      ...(history.leftOut ? { leftOut: history.leftOut } : {}),
      debugContext: { notes: conversation.contextItems.length, messages: messages.length },
    }),
  );

  const controller = new AbortController();
  running.set(id, controller);
  const change = (fn: (m: AiMessage) => AiMessage) => apply(chat.changeMessage(get(), id, answerId, fn));
  const drawn = onceAFrame({
    onText: (delta) => change((m) => ({ ...m, content: m.content + delta })),
    onThinking: (delta) => change((m) => ({ ...m, thinking: [{ text: (m.thinking?.[0]?.text ?? "") + delta }] })),
  });
  try {
    const outcome = await resolved.send(messages, drawn, controller.signal);
    drawn.flush();
    const end = (patch: Partial<AiMessage>) =>
      change(({ status: _status, ...m }) => ({ ...m, ...patch, timestamp: Date.now() }));
    if (outcome.kind === "done") {
      end({});
      if (get().aiCompletionSound) playCompletionSound();
      // Each answer of the maker's service counts against the allowance shown.
      if (connection.mode === "pemro") void followSession(accountClient.accessToken());
    } else if (outcome.kind === "stopped") {
      end({ status: "stopped" });
    } else {
      end({ status: "failed", failure: failureText(outcome.failure, connection.mode) });
    }
  } finally {
    running.delete(id);
  }
}

/** An answer's first line, without Markdown marks, as a note title. */
function titleOfAnswer(markdown: string): string {
  const line = withoutOverrides(markdown)
    .split("\n")
    .map((l) =>
      leadingMarks(l)
        .line.replace(/^\s*(#{1,6}|[-*+]|\d+[.)]|>)\s+/, "")
        .replace(/[*_`]/g, "")
        .trim(),
    )
    .find((l) => l !== "");
  return cutText(line ?? "", 80).trim();
}

/** Saves an answer as a new note in the current section and opens it; answers its title. */
export async function answerToNote(markdown: string, open: (noteId: string) => void): Promise<string | null> {
  const s = get();
  const notebook = s.notebooks.find((n) => n.id === s.activeNotebookId) ?? s.notebooks[0];
  const section = notebook?.folders.find((f) => f.id === s.activeFolderId) ?? notebook?.folders[0];
  if (!notebook || !section) return null;
  const title = titleOfAnswer(markdown) || "Untitled";
  const note = await createNote(notebook.id, section.id, {
    title,
    content: convertText(markdown, { markdown: true }),
    titleSource: "manual",
  });
  if (!note) return null;
  open(note.id);
  return note.title;
}

/**
 * Alt+K: the selection goes into the chat input as a quote of its note, and the note into the chat's
 * notes. A note kept from the AI gives nothing to the chat; the user is told so, as a request would.
 */
export function referenceInChat(noteId: string, selection: string, quoteFrom: (title: string) => string): void {
  const s = get();
  const found = findNote(s.notebooks, noteId);
  const text = selection.trim();
  if (!found || !text) return;
  if (keptFromAi([noteId])) {
    toast(currentT()("aiFailKeptFromAi"), { tone: "warning" });
    return;
  }
  // The note's own conversation when it has one still open or kept, else the chat shown now.
  const kept = s.noteChats[noteId];
  const keptId = typeof kept === "string" && s.conversations.some((c) => c.id === kept) ? kept : null;
  const id = keptId ?? (s.isAiChatOpen ? s.activeConversationId : null) ?? openNewChat();
  activateChat(id);
  addNotesToChat(id, [noteId]);
  get().update({ noteChats: { ...get().noteChats, [noteId]: id } });
  const quote = text
    .split(/\r?\n/)
    .map((line) => `> ${line}`)
    .join("\n");
  apply(chat.quoteInDraft(get(), id, `${quoteFrom(found.note.title)}\n${quote}\n\n`, noteId));
  requestAnimationFrame(() => {
    const input = document.querySelector<HTMLTextAreaElement>(`[data-chat-input="${CSS.escape(id)}"]`);
    if (!input) return;
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
  });
}
