import { describe, expect, it } from "vitest";
import type { AiConversation, AiMessage } from "../../store/conversations";
import { HISTORY_BUDGET, requestMessages } from "./context";

const message = (role: AiMessage["role"], content: string, extra: Partial<AiMessage> = {}): AiMessage => ({
  id: `${role}-${content.length}-${content.slice(0, 3)}`,
  role,
  content,
  timestamp: 1,
  ...extra,
});
const conversation = (messages: AiMessage[]): AiConversation => ({
  id: "c",
  title: "t",
  messages,
  contextItems: [],
  createdAt: 1,
  updatedAt: 1,
  archived: false,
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
