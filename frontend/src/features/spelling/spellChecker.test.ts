import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { attachSpelling, createSpellingService, withCustomWord, withoutOwnWords, type TextRange } from "./spellChecker";
import { createCommands } from "../../host/commands";

// A core that knows "teh" and "wrold" as misspelled, and fails to load the languages it is told to.
function fakeCore(failing: string[] = []) {
  const custom = new Set<string>();
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    if (command === "spellcheck_ensure") {
      if (failing.includes(args!.lang as string)) throw "dictionary files missing";
      return "loaded";
    }
    if (command === "spellcheck_set_custom_words") {
      (args!.words as string[]).forEach((w) => custom.add(w));
      return null;
    }
    if (command === "spellcheck_suggest") return args!.word === "teh" ? ["the", "ten"] : [];
    return (args!.lines as string[]).map((line) =>
      [...line.matchAll(/\b(teh|wrold)\b/g)]
        .filter((m) => !custom.has(m[0]))
        .map((m) => ({ start: m.index!, end: m.index! + m[0].length })),
    );
  });
  const calls = (command: string) => invoke.mock.calls.filter(([c]) => c === command).map(([, a]) => a);
  return { invoke, calls };
}

function fakeEditor(lines: string[]) {
  const marks: TextRange[][][] = [];
  return {
    lines,
    marks,
    blockTexts: () => [...lines],
    drawnTexts: () => null,
    setMisspellings: (r: TextRange[][]) => {
      marks.push(r);
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("spell checking", () => {
  it("says once for each language without a dictionary that its spelling is off", async () => {
    const core = fakeCore(["de", "fr"]);
    const told: string[] = [];
    const service = createSpellingService({
      commands: createCommands(core.invoke as never),
      languages: () => ["en-US", "de", "fr"],
      missing: (lang) => told.push(lang),
    });
    const spelling = attachSpelling(fakeEditor(["teh"]), service);
    for (let i = 0; i < 3; i++) {
      spelling.changed(true);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(await service.ensure("de")).toBe(false);
    expect(await service.ensure("en-US")).toBe(true);
    expect(told.sort()).toEqual(["de", "fr"]);
  });

  it("sends only the changed line, 300 ms after the last change", async () => {
    const core = fakeCore();
    const editor = fakeEditor(["teh cat", "fine", "hello wrold"]);
    const spelling = attachSpelling(editor, createSpellingService({ commands: createCommands(core.invoke as never) }));
    spelling.changed(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.marks.at(-1)).toEqual([[{ start: 0, end: 3 }], [], [{ start: 6, end: 11 }]]);
    editor.lines[1] = "fine teh";
    spelling.changed();
    await vi.advanceTimersByTimeAsync(200);
    spelling.changed();
    await vi.advanceTimersByTimeAsync(299);
    expect(core.calls("spellcheck_check")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.calls("spellcheck_check")).toEqual([
      { langs: ["en-US", "ar"], lines: ["teh cat", "fine", "hello wrold"] },
      { langs: ["en-US", "ar"], lines: ["fine teh"] },
    ]);
    expect(editor.marks.at(-1)![1]).toEqual([{ start: 5, end: 8 }]);
  });

  it("checks only the drawn blocks of a note drawn in part, by their places in the note", async () => {
    const core = fakeCore();
    const drawn = new Map([
      [40_000, "teh start"],
      [40_001, "fine"],
    ]);
    const marks: TextRange[][][] = [];
    const editor = {
      blockTexts: () => {
        throw new Error("the whole note was read");
      },
      drawnTexts: () => new Map(drawn),
      setMisspellings: (r: TextRange[][]) => void marks.push(r),
    };
    const spelling = attachSpelling(editor, createSpellingService({ commands: createCommands(core.invoke as never) }));
    spelling.changed(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(marks.at(-1)![40_000]).toEqual([{ start: 0, end: 3 }]);
    expect(marks.at(-1)![40_001]).toEqual([]);
    // Scrolled on: the block drawn next is checked, those checked already are not sent again.
    drawn.set(40_002, "hello wrold");
    spelling.changed(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(core.calls("spellcheck_check").map((c) => (c as { lines: string[] }).lines)).toEqual([
      ["teh start", "fine"],
      ["hello wrold"],
    ]);
    expect(marks.at(-1)![40_002]).toEqual([{ start: 6, end: 11 }]);
    expect(marks.at(-1)![40_000]).toEqual([{ start: 0, end: 3 }]);
  });

  it.each([
    [["ar"], 1, [[{ start: 0, end: 3 }]]],
    [["en-US", "ar"], 0, []],
  ])("with %j failing to load, each is asked for once and checks use what loaded", async (failing, checks, marks) => {
    const core = fakeCore(failing);
    const editor = fakeEditor(["teh"]);
    const spelling = attachSpelling(editor, createSpellingService({ commands: createCommands(core.invoke as never) }));
    for (const text of ["teh", "teh"]) {
      editor.lines[0] = text;
      spelling.changed(true);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(core.calls("spellcheck_ensure")).toEqual([{ lang: "en-US" }, { lang: "ar" }]);
    expect(core.calls("spellcheck_check")).toHaveLength(checks);
    expect(editor.marks.at(-1)).toEqual(marks);
  });

  it("checks every line again after a word is added to the dictionary", async () => {
    const core = fakeCore();
    const service = createSpellingService({ commands: createCommands(core.invoke as never) });
    const editor = fakeEditor(["teh cat"]);
    attachSpelling(editor, service).changed(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(await service.suggest("teh")).toEqual(["the", "ten"]);
    await service.setCustomWords(withCustomWord(["zebra", "apple"], "teh"));
    await vi.advanceTimersByTimeAsync(300);
    expect(core.calls("spellcheck_set_custom_words")).toEqual([{ words: ["apple", "teh", "zebra"] }]);
    expect(core.calls("spellcheck_check")).toHaveLength(2);
    expect(editor.marks.at(-1)).toEqual([[]]);
  });

  it("keeps the marks when a check fails", async () => {
    const core = fakeCore();
    const editor = fakeEditor(["teh"]);
    const spelling = attachSpelling(editor, createSpellingService({ commands: createCommands(core.invoke as never) }));
    spelling.changed(true);
    await vi.advanceTimersByTimeAsync(0);
    core.invoke.mockImplementation(async (command: string) => {
      if (command === "spellcheck_check") throw "busy";
      return "loaded";
    });
    editor.lines[0] = "teh more";
    spelling.changed(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.marks).toHaveLength(1);
  });

  it("never marks the application's own name or its key names", () => {
    const lines = ["Press Ctrl+N in Tovrin", "Tovrinn and Ctrlx"];
    const every = lines.map((line) =>
      [...line.matchAll(/[A-Za-z]+/g)].map((m) => ({ start: m.index!, end: m.index! + m[0].length })),
    );
    expect(withoutOwnWords(lines, every).map((ranges, i) => ranges.map((r) => lines[i].slice(r.start, r.end)))).toEqual(
      [
        ["Press", "N", "in"],
        ["Tovrinn", "and", "Ctrlx"],
      ],
    );
    expect(withoutOwnWords(lines, null)).toEqual([[], []]);
  });
});

describe("custom words", () => {
  it.each([
    ["a new word is added in order", ["zebra", "apple"], "mango", ["apple", "mango", "zebra"]],
    ["spaces around a word are trimmed", ["apple"], "  Tovrin\t", ["Tovrin", "apple"]],
    ["a word differing only in case is the same word", ["Tovrin"], "tovrin", ["Tovrin"]],
    ["Arabic with diacritics or the tatweel is the same word", ["كتب"], "كَتَـبَ", ["كتب"]],
    ["a blank word adds nothing", ["apple"], "   ", ["apple"]],
  ])("%s", (_name, words, word, kept) => {
    expect(withCustomWord(words, word)).toEqual(kept);
  });
});
