import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import {
  storedConversations,
  storedEdit,
  type AiConversation,
  type EditHunk,
  type ProposedEdit,
} from "./conversations";
import {
  createAiEditTexts,
  editTextRecord,
  restoreEditTexts,
  startAiEditTexts,
  type EditTextRecord,
} from "./aiEditTexts";
import { DATABASES, memoryDatabase, type Database } from "./indexedDb";

const hunk = (id: string, status: EditHunk["status"], over: Partial<EditHunk> = {}): EditHunk => ({
  id,
  originalText: `old ${id}`,
  proposedText: `new ${id}`,
  status,
  ...over,
});
const edit = (...hunks: EditHunk[]): ProposedEdit => ({
  noteId: "n1",
  baseDocText: "old a\nold b",
  baseDocHtml: "<p>old a</p><p>old b</p>",
  hunks,
});
const conversation = (messages: AiConversation["messages"]): AiConversation => ({
  id: "c1",
  title: "New Chat",
  messages,
  contextItems: [],
  createdAt: 1,
  updatedAt: 1,
  archived: false,
});
const answer = (id: string, proposedEdit?: ProposedEdit) => ({
  id,
  role: "assistant" as const,
  content: "",
  timestamp: 1,
  ...(proposedEdit ? { proposedEdit } : {}),
});
const record = (messageId: string, ids: string[]): EditTextRecord => ({
  messageId,
  baseDocText: "old a\nold b",
  baseDocHtml: "<p>old a</p><p>old b</p>",
  hunks: Object.fromEntries(ids.map((id) => [id, { originalText: `old ${id}`, proposedText: `new ${id}` }])),
  savedAt: 5,
});

describe("the stored form of a proposed edit", () => {
  it("keeps hunks and decisions, empties every text and marks the details lost", () => {
    const [stored] = storedConversations([
      conversation([answer("m1", edit(hunk("a", "pending"), hunk("b", "rejected")))]),
    ]) as AiConversation[];
    expect(stored.messages[0].proposedEdit).toEqual({
      noteId: "n1",
      baseDocText: "",
      hunks: [
        { id: "a", originalText: "", proposedText: "", status: "pending", detailsLost: true },
        { id: "b", originalText: "", proposedText: "", status: "rejected", detailsLost: true },
      ],
    });
  });
});

describe("putting edit texts back at start", () => {
  const lost = (id: string, status: EditHunk["status"]) => ({ ...storedEdit(edit(hunk(id, status))).hunks[0] });
  it.each([
    [
      "a record puts texts back, marked restored",
      lost("a", "pending"),
      [record("m1", ["a"])],
      hunk("a", "pending", { restored: true }),
    ],
    [
      "a decided hunk keeps its decision",
      lost("a", "rejected"),
      [record("m1", ["a"])],
      hunk("a", "rejected", { restored: true }),
    ],
    [
      "pending without a record counts as accepted",
      lost("a", "pending"),
      [],
      { ...lost("a", "pending"), status: "accepted" },
    ],
    [
      "pending missing from its record counts as accepted",
      lost("a", "pending"),
      [record("m1", ["b"])],
      { ...lost("a", "pending"), status: "accepted" },
    ],
    ["rejected without a record stays rejected", lost("a", "rejected"), [], lost("a", "rejected")],
  ])("%s", (_name, storedHunk, records, expected) => {
    const conversations = [conversation([answer("m1", { ...storedEdit(edit()), hunks: [storedHunk] })])];
    const [c] = restoreEditTexts(conversations, records);
    expect(c.messages[0].proposedEdit!.hunks).toEqual([expected]);
    expect(c.messages[0].proposedEdit!.baseDocText).toBe(records.length ? "old a\nold b" : "");
  });

  it("leaves conversations without lost texts as the same object", () => {
    const conversations = [conversation([answer("m1", edit(hunk("a", "pending"))), answer("m2")])];
    expect(restoreEditTexts(conversations, [record("m1", ["a"])])).toBe(conversations);
  });
});

describe("the record written for a message", () => {
  it.each([
    ["no edit", undefined, null],
    ["an edit without hunks", edit(), null],
    [
      "a hunk still lacking its texts",
      edit(hunk("a", "pending"), { ...hunk("b", "pending"), detailsLost: true }),
      null,
    ],
  ])("nothing for %s", (_name, e, expected) => {
    expect(editTextRecord("m1", e, 5)).toBe(expected);
  });

  it("keeps the base texts and every hunk's texts by hunk id", () => {
    expect(editTextRecord("m1", edit(hunk("a", "accepted"), hunk("b", "pending")), 5)).toEqual(
      record("m1", ["a", "b"]),
    );
  });
});

describe("keeping the database in step", () => {
  let db: Database;
  beforeEach(() => {
    db = memoryDatabase(DATABASES.aiEditTexts);
  });
  afterEach(() => vi.restoreAllMocks());

  const storeOf = (conversations: AiConversation[]) =>
    createStore<{ conversations: AiConversation[]; update(p: { conversations: AiConversation[] }): void }>()((set) => ({
      conversations,
      update: (p) => set(p),
    }));
  const all = () => db.run(["edits"], "readonly", (s) => s.edits.getAll()) as Promise<EditTextRecord[]>;

  it("a restart puts texts back, prunes vanished messages and writes new edits", async () => {
    const texts = createAiEditTexts(db);
    await texts.put(record("m1", ["a"]));
    await texts.put(record("gone", ["x"]));
    const stored = storedConversations([conversation([answer("m1", edit(hunk("a", "pending")))])]) as AiConversation[];
    const store = storeOf(stored);
    const run = startAiEditTexts(store, texts, () => 9);
    await run.ready;
    const restoredHunk = store.getState().conversations[0].messages[0].proposedEdit!.hunks[0];
    expect(restoredHunk).toEqual(hunk("a", "pending", { restored: true }));
    expect((await all()).map((r) => r.messageId)).toEqual(["m1"]);

    store.getState().update({
      conversations: [
        conversation([...store.getState().conversations[0].messages, answer("m2", edit(hunk("c", "pending")))]),
      ],
    });
    await texts.getMany([]); // the queue has run the write by now
    expect((await all()).map((r) => r.messageId).sort()).toEqual(["m1", "m2"]);
    run.stop();
  });

  it("a failed write is tried again at the next change", async () => {
    const failing = createAiEditTexts(db);
    const put = vi.spyOn(failing, "put").mockResolvedValueOnce(false);
    const store = storeOf([]);
    const run = startAiEditTexts(store, failing);
    await run.ready;
    const one = [conversation([answer("m1", edit(hunk("a", "pending")))])];
    store.getState().update({ conversations: one });
    await Promise.resolve();
    store.getState().update({ conversations: [...one] });
    await failing.getMany([]);
    expect(put).toHaveBeenCalledTimes(2);
    expect((await all()).map((r) => r.messageId)).toEqual(["m1"]);
    run.stop();
  });
});
