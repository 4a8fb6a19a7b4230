// Which notes a conversation's messages carry, and so which of them a request may take along: a
// message that carries a note kept from the AI now stays out, however long ago it was said.
import type { AiConversation, AiMessage } from "../../store/conversations";

/**
 * Every note the conversation was tied to: the notes it reads, those quoted into its draft, those
 * whose own conversation it is and those its answers change. A message stored before messages
 * recorded their notes is taken to carry all of them, as nothing tells which it does.
 */
function tiedNotes(conversation: AiConversation, noteChats: Record<string, unknown>): string[] {
  const notes = new Set(conversation.contextItems.map((item) => item.noteId));
  for (const noteId of conversation.draftNotes ?? []) notes.add(noteId);
  for (const [noteId, id] of Object.entries(noteChats)) if (id === conversation.id) notes.add(noteId);
  for (const m of conversation.messages) {
    if (m.proposedEdit) notes.add(m.proposedEdit.noteId);
    for (const noteId of m.notes ?? []) notes.add(noteId);
  }
  return [...notes];
}

/** Failed answers and empty ones say nothing the service should see again. */
export const saysNothing = (m: AiMessage): boolean =>
  m.role === "assistant" && (m.status === "failed" || m.content.trim() === "");

const notesOf = (message: AiMessage, tied: readonly string[]): readonly string[] =>
  Array.isArray(message.notes) ? message.notes : tied;

/**
 * The messages a request may take along, the notes they carry (checked again as it goes) and how
 * many were left out because one of their notes is kept from the AI.
 */
export function sendableHistory(
  conversation: AiConversation,
  noteChats: Record<string, unknown>,
  kept: (noteIds: readonly string[]) => boolean,
): { messages: AiMessage[]; notes: string[]; leftOut: number } {
  const tied = tiedNotes(conversation, noteChats);
  const messages: AiMessage[] = [];
  const notes = new Set<string>();
  let leftOut = 0;
  for (const m of conversation.messages) {
    const carried = notesOf(m, tied);
    if (kept(carried)) {
      if (!saysNothing(m)) leftOut++;
      continue;
    }
    messages.push(m);
    for (const noteId of carried) notes.add(noteId);
  }
  return { messages, notes: [...notes], leftOut };
}
