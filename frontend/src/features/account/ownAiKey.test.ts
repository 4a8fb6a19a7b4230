import { describe, expect, it } from "vitest";
import { reconcileOwnAiKey, saveOwnAiKey, settleConnectionMode, type OwnKeyState } from "./ownAiKey";
import { createCommands } from "../../host/commands";

function harness(state: OwnKeyState, answers: Record<string, unknown>) {
  const calls: Array<[string, unknown]> = [];
  const deps = {
    commands: createCommands((async (command: string, args?: unknown) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (answer instanceof Error) throw answer.message;
      return answer ?? null;
    }) as never),
    get: () => state,
    set: (patch: Partial<OwnKeyState>) => {
      state = { ...state, ...patch };
    },
  };
  return { deps, calls, state: () => state };
}

describe("own AI key at start", () => {
  it.each([
    [
      "a stored key is taken as it is",
      { ownAiKey: null, aiConnectionMode: "openai" },
      { own_ai_key_get: "sk-stored" },
      { ownAiKey: "sk-stored", aiConnectionMode: "openai" },
      [],
    ],
    [
      "a failed read counts as none",
      { ownAiKey: null, aiConnectionMode: "openai" },
      { own_ai_key_get: new Error("locked") },
      { ownAiKey: null, aiConnectionMode: "pemro" },
      [],
    ],
    [
      "no key anywhere moves the own-key mode to the maker's service",
      { ownAiKey: null, aiConnectionMode: "openai" },
      {},
      { ownAiKey: null, aiConnectionMode: "pemro" },
      [],
    ],
    [
      "a local connection is left alone",
      { ownAiKey: null, aiConnectionMode: "local" },
      {},
      { ownAiKey: null, aiConnectionMode: "local" },
      [],
    ],
    [
      "an older version's key moves to the store",
      { ownAiKey: "sk-old", aiConnectionMode: "openai" },
      {},
      { ownAiKey: "sk-old", aiConnectionMode: "openai" },
      [["own_ai_key_set", { key: "sk-old" }]],
    ],
    [
      "an older version's key the store refuses is dropped",
      { ownAiKey: "sk-old", aiConnectionMode: "openai" },
      { own_ai_key_set: new Error("Could not save your key securely.") },
      { ownAiKey: null, aiConnectionMode: "openai" },
      [["own_ai_key_set", { key: "sk-old" }]],
    ],
  ] as const)("%s", async (_name, start, answers, end, sets) => {
    const h = harness({ ...start }, answers);
    await reconcileOwnAiKey(h.deps);
    expect(h.state()).toEqual(end);
    expect(h.calls.filter(([c]) => c === "own_ai_key_set")).toEqual(sets);
  });
});

describe("own AI key from settings", () => {
  it.each([
    ["  sk-new  ", "sk-new", "ownKeySavedNotice"],
    ["   ", null, "ownKeyRemovedNotice"],
    ["", null, "ownKeyRemovedNotice"],
  ])("sends %j as %j", async (typed, sent, title) => {
    const h = harness({ ownAiKey: "sk-before", aiConnectionMode: "openai" }, {});
    const notice = await saveOwnAiKey(typed, h.deps);
    expect(h.calls).toEqual([["own_ai_key_set", { key: sent }]]);
    expect(h.state().ownAiKey).toBe(sent);
    expect(notice.title).toBe(title);
  });

  it("keeps a key the store refused for this run and says so", async () => {
    const h = harness(
      { ownAiKey: null, aiConnectionMode: "openai" },
      { own_ai_key_set: new Error("Could not save your key securely.") },
    );
    const notice = await saveOwnAiKey("sk-new", h.deps);
    expect(notice).toMatchObject({ kind: "error", title: "ownKeyFailed", detail: "Could not save your key securely." });
    expect(h.state().ownAiKey).toBe("sk-new");
  });
});

describe("own-key connection after the start-up restore", () => {
  it.each([
    ["no key: the restored own-key mode falls back", null, "openai", "pemro"],
    ["a key: the own-key mode stays", "sk-kept", "openai", "openai"],
    ["no key: a local connection stays", null, "local", "local"],
  ] as const)("%s", async (_name, ownAiKey, restoredMode, mode) => {
    const h = harness({ ownAiKey: null, aiConnectionMode: "pemro" }, { own_ai_key_get: ownAiKey });
    await reconcileOwnAiKey(h.deps);
    // The restore from settings.json lands after the check at start.
    h.deps.set({ aiConnectionMode: restoredMode });
    settleConnectionMode(h.deps);
    expect(h.state().aiConnectionMode).toBe(mode);
  });
});
