import { describe, expect, it } from "vitest";
import type { AiConversation, AiMessage } from "../../store/conversations";
import { HISTORY_BUDGET, requestMessages } from "./context";
import { sendableHistory } from "./history";

const message = (role: AiMessage["role"], content: string, extra: Partial<AiMessage> = {}): AiMessage => ({
  id: `${role}-${content.length}-${content.slice(0, 3)}`,
  role,
  content,
  timestamp: 1,
  ...extra,
});
const conversation = (messages: AiMessage[], over: Partial<AiConversation> = {}): AiConversation => ({
  id: "c",
  title: "t",
  messages,
  contextItems: [],
  createdAt: 1,
  updatedAt: 1,
  archived: false,
  ...over,
});
const turns = (messages: AiMessage[]) =>
  requestMessages(conversation(messages), [], "russell")
    .filter((m) => m.role !== "system")
    .map((m) => m.content);

describe("the history a question takes along", () => {
  const big = "b".repeat(HISTORY_BUDGET - 7);
  it.each([
    [
      "a short chat goes whole",
      [message("user", "q1"), message("assistant", "a1"), message("user", "q2")],
      ["q1", "a1", "q2"],
    ],
    [
      "an oversized earlier answer and what came before it stay behind",
      [message("user", "q1"), message("assistant", "x".repeat(HISTORY_BUDGET)), message("user", "q2")],
      ["q2"],
    ],
    [
      "the newest turns that fit together go, oldest first",
      [
        message("user", "q1"),
        message("assistant", big),
        message("user", "q2"),
        message("assistant", "a2"),
        message("user", "q3"),
      ],
      [big, "q2", "a2", "q3"],
    ],
    [
      "a question larger than the budget still goes",
      [message("user", "q".repeat(HISTORY_BUDGET + 1))],
      ["q".repeat(HISTORY_BUDGET + 1)],
    ],
    [
      "failed and empty answers are not sent again",
      [
        message("user", "q1"),
        message("assistant", "half", { status: "failed" }),
        message("assistant", " "),
        message("user", "q2"),
      ],
      ["q1", "q2"],
    ],
  ])("%s", (_name, messages, expected) => {
    expect(turns(messages)).toEqual(expected);
  });
});

const say = (id: string, role: AiMessage["role"], notes?: string[], extra: Partial<AiMessage> = {}): AiMessage => ({
  id,
  role,
  content: `text of ${id}`,
  timestamp: 1,
  ...(notes ? { notes } : {}),
  ...extra,
});

const keptNow = (kept: string[]) => (ids: readonly string[]) => ids.some((id) => kept.includes(id));

describe("the history a request may take along", () => {
  const quoted = [
    say("quote", "user", ["vault"]),
    say("echo", "assistant", ["vault", "garden"]),
    say("typed", "user", []),
    say("plain", "assistant", ["garden"]),
  ];
  it.each([
    ["nothing kept: all of it", quoted, [], ["quote", "echo", "typed", "plain"], 0],
    ["a quoted note kept: the quote and its answer stay", quoted, ["vault"], ["typed", "plain"], 2],
    ["a note the chat read kept: every answer given with it stays", quoted, ["garden"], ["quote", "typed"], 2],
    [
      "an edit request's title and its refusal stay, the refusal counted as nothing said",
      [
        say("rewrite", "user", ["vault"]),
        say("refused", "assistant", ["vault"], { status: "failed", content: "" }),
        say("q", "user", []),
      ],
      ["vault"],
      ["q"],
      1,
    ],
  ])("%s", (_name, messages, kept, ids, leftOut) => {
    const history = sendableHistory(conversation(messages), {}, keptNow(kept));
    expect(history.messages.map((m) => m.id)).toEqual(ids);
    expect(history.leftOut).toBe(leftOut);
    // The notes the request carries are those of what it takes, checked again as it goes.
    expect(history.notes.some((id) => kept.includes(id))).toBe(false);
  });

  it.each([
    [
      "a note it reads",
      conversation([say("old", "assistant")], { contextItems: [{ noteId: "vault", role: "context" }] }),
      {},
    ],
    ["a note whose own conversation it is", conversation([say("old", "user")]), { vault: "c" }],
    [
      "a note an answer changed",
      conversation([
        say("old", "assistant", undefined, {
          proposedEdit: { noteId: "vault", baseDocText: "", hunks: [] },
        }),
      ]),
      {},
    ],
  ])("a message stored without its notes stays out when %s is kept", (_name, conversation, noteChats) => {
    expect(sendableHistory(conversation, noteChats, keptNow(["vault"])).messages).toEqual([]);
    expect(sendableHistory(conversation, noteChats, keptNow(["other"])).messages).toHaveLength(1);
  });
});
