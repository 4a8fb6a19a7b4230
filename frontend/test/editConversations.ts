import type { AiConversation, EditHunk } from "../src/store/conversations";

/** One conversation whose answers propose edits: each [message id, note id, hunks]. */
export const editConversations = (...edits: [string, string, EditHunk[]][]): AiConversation[] => [
  {
    id: "c1",
    title: "t",
    contextItems: [],
    createdAt: 1,
    updatedAt: 1,
    archived: false,
    messages: edits.map(([id, noteId, hunks]) => ({
      id,
      role: "assistant" as const,
      content: "",
      timestamp: 1,
      proposedEdit: { noteId, baseDocText: "", hunks },
    })),
  },
];
