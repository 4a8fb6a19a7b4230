import { describe, expect, it } from "vitest";
import type { AiConversation } from "../../store/conversations";
import type { NoteAiConfig } from "../../store/types";
import {
  activateConversation,
  addMessage,
  closeConversationTab,
  closedConversations,
  newConversation,
  setArchived,
  setContextItems,
  quoteInDraft,
  setDraft,
} from "./chatState";
import { contextNotes, requestMessages } from "./context";

const conv = (id: string, over: Partial<AiConversation> = {}): AiConversation => ({
  id,
  title: "New Chat",
  messages: [],
  contextItems: [],
  createdAt: 1,
  updatedAt: 1,
  archived: false,
  ...over,
});

const fields = (over = {}) => ({
  conversations: [conv("a"), conv("b"), conv("c")],
  activeConversationId: "b",
  openConversationIds: ["a", "b", "c"],
  chatDrafts: {} as Record<string, string>,
  defaultContextItems: [],
  isAiChatOpen: true,
  ...over,
});

describe("chat tabs", () => {
  it.each([
    ["the active middle tab: the next one", "b", ["a", "c"], "c", true],
    ["the active last tab: the one before", "c", ["a", "b"], "b", true],
    ["another tab: the active one stays", "a", ["b", "c"], "b", true],
  ])("closing %s", (_name, closed, open, active, shown) => {
    const s = fields({ activeConversationId: closed === "a" ? "b" : closed });
    const patch = closeConversationTab(s, closed);
    expect(patch.openConversationIds).toEqual(open);
    expect(patch.activeConversationId).toBe(active);
    expect(patch.isAiChatOpen ?? true).toBe(shown);
    // The conversation itself is kept.
    expect(patch.conversations).toBeUndefined();
  });

  it("closing the last tab closes the panel", () => {
    const patch = closeConversationTab(fields({ openConversationIds: ["a"], activeConversationId: "a" }), "a");
    expect(patch).toEqual({ openConversationIds: [], activeConversationId: null, isAiChatOpen: false });
  });

  it("a new chat is a tab of its own that reads no notes, whatever the last chat read", () => {
    const items = [{ noteId: "n1", role: "rules" as const }];
    const last = conv("c", { contextItems: items });
    const patch = newConversation(fields({ conversations: [last], defaultContextItems: items }), "d", 50);
    expect(patch.conversations?.at(-1)).toEqual(conv("d", { contextItems: [], createdAt: 50, updatedAt: 50 }));
    expect(patch.openConversationIds).toEqual(["a", "b", "c", "d"]);
    expect(patch.activeConversationId).toBe("d");
  });

  it("a closed conversation opens again as the last tab", () => {
    expect(activateConversation(fields({ openConversationIds: ["a"] }), "c")).toEqual({
      openConversationIds: ["a", "c"],
      activeConversationId: "c",
      isAiChatOpen: true,
    });
    expect(activateConversation(fields(), "gone")).toEqual({});
  });
});

describe("the chats list", () => {
  const five = () =>
    fields({
      conversations: [
        conv("a", { updatedAt: 5 }),
        conv("b", { updatedAt: 1 }),
        conv("c", { updatedAt: 9 }),
        conv("d", { updatedAt: 7, archived: true }),
        conv("e", { updatedAt: 3 }),
      ],
      openConversationIds: ["b", "c"],
      activeConversationId: "c",
    });

  it("offers the chats without a tab, newest first, the archived ones apart", () => {
    const { recent, archived } = closedConversations(five(), 20);
    expect(recent.map((c) => c.id)).toEqual(["a", "e"]);
    expect(archived.map((c) => c.id)).toEqual(["d"]);
    expect(closedConversations(five(), 1).recent.map((c) => c.id)).toEqual(["a"]);
  });

  it("archiving the chat shown closes its tab; reopening takes the mark away", () => {
    const s = five();
    const archived = setArchived(s, "c", true);
    expect(archived.conversations?.find((c) => c.id === "c")?.archived).toBe(true);
    expect(archived.openConversationIds).toEqual(["b"]);
    expect(archived.activeConversationId).toBe("b");
    const back = setArchived({ ...s, ...archived }, "c", false);
    expect(back.conversations?.find((c) => c.id === "c")?.archived).toBe(false);
    expect(back.openConversationIds).toBeUndefined();
  });
});

describe("drafts and messages", () => {
  it.each([
    ["typed text is kept", {}, "hi", { a: "hi" }],
    ["an emptied draft is removed", { a: "hi", b: "x" }, "", { b: "x" }],
  ])("%s", (_name, drafts, text, expected) => {
    expect(setDraft(fields({ chatDrafts: drafts }), "a", text).chatDrafts).toEqual(expected);
  });

  it.each([
    ["a new chat takes its first question as title", "New Chat", [], "  Plan\n the  week  ", "Plan the week"],
    ["a long question is cut to 50 characters", "New Chat", [], "x".repeat(80), "x".repeat(50)],
    ["a later question leaves the title", "New Chat", ["user"], "Second", "New Chat"],
    ["a named chat keeps its name", "Garden", [], "First", "Garden"],
  ])("%s", (_name, title, before, question, expected) => {
    const messages = before.map((role, i) => ({ id: `m${i}`, role: role as "user", content: "q", timestamp: 1 }));
    const s = fields({ conversations: [conv("a", { title, messages })] });
    const patch = addMessage(s, "a", { id: "new", role: "user", content: question, timestamp: 9 });
    expect(patch.conversations?.[0].title).toBe(expected);
    expect(patch.conversations?.[0].updatedAt).toBe(9);
  });

  it("a chat's notes are kept without repeats", () => {
    const patch = setContextItems(fields(), "a", [
      { noteId: "n1", role: "context" },
      { noteId: "n1", role: "rules" },
      { noteId: "n2", role: "rules" },
    ]);
    const expected = [
      { noteId: "n1", role: "context" },
      { noteId: "n2", role: "rules" },
    ];
    expect(patch.conversations?.[0].contextItems).toEqual(expected);
  });

  it("a quote puts its note with the draft, until the draft is emptied", () => {
    const quoted = quoteInDraft(fields({ chatDrafts: { a: "see" } }), "a", "> line\n", "n1");
    expect(quoted.chatDrafts).toEqual({ a: "see\n\n> line\n" });
    expect(quoted.conversations?.[0].draftNotes).toEqual(["n1"]);
    const twice = fields({ ...quoted });
    const again = quoteInDraft(twice, "a", "> more\n", "n1");
    expect(again.conversations?.[0].draftNotes).toEqual(["n1"]);
    // Typing keeps the record; emptying the draft (as sending does) forgets it.
    expect(setDraft(twice, "a", "see more").conversations).toBeUndefined();
    const emptied = setDraft(twice, "a", "");
    expect(emptied.chatDrafts).toEqual({});
    expect(emptied.conversations?.[0].draftNotes).toBeUndefined();
  });
});

describe("what a request carries", () => {
  const notes: Record<string, { title: string; html: string; includeInAiContext: boolean }> = {
    plan: { title: "Plan", html: "<p>Water on Mondays.</p>", includeInAiContext: true },
    diary: { title: "Diary", html: "<p>secret</p>", includeInAiContext: false },
    edits: { title: "Style", html: "<p>Short lines.</p>", includeInAiContext: true },
    rules: { title: "Rules", html: "<p>Answer briefly.</p>", includeInAiContext: true },
  };
  const configs: Record<string, NoteAiConfig> = {
    edits: { role: "rules", scope: "edit", aiInstructions: "", selfInstructions: "" },
    rules: { role: "rules", scope: "chat", aiInstructions: "Always follow", selfInstructions: "only for me" },
  };
  const toText = (html: string) => html.replace(/<[^>]+>/g, "");

  it("leaves out excluded, edit-only and missing notes, and says why", () => {
    const got = contextNotes(
      ["plan", "diary", "edits", "gone", "rules"].map((noteId) => ({
        noteId,
        role: noteId === "rules" ? ("rules" as const) : ("context" as const),
      })),
      (id) => notes[id] ?? null,
      configs,
      toText,
    );
    expect(got.map((n) => [n.noteId, n.leftOut])).toEqual([
      ["plan", null],
      ["diary", "excluded"],
      ["edits", "editsOnly"],
      ["gone", "missing"],
      ["rules", null],
    ]);
    expect(got.find((n) => n.noteId === "diary")?.text).toBe("");
    const rules = got.find((n) => n.noteId === "rules")!;
    expect(rules.text).toBe("Answer briefly.\n\n(How to use this note: Always follow)");
    expect(rules.text).not.toContain("only for me");

    const messages = requestMessages(
      conv("a", {
        messages: [
          { id: "1", role: "user", content: "Q1", timestamp: 1 },
          { id: "2", role: "assistant", content: "", timestamp: 2, status: "failed", failure: { key: "x" } },
          { id: "3", role: "user", content: "Q2", timestamp: 3 },
        ],
      }),
      got,
      "russell",
    );
    const text = JSON.stringify(messages);
    expect(text).not.toContain("secret");
    expect(text).not.toContain("Short lines");
    expect(messages.map((m) => m.role)).toEqual(["system", "system", "system", "user", "user"]);
    expect(messages[1].content).toBe("Reference, the note “Plan”:\n\nWater on Mondays.");
    expect(messages[2].content.startsWith("Instructions to follow, from the note “Rules”:")).toBe(true);
  });

  it("cuts a very long note", () => {
    const [note] = contextNotes(
      [{ noteId: "big", role: "context" }],
      () => ({ title: "Big", html: "y".repeat(70_000), includeInAiContext: true }),
      {},
      toText,
    );
    expect(note.text.length).toBe(60_001);
    expect(note.text.endsWith("…")).toBe(true);
  });

  it.each([
    ["russell", "plainly and precisely"],
    ["warm", "warm and encouraging"],
    ["brief", "brief and direct"],
    // A voice only a newer version knows: the default one.
    ["socratic", "plainly and precisely"],
  ])("answers in the %s voice", (personality, words) => {
    const question = { id: "1", role: "user" as const, content: "Q", timestamp: 1 };
    const [system, ...rest] = requestMessages(conv("a", { messages: [question] }), [], personality);
    expect(system.role).toBe("system");
    expect(system.content).toContain(words);
    expect(rest).toEqual([{ role: "user", content: "Q" }]);
  });
});
