import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cutThinking, type AiConversation } from "./conversations";
import { createMainStore, MAIN_STORE_KEY } from "./mainStore";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";

let storage: MemoryStorage;
beforeEach(() => {
  vi.useFakeTimers();
  storage = installMemoryStorage();
});
afterEach(() => vi.useRealTimers());

const steps = (...texts: string[]) => texts.map((text) => ({ text }));
const stored = () => JSON.parse(storage.getItem(MAIN_STORE_KEY)!) as { state: Record<string, any>; version: number };
const entry = (state: Record<string, unknown>, version = 5) => JSON.stringify({ state, version });

describe("thinking kept in storage", () => {
  it.each([
    ["under the limit, whole", steps("ab", "cd"), 10, steps("ab", "cd")],
    ["exactly the limit, whole", steps("abcde", "fghij"), 10, steps("abcde", "fghij")],
    ["the crossing step is cut with …", steps("abcdef", "ghijkl"), 10, steps("abcdef", "ghi…")],
    ["later steps are dropped", steps("abcdefghijkl", "mn", "op"), 10, steps("abcdefghi…")],
    ["steps after a full limit are dropped", steps("abcdefghij", "k"), 10, steps("abcdefghij")],
    ["a character of two code units is never split", steps("😀😀😀😀😀😀"), 4, steps("😀😀😀…")],
  ])("%s", (_name, input, limit, expected) => {
    expect(cutThinking(input, limit)).toEqual(expected);
  });

  it("cuts at 8,000 characters by default", () => {
    const cut = cutThinking(steps("x".repeat(5000), "y".repeat(5000)));
    expect(cut.map((s) => s.text.length)).toEqual([5000, 3000]);
    expect(cut[1].text.endsWith("…")).toBe(true);
  });
});

describe("conversations in the browser storage entry", () => {
  const conversation = (over: Partial<AiConversation> = {}): AiConversation => ({
    id: "c1",
    title: "New Chat",
    messages: [
      { id: "m1", role: "user", content: "Hi", timestamp: 1, debugContext: { prompt: "everything sent" } },
      {
        id: "m2",
        role: "assistant",
        content: "Hello",
        timestamp: 2,
        thinking: steps("t".repeat(7000), "u".repeat(2000), "v"),
        debugContext: { raw: "…" },
      },
    ],
    contextItems: [{ noteId: "n1", role: "context" }],
    createdAt: 1,
    updatedAt: 2,
    archived: false,
    ...over,
  });

  it("stores messages without debugging context and with thinking cut, and keeps both in memory", () => {
    const { store, storage: writer } = createMainStore();
    store
      .getState()
      .update({ conversations: [conversation()], activeConversationId: "c1", openConversationIds: ["c1"] });
    writer.flush();
    const [c] = stored().state.conversations;
    expect(c.messages.map((m: any) => "debugContext" in m)).toEqual([false, false]);
    expect(c.messages[1].thinking.map((s: any) => s.text.length)).toEqual([7000, 1000]);
    expect(c).toMatchObject({ id: "c1", title: "New Chat", contextItems: [{ noteId: "n1", role: "context" }] });
    expect(stored().state.openConversationIds).toEqual(["c1"]);
    const live = store.getState().conversations[0];
    expect(live.messages[0].debugContext).toEqual({ prompt: "everything sent" });
    expect(live.messages[1].thinking).toHaveLength(3);
  });

  it("stores an oversized answer cut, so what comes after it is still kept", () => {
    const { store, storage: writer } = createMainStore();
    const big = conversation();
    big.messages[1] = { ...big.messages[1], content: "a".repeat(1_000_000) };
    big.messages.push({ id: "m3", role: "user", content: "and after it", timestamp: 3 });
    store.getState().update({ conversations: [big] });
    writer.flush();
    const [c] = stored().state.conversations;
    expect(c.messages[1].content).toHaveLength(200_000);
    expect(c.messages[1].content.endsWith("a…")).toBe(true);
    expect(c.messages[2].content).toBe("and after it");
    expect(store.getState().conversations[0].messages[1].content).toHaveLength(1_000_000);
  });

  it("survives a restart as it was stored", () => {
    const first = createMainStore();
    first.store.getState().update({
      conversations: [conversation()],
      activeConversationId: "c1",
      openConversationIds: ["c1"],
      chatDrafts: { c1: "half typed" },
    });
    first.storage.flush();
    const s = createMainStore().store.getState();
    expect(s.conversations[0].messages.map((m) => m.content)).toEqual(["Hi", "Hello"]);
    expect(s.activeConversationId).toBe("c1");
    expect(s.chatDrafts).toEqual({ c1: "half typed" });
  });
});

describe("conversations at load", () => {
  it.each([
    [
      "legacy messages become one conversation titled by the first question",
      {
        aiMessages: [
          { id: "a", role: "assistant", content: "Welcome", timestamp: 100 },
          {
            id: "b",
            role: "user",
            content: "  What is in my notes about the garden and the new shed we built?",
            timestamp: 200,
          },
        ],
      },
      (s: any) => {
        expect(s.conversations).toHaveLength(1);
        const c = s.conversations[0];
        expect(c.title).toBe("What is in my notes about the garden and the new");
        expect(c.createdAt).toBe(100);
        expect(c.contextItems).toEqual([]);
        expect(c.messages).toHaveLength(2);
        expect(s.activeConversationId).toBe(c.id);
        expect(s.openConversationIds).toEqual([c.id]);
        expect(s).not.toHaveProperty("aiMessages");
      },
    ],
    [
      "legacy messages without a question are the previous chat",
      { aiMessages: [{ id: "a", role: "assistant", content: "Hi", timestamp: 5 }] },
      (s: any) => expect(s.conversations[0].title).toBe("Previous Chat"),
    ],
    [
      "legacy messages are dropped when conversations exist",
      {
        aiMessages: [{ id: "a", role: "user", content: "old", timestamp: 5 }],
        conversations: [{ id: "c", title: "Now", messages: [], createdAt: 1, updatedAt: 1, archived: false }],
      },
      (s: any) => expect(s.conversations.map((c: any) => c.title)).toEqual(["Now"]),
    ],
    [
      "context items default from the latest conversation not archived",
      {
        conversations: [
          {
            id: "old",
            title: "a",
            messages: [],
            createdAt: 1,
            updatedAt: 1,
            archived: false,
            contextItems: [{ noteId: "x", role: "rules" }],
          },
          {
            id: "new",
            title: "b",
            messages: [],
            createdAt: 1,
            updatedAt: 9,
            archived: false,
            contextItems: [{ noteId: "y", role: "context" }],
          },
          {
            id: "arch",
            title: "c",
            messages: [],
            createdAt: 1,
            updatedAt: 20,
            archived: true,
            contextItems: [{ noteId: "z", role: "context" }],
          },
          { id: "bare", title: "d", messages: [], createdAt: 1, updatedAt: 2, archived: false },
        ],
      },
      (s: any) => {
        expect(s.defaultContextItems).toEqual([{ noteId: "y", role: "context" }]);
        expect(s.conversations[3].contextItems).toEqual([]);
      },
    ],
    [
      "open tabs of missing conversations go, and the active one follows",
      {
        conversations: [{ id: "c", title: "a", messages: [], createdAt: 1, updatedAt: 1, archived: false }],
        openConversationIds: ["gone", "c"],
        activeConversationId: "gone",
      },
      (s: any) => {
        expect(s.openConversationIds).toEqual(["c"]);
        expect(s.activeConversationId).toBe("c");
      },
    ],
    [
      "an answer the last run left streaming reads as stopped",
      {
        conversations: [
          {
            id: "c",
            title: "a",
            createdAt: 1,
            updatedAt: 1,
            archived: false,
            messages: [
              { id: "q", role: "user", content: "Tell me", timestamp: 1 },
              { id: "a", role: "assistant", content: "Half", timestamp: 2, status: "streaming" },
            ],
          },
        ],
      },
      (s: any) => expect(s.conversations[0].messages.map((m: any) => m.status)).toEqual([undefined, "stopped"]),
    ],
    [
      "legacy note roles become AI configurations",
      {
        noteRoles: [
          ["n1", "context"],
          ["n2", "rules"],
          ["n3", "other"],
        ],
        noteAiConfigs: { n2: { role: "context", scope: "chat", aiInstructions: "keep", selfInstructions: "" } },
      },
      (s: any) => {
        expect(s.noteAiConfigs).toEqual({
          n1: { role: "context", scope: "both", aiInstructions: "", selfInstructions: "" },
          n2: { role: "context", scope: "chat", aiInstructions: "keep", selfInstructions: "" },
          n3: { role: "rules", scope: "both", aiInstructions: "", selfInstructions: "" },
        });
        expect(s).not.toHaveProperty("noteRoles");
      },
    ],
  ])("%s", (_name, state, check) => {
    storage.setItem(MAIN_STORE_KEY, entry(state));
    check(createMainStore().store.getState());
  });
});
