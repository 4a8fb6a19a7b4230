import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { rangeAt, replaceRange, watchFieldSpelling } from "./fieldSpelling";
import { createSpellingService, type TextRange } from "./spellChecker";
import { createCommands } from "../../host/commands";

function fakeCore({ failChecks = false, failing = [] as string[] } = {}) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    if (command === "spellcheck_ensure") {
      if (failing.includes(args!.lang as string)) throw "missing";
      return null;
    }
    if (failChecks) throw "checker gone";
    return (args!.lines as string[]).map((line) =>
      [...line.matchAll(/\bteh\b/g)].map((m) => ({ start: m.index!, end: m.index! + 3 })),
    );
  });
  const checks = () => invoke.mock.calls.filter(([c]) => c === "spellcheck_check").map(([, a]) => a);
  return { invoke, checks };
}

function field(core: ReturnType<typeof fakeCore>, enabled = true) {
  const shown: [TextRange[], string][] = [];
  const service = createSpellingService({
    commands: createCommands(core.invoke as never),
    enabled: () => enabled,
    languages: () => ["en-US", "fr"],
  });
  return { shown, spelling: watchFieldSpelling(service, (r, text) => shown.push([r, text])) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("spelling in single-line fields", () => {
  it("checks the whole text as one line 300 ms after the last change, in the chosen languages", async () => {
    const core = fakeCore();
    const { shown, spelling } = field(core);
    spelling.changed("te");
    await vi.advanceTimersByTimeAsync(200);
    spelling.changed("teh plan");
    await vi.advanceTimersByTimeAsync(299);
    expect(core.checks()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.checks()).toEqual([{ langs: ["en-US", "fr"], lines: ["teh plan"] }]);
    expect(shown.at(-1)).toEqual([[{ start: 0, end: 3 }], "teh plan"]);
  });

  it.each([
    ["an empty text", "  ", {}, true],
    ["spelling turned off", "teh", {}, false],
  ])("clears the marks at once without a check for %s", async (_, text, options, enabled) => {
    const core = fakeCore(options);
    const { shown, spelling } = field(core, enabled);
    spelling.changed(text);
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown.map(([r]) => r)).toEqual([[]]);
    expect(core.checks()).toEqual([]);
  });

  it.each([
    ["the check fails", { failChecks: true }, 1],
    ["no language loads", { failing: ["en-US", "fr"] }, 0],
  ])("shows no marks when %s", async (_, options, checks) => {
    const core = fakeCore(options);
    const { shown, spelling } = field(core);
    spelling.changed("teh");
    await vi.advanceTimersByTimeAsync(300);
    expect(shown.map(([r]) => r)).toEqual([[]]);
    expect(core.checks()).toHaveLength(checks);
  });

  it("drops an answer for a text that has changed since", async () => {
    let release: (v: TextRange[][]) => void = () => {};
    const core = fakeCore();
    core.invoke.mockImplementation(async (command: string) =>
      command === "spellcheck_check"
        ? new Promise((r) => {
            release = r as never;
          })
        : null,
    );
    const { shown, spelling } = field(core);
    spelling.changed("teh");
    await vi.advanceTimersByTimeAsync(300);
    spelling.changed("");
    release([[{ start: 0, end: 3 }]]);
    await vi.advanceTimersByTimeAsync(0);
    expect(shown.map(([r]) => r)).toEqual([[]]);
  });

  it("finds the misspelt word under an offset and replaces it", () => {
    const ranges = [
      { start: 4, end: 7 },
      { start: 10, end: 15 },
    ];
    expect(rangeAt(ranges, 5)).toEqual({ start: 4, end: 7 });
    expect(rangeAt(ranges, 15)).toEqual({ start: 10, end: 15 });
    expect(rangeAt(ranges, 8)).toBeNull();
    expect(replaceRange("buy teh milk", { start: 4, end: 7 }, "the")).toEqual({ text: "buy the milk", caret: 7 });
  });
});
