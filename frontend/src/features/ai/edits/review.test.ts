import { describe, expect, it } from "vitest";
import type { AiConversation, EditHunk } from "../../../store/conversations";
import { storedConversations } from "../../../store/conversations";
import { editConversations } from "../../../../test/editConversations";
import {
  decide,
  followTakenSteps,
  linesStamp,
  markersOf,
  nextTakenStep,
  openChanges,
  placeChanges,
  staleChanges,
  stepChange,
  takenStepsOf,
} from "./review";

const hunk = (
  id: string,
  originalText: string,
  status: EditHunk["status"] = "pending",
  over: Partial<EditHunk> = {},
) => ({
  id,
  originalText,
  proposedText: `${originalText}!`,
  status,
  ...over,
});
const conversations = editConversations;
const LINES = ["a", "b", "c", "d"];
const statuses = (all: AiConversation[]) => all[0].messages.map((m) => m.proposedEdit!.hunks.map((h) => h.status));

describe("the open changes of a note", () => {
  const all = conversations(
    ["m1", "n1", [hunk("x", "c"), hunk("y", "a", "accepted"), hunk("z", "b", "pending", { detailsLost: true })]],
    ["m2", "n1", [hunk("w", "a"), hunk("v", "d", "rejected")]],
    ["m3", "n2", [hunk("u", "a")]],
  );

  it("lists pending changes with texts, and whether their answer already changed the note", () => {
    expect(openChanges(all, "n1").map((c) => [c.key, c.firstOfTask])).toEqual([
      ["m1:x", false],
      ["m2:w", true],
    ]);
  });

  it.each([
    ["in the note's order", LINES, ["m2:w@0", "m1:x@2"]],
    ["without a change whose lines are gone", ["a", "b", "C", "d"], ["m2:w@0"]],
  ])("places them %s", (_name, lines, expected) => {
    expect(placeChanges(lines, openChanges(all, "n1")).map((p) => `${p.key}@${p.from}`)).toEqual(expected);
  });

  it("writes decisions only into the changes named", () => {
    const decided = decide(all, new Set(["m1:x", "m2:w"]), "rejected");
    expect(decided[0].messages.map((m) => m.proposedEdit!.hunks.map((h) => h.status))).toEqual([
      ["rejected", "accepted", "pending"],
      ["rejected", "rejected"],
      ["pending"],
    ]);
    expect(decide(all, new Set(["nothing:here"]), "accepted")).toBe(all);
  });
});

describe("the markers drawn over the note", () => {
  it("warn of the links a change would drop", () => {
    const all = conversations(["m1", "n1", [hunk("x", "b", "pending", { droppedLinks: 2 }), hunk("y", "c")]]);
    const markers = markersOf(placeChanges(LINES, openChanges(all, "n1")), "full", null, (n) => `drops ${n}`);
    expect(markers.map((m) => [m.from, m.warning])).toEqual([
      [1, "drops 2"],
      [2, undefined],
    ]);
  });
});

describe("moving between changes", () => {
  const placed = placeChanges(LINES, openChanges(conversations(["m", "n", [hunk("1", "a"), hunk("2", "c")]]), "n"));
  it.each([
    [null, 1, "m:1"],
    [null, -1, "m:2"],
    ["m:1", 1, "m:2"],
    ["m:2", 1, "m:1"],
    ["m:1", -1, "m:2"],
    ["gone", 1, "m:1"],
  ] as const)("from %s by %s", (current, step, expected) => {
    expect(stepChange(placed, current, step)).toBe(expected);
  });
  it("has nowhere to go without changes", () => expect(stepChange([], null, 1)).toBeNull());
});

describe("decisions that follow undo and redo", () => {
  // Two answers; m1's x and m2's w were accepted in one step that turned "a\nb\nc" into "A\nb\nC".
  const step = { keys: ["m1:x", "m2:w"], before: "a\nb\nc", after: "A\nb\nC" };
  const taken = conversations(
    ["m1", "n", [hunk("x", "a", "accepted"), hunk("y", "b", "rejected")]],
    ["m2", "n", [hunk("w", "c", "accepted")]],
  );

  it.each([
    ["undo opens the step's changes again", taken, "a\nb\nc", [["pending", "rejected"], ["pending"]]],
    [
      "redo accepts them again",
      decide(taken, new Set(["m1:x", "m2:w"]), "pending"),
      "A\nb\nC",
      [["accepted", "rejected"], ["accepted"]],
    ],
    [
      "redo accepts a change rejected while it was out",
      decide(taken, new Set(["m1:x", "m2:w"]), "rejected"),
      "A\nb\nC",
      [["accepted", "rejected"], ["accepted"]],
    ],
    ["other lines leave the decisions", taken, "a\nb\nc typed", [["accepted", "rejected"], ["accepted"]]],
  ])("%s", (_name, before, text, expected) => {
    expect(statuses(followTakenSteps(before, [step], text))).toEqual(expected);
  });

  it("answers the same conversations when nothing moves", () => {
    expect(followTakenSteps(taken, [step], "A\nb\nC")).toBe(taken);
    expect(followTakenSteps(taken, [{ ...step, after: step.before }], "a\nb\nc")).toBe(taken);
  });

  // Keys pressed faster than the note's text is read (a held Ctrl+Z) pass over the lines between.
  it.each([
    ["two undos at once open both steps", "a\nb\nc", ["accepted", "accepted"], ["pending", "pending"]],
    ["two redos at once accept both steps", "A\nB\nC", ["pending", "pending"], ["accepted", "accepted"]],
    ["two undos then a redo accept the older step only", "A\nb\nC", ["pending", "pending"], ["accepted", "pending"]],
  ] as const)("%s", (_name, text, was, expected) => {
    const second = { keys: ["m1:y"], before: "A\nb\nC", after: "A\nB\nC" };
    const start = decide(decide(taken, new Set(step.keys), was[0]), new Set(second.keys), was[1]);
    const after = followTakenSteps(start, [step, second], text);
    expect(statuses(after)).toEqual([[expected[0], expected[1]], [expected[0]]]);
  });

  it("walks back through two steps, the older one last", () => {
    const second = { keys: ["m1:y"], before: "A\nb\nC", after: "A\nB\nC" };
    const both = decide(taken, new Set(["m1:y"]), "accepted");
    const once = followTakenSteps(both, [step, second], "A\nb\nC");
    expect(statuses(once)).toEqual([["accepted", "pending"], ["accepted"]]);
    expect(statuses(followTakenSteps(once, [step, second], "a\nb\nc"))).toEqual([["pending", "pending"], ["pending"]]);
  });
});

describe("the undo steps the changes keep", () => {
  const stamps = { a: linesStamp(["a", "b", "c"]), b: linesStamp(["A", "b", "c"]), c: linesStamp(["A", "b", "C"]) };
  // Taken in two steps, the later one in the conversation's first answer; another note's step beside.
  const taken = decide(
    decide(
      decide(
        conversations(
          ["m1", "n", [hunk("x", "c"), hunk("y", "b")]],
          ["m2", "n", [hunk("w", "a")]],
          ["m3", "other", [hunk("v", "a")]],
        ),
        new Set(["m2:w"]),
        "accepted",
        { step: 1, before: stamps.a, after: stamps.b },
      ),
      new Set(["m1:x"]),
      "accepted",
      { step: 2, before: stamps.b, after: stamps.c },
    ),
    new Set(["m3:v"]),
    "accepted",
    { step: 7, before: "p", after: "q" },
  );

  it("are read back oldest first, per note, from the stored form after a restart", () => {
    const restarted = JSON.parse(JSON.stringify(storedConversations(taken))) as AiConversation[];
    expect(takenStepsOf(restarted, "n")).toEqual([
      { keys: ["m2:w"], before: stamps.a, after: stamps.b },
      { keys: ["m1:x"], before: stamps.b, after: stamps.c },
    ]);
    expect(nextTakenStep(restarted, "n")).toBe(3);
    // Undo after the restart opens the newer step's change again; a second undo, the older one's.
    const once = followTakenSteps(restarted, takenStepsOf(restarted, "n"), linesStamp(["A", "b", "c"]));
    expect(statuses(once)).toEqual([["pending", "pending"], ["accepted"], ["accepted"]]);
    const twice = followTakenSteps(once, takenStepsOf(once, "n"), linesStamp(["a", "b", "c"]));
    expect(statuses(twice)).toEqual([["pending", "pending"], ["pending"], ["accepted"]]);
  });
});

describe("stale changes", () => {
  // A change waiting behind another answer's change over the same lines is offered once that one is
  // decided: it is not stale.
  it.each([
    [
      "lines typed over",
      [["m", [hunk("1", "a"), hunk("2", "c"), hunk("3", "d")]]],
      ["a", "b", "c typed", "d"],
      ["m:2"],
    ],
    [
      "two answers over the same line",
      [
        ["m1", [hunk("1", "b")]],
        ["m2", [hunk("1", "b")]],
      ],
      ["a", "b"],
      [],
    ],
    [
      "two answers, the line typed over",
      [
        ["m1", [hunk("1", "b")]],
        ["m2", [hunk("1", "b")]],
      ],
      ["a", "B"],
      ["m1:1", "m2:1"],
    ],
  ] as [string, [string, EditHunk[]][], string[], string[]][])("%s", (_name, answers, lines, expected) => {
    const changes = openChanges(
      conversations(...answers.map(([id, hunks]) => [id, "n", hunks] as [string, string, EditHunk[]])),
      "n",
    );
    expect(staleChanges(lines, changes).map((c) => c.key)).toEqual(expected);
  });
});
