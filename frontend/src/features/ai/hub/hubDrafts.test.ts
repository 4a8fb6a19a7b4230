import { describe, expect, it } from "vitest";
import { LOCAL_KEYS } from "../../../store/localKeys";
import { readGoalPlanDraft, readResearchDraft, readSetupDraft, newGoalPlanDraft, newResearchDraft } from "./hubDrafts";
import { jsonOfAnswer, sourcesOf } from "./hubFlows";

const setup = (over: Record<string, unknown>) => ({
  version: 4,
  step: 2,
  reachedStep: 3,
  mode: "new",
  profileName: "Work",
  answers: { "about.work": "I teach" },
  open: true,
  savedAt: 5,
  ...over,
});

describe("the set-up draft", () => {
  it.each([
    ["a version 4 draft", {}, { step: 2, reachedStep: 3, profileName: "Work", open: true }],
    [
      "a version 3 draft, read as version 4",
      { version: 3 },
      { version: 4, step: 2, answers: { "about.work": "I teach" } },
    ],
    ["a step past the last, kept to the last", { step: 99, reachedStep: 1 }, { step: 4, reachedStep: 4 }],
    ["editing without a profile, a new profile", { mode: "edit" }, { mode: "new" }],
    ["editing a profile", { mode: "edit", profileId: "nb1" }, { mode: "edit", profileId: "nb1" }],
    ["a blank name, the default one", { profileName: "  " }, { profileName: "My Tovrin" }],
    [
      "answers under keys of another form left out",
      { answers: { ok_1: "a", "bad key": "b", "": "c", x: 3 } },
      { answers: { ok_1: "a" } },
    ],
  ])("%s", (_name, over, expected) => {
    expect(readSetupDraft(setup(over))).toMatchObject(expected);
  });

  it.each([[{ version: 2 }], [{ version: 5 }], [{ version: "4" }]])("version %j starts at step 0", (over) => {
    expect(readSetupDraft(setup(over))).toBeNull();
  });
});

describe("the research draft", () => {
  it("keeps each field within its bounds", () => {
    const read = readResearchDraft({
      ...newResearchDraft(1),
      phase: "writing",
      step: 9,
      reachedStep: 2,
      answers: { topic: "t".repeat(400), stage: "rich", people: Array(12).fill("p".repeat(90)), onlyIfFit: "no" },
      excluded: Array(12).fill("x"),
      swapsUsed: 7,
      researchId: "not-a-uuid",
      experts: [
        { name: "Ada", role: "specialist", focus: "f" },
        { name: "" },
        "x",
        { name: "B" },
        { name: "C" },
        { name: "D" },
      ],
      written: [{ index: 1, noteId: "n1", title: "w".repeat(300) }, { index: 0 }],
    })!;
    expect(read).toMatchObject({ phase: "writing", step: 5, reachedStep: 5, swapsUsed: 2, researchId: null });
    expect(read.answers.topic).toHaveLength(300);
    expect(read.answers.stage).toBe("idea");
    expect(read.answers.onlyIfFit).toBe(true);
    expect(read.answers.people).toHaveLength(10);
    expect(read.answers.people[0]).toHaveLength(80);
    expect(read.excluded).toHaveLength(10);
    expect(read.experts.map((e) => [e.name, e.role])).toEqual([
      ["Ada", "specialist"],
      ["B", "main"],
      ["C", "main"],
    ]);
    expect(read.written).toEqual([{ index: 1, noteId: "n1", title: "w".repeat(200) }]);
  });

  it.each([["thinking"], [undefined]])("a phase %j starts afresh", (phase) => {
    expect(readResearchDraft({ ...newResearchDraft(1), phase })).toBeNull();
  });

  it("keeps a research id that is a UUID", () => {
    const id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    expect(readResearchDraft({ ...newResearchDraft(1), researchId: id })?.researchId).toBe(id);
  });
});

describe("the goal-plan draft", () => {
  const plan = { title: "Run 10k", outcome: "o", doneLooksLike: "d", timeframe: "June", steps: ["a"], assumptions: [] };
  const draft = (over: Record<string, unknown>) => ({ ...newGoalPlanDraft("goal-1", 7), request: "run", ...over });

  it.each([
    ["a whole draft", {}, true],
    ["a draft with its plan", { plan }, true],
    ["an id with other characters", { id: "goal 1" }, false],
    ["a request past 6,000 characters", { request: "r".repeat(6_001) }, false],
    ["a timeframe past 200 characters", { timeframe: "t".repeat(201) }, false],
    ["a plan of 21 steps", { plan: { ...plan, steps: Array(21).fill("s") } }, false],
    ["a plan of 11 assumptions", { plan: { ...plan, assumptions: Array(11).fill("s") } }, false],
    ["a plan title past 120 characters", { plan: { ...plan, title: "t".repeat(121) } }, false],
    ["another version", { version: 2 }, false],
    ["no creation time", { createdAt: "today" }, false],
  ])("%s", (_name, over, kept) => {
    const read = readGoalPlanDraft(draft(over));
    expect(read !== null).toBe(kept);
    if (read) expect(read).toEqual(draft(over));
  });

  it("is not read at all when its text passes 200,000 characters", () => {
    const text = JSON.stringify(draft({ request: "" }));
    expect(LOCAL_KEYS.goalPlanDraft.read(text)).toEqual(JSON.parse(text));
    expect(
      LOCAL_KEYS.goalPlanDraft.read(text.replace('"request":""', `"request":"${"r".repeat(200_000)}"`)),
    ).toBeUndefined();
  });
});

describe("the AI's structured answers", () => {
  it.each([
    ['{"plan": 1}', { plan: 1 }],
    ['Here it is:\n```json\n{"question": "When?"}\n```', { question: "When?" }],
    ["No JSON here.", undefined],
    ['{"broken": ', undefined],
  ])("%j", (answer, expected) => {
    expect(jsonOfAnswer(answer)).toEqual(expected);
  });
});

describe("the sources of a research note", () => {
  it.each([
    [
      "Markdown links",
      "See [Solar cooking](https://example.org/solar) and [Ovens](http://a.example/o).",
      [
        ["Solar cooking", "https://example.org/solar"],
        ["Ovens", "http://a.example/o"],
      ],
    ],
    [
      "bare addresses without their closing stop",
      "From https://example.org/x. And https://example.org/x again.",
      [["", "https://example.org/x"]],
    ],
    ["other schemes left out", "[Run](javascript:alert(1)) [File](file:///etc/passwd) ftp://x.example", []],
    ["addresses past 2,000 characters left out", `https://example.org/${"a".repeat(2_000)}`, []],
  ])("%s", (_name, markdown, expected) => {
    expect(sourcesOf(markdown).map((s) => [s.title, s.url])).toEqual(expected);
  });

  it("keeps at most twenty", () => {
    const text = Array.from({ length: 25 }, (_, i) => `https://example.org/${i}`).join(" ");
    expect(sourcesOf(text)).toHaveLength(20);
  });
});
