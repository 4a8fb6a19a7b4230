import { describe, expect, it } from "vitest";
import { markApplied, parseReviewAnswer, reviewRequest, skipSuggestion } from "./noteReview";

const NOTE = ["Plan", "we meets at noon", "bring snacks", "we meets at noon"];
let n = 0;
const ids = () => `s${++n}`;
const items = (...list: unknown[]) => JSON.stringify({ items: list });

describe("reading a review", () => {
  it("keeps suggestions that name lines of the note, in the note's own text, one per line", () => {
    const found = parseReviewAnswer(
      "Here it is: " +
        items(
          { line: 4, quote: "we  meets at noon", proposed: "we meet at noon", reason: "grammar" },
          { quote: "we meets at noon", proposed: "we meet at 12" },
          { quote: "bring sweets", proposed: "x" },
          { quote: "bring snacks", proposed: " bring snacks " },
          { quote: 4, proposed: "x" },
        ),
      NOTE,
      [],
      ids,
    );
    expect(found!.map((i) => [i.quote, i.proposed, i.reason ?? null, i.status])).toEqual([
      ["we meets at noon", "we meet at noon", "grammar", "open"],
      ["we meets at noon", "we meet at 12", null, "open"],
    ]);
  });

  it.each([
    ["prose", "Looks fine to me."],
    ["no list", JSON.stringify({ suggestions: [] })],
  ])("answers nothing for %s", (_name, answer) => {
    expect(parseReviewAnswer(answer, NOTE, [], ids)).toBeNull();
  });

  it("leaves skipped texts alone, and says which they are in the request", () => {
    const answer = items({ quote: "bring snacks", proposed: "bring fruit" }, { quote: "Plan", proposed: "The plan" });
    expect(parseReviewAnswer(answer, NOTE, [" bring  snacks"], ids)!.map((i) => i.quote)).toEqual(["Plan"]);
    expect(reviewRequest(NOTE, ["bring snacks"])[1].content).toContain(
      "1: Plan\n2: we meets at noon\n3: bring snacks\n4: we meets at noon\n\nThe user chose to keep these texts as they are; suggest nothing about them:\n- bring snacks",
    );
  });
});

describe("acting on a suggestion", () => {
  const reviews = {
    n1: {
      items: [
        { id: "a", quote: "bring snacks", proposed: "bring fruit", status: "open" },
        { id: "b", quote: "Plan", proposed: "The plan", status: "open" },
      ],
      createdAt: 5,
    },
  };

  it("skipping removes it and adds its text to the note's exclusions once", () => {
    const first = skipSuggestion(reviews, { n1: ["bring snacks"], n2: ["x"] }, "n1", "a")!;
    expect(first.noteReviews.n1.items.map((i) => (i as { id: string }).id)).toEqual(["b"]);
    expect(first.noteReviewExclusions).toEqual({ n1: ["bring snacks"], n2: ["x"] });
    expect(skipSuggestion(reviews, {}, "n1", "gone")).toBeNull();
    expect(skipSuggestion(reviews, {}, "n9", "a")).toBeNull();
  });

  it("applying marks it applied and keeps the others", () => {
    expect(markApplied(reviews, "n1", "b").n1.items.map((i) => (i as { status: string }).status)).toEqual([
      "open",
      "applied",
    ]);
  });
});
