// What a chat request carries: the notes of the conversation as instructions or reference, each
// as plain text, then the conversation itself. A note kept from the AI is never sent, whatever
// asked for it; a note whose guide entry limits it to edits is left out of the chat.
import type { AiConversation } from "../../store/conversations";
import type { ContextItem, NoteAiConfig } from "../../store/types";
import type { OutgoingMessage } from "./client";
import { saysNothing } from "./history";
import { personalityVoice } from "./personality";
import { cutText } from "../../blockeditor/cutText";

interface ContextSource {
  title: string;
  html: string;
  includeInAiContext: boolean;
}

export interface ContextNote {
  noteId: string;
  title: string;
  role: "rules" | "context";
  /** The note's text as sent, with the guide's instructions for it. */
  text: string;
  /** Why the note is not sent, when it is not. */
  leftOut: "excluded" | "editsOnly" | "missing" | null;
}

/** A note's share of one request, so a very long note cannot crowd out the question. */
const NOTE_TEXT_LIMIT = 60_000;

export function contextNotes(
  items: readonly ContextItem[],
  lookup: (noteId: string) => ContextSource | null,
  configs: Record<string, NoteAiConfig>,
  toText: (html: string) => string,
): ContextNote[] {
  return items.map((item) => {
    const note = lookup(item.noteId);
    const config = configs[item.noteId];
    const base = { noteId: item.noteId, role: item.role, title: note?.title ?? "", text: "" };
    if (!note) return { ...base, leftOut: "missing" };
    if (note.includeInAiContext === false) return { ...base, leftOut: "excluded" };
    if (config?.scope === "edit") return { ...base, leftOut: "editsOnly" };
    let text = toText(note.html).trim();
    if (text.length > NOTE_TEXT_LIMIT) text = cutText(text, NOTE_TEXT_LIMIT) + "…";
    const instructions = config?.aiInstructions.trim();
    if (instructions) text += `\n\n(How to use this note: ${instructions})`;
    return { ...base, text, leftOut: null };
  });
}

export const sentNotes = (notes: ContextNote[]) => notes.filter((n) => n.leftOut === null);

const SYSTEM =
  "You are the assistant inside Tovrin, a note-taking application. Answer in the language of the user's " +
  "message. Use Markdown for structure when it helps. When notes are given, rely on them and say so when " +
  "they do not hold the answer.";

export function requestMessages(
  conversation: AiConversation,
  notes: ContextNote[],
  personality: string,
): OutgoingMessage[] {
  const messages: OutgoingMessage[] = [{ role: "system", content: `${SYSTEM} ${personalityVoice(personality)}` }];
  for (const note of sentNotes(notes)) {
    const kind = note.role === "rules" ? "Instructions to follow, from the note" : "Reference, the note";
    messages.push({ role: "system", content: `${kind} “${note.title}”:\n\n${note.text}` });
  }
  return [...messages, ...recentTurns(conversation.messages)];
}

/** The characters of earlier messages a question takes along; the newest turns come first. */
export const HISTORY_BUDGET = 200_000;

// The conversation's newest messages that fit the budget together (the last one always goes), oldest first.
function recentTurns(all: AiConversation["messages"]): OutgoingMessage[] {
  const turns: OutgoingMessage[] = [];
  let used = 0;
  for (let i = all.length - 1; i >= 0; i--) {
    const m = all[i];
    if (saysNothing(m)) continue;
    used += m.content.length;
    if (used > HISTORY_BUDGET && turns.length) break;
    turns.push({ role: m.role, content: m.content });
  }
  return turns.reverse();
}
