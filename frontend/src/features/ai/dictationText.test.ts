import { describe, expect, it } from "vitest";
import { caretAfter, writeDictation, type Dictated } from "./dictationText";

// A session in steps: words heard (a partial or the final text) or the draft as the person left it.
type Step = { partial: string } | { final: string } | { person: string };

function dictate(draft: string, steps: Step[]): string {
  let last: Dictated | null = null;
  for (const step of steps) {
    if ("person" in step) draft = step.person;
    else {
      const final = "final" in step;
      const { edit, next } = writeDictation(draft, last, final ? step.final : step.partial, final);
      draft = edit.draft;
      last = next;
    }
  }
  return draft;
}

describe("writeDictation", () => {
  it.each<[string, string, Step[], string]>([
    ["words at the end of the draft", "Dear Sam,", [{ partial: "hello" }], "Dear Sam, hello"],
    ["after a space", "Dear Sam, ", [{ partial: "hello" }], "Dear Sam, hello"],
    ["into an empty draft", "", [{ partial: "he was" }, { final: "he was not" }], "he was not"],
    [
      "a partial replaced by the next and the final",
      "Hi,",
      [{ partial: "he was" }, { partial: "he was not an illness" }, { final: "he was not an ill disposed" }],
      "Hi, he was not an ill disposed",
    ],
    [
      "a final that differs from the partial",
      "Hi,",
      [{ partial: "and then unleash" }, { final: "and then at leisure" }],
      "Hi, and then at leisure",
    ],
    ["an empty final takes the partial away", "Dear Sam,", [{ partial: "hel" }, { final: "" }], "Dear Sam,"],
    [
      "Backspace over the last partial word",
      "Hi,",
      [
        { partial: "and then unleash" },
        { person: "Hi, and then unle" },
        { partial: "and then unleash and mr john" },
        { final: "and then unleash and mr john" },
      ],
      "Hi, and then unle and mr john",
    ],
    [
      "Backspace before the final text",
      "",
      [
        { partial: "he was not an illness those young" },
        { person: "he was not an illness those yo" },
        { final: "he was not an illness those young man" },
      ],
      "he was not an illness those yo man",
    ],
    [
      "a word the person corrected stays corrected when the engine revises it",
      "Hi,",
      [
        { partial: "he was not an illness" },
        { person: "Hi, he was not an ill" },
        { final: "he was not an illness disposed" },
      ],
      "Hi, he was not an ill disposed",
    ],
    [
      "typing inside the words",
      "Hi,",
      [
        { partial: "he was not an ill" },
        { person: "Hi, he was truly not an ill" },
        { final: "he was not an ill disposed young man" },
      ],
      "Hi, he was truly not an ill disposed young man",
    ],
    [
      "a revised word beside text typed inside the words",
      "",
      [
        { partial: "he was not an illness those" },
        { person: "he was not, sadly, an illness those" },
        { final: "he was not an ill disposed young" },
      ],
      "he was not, sadly, an ill disposed young",
    ],
    [
      "Home then typing",
      "",
      [
        { partial: "hello there" },
        { person: "Dear Sam: hello there" },
        { partial: "hello there how" },
        { final: "hello there how are you" },
      ],
      "Dear Sam: hello there how are you",
    ],
    [
      "clearing the box: the cleared words do not come back",
      "Hi,",
      [
        { partial: "he was not" },
        { person: "" },
        { partial: "he was not an ill" },
        { final: "he was not an ill disposed" },
      ],
      "an ill disposed",
    ],
    [
      "clearing the box: a revision among the cleared words is not written",
      "",
      [{ partial: "he was not an" }, { person: "" }, { final: "he is not an ill" }],
      "ill",
    ],
    [
      "a deleted word is not brought back",
      "Hi,",
      [{ partial: "he was not" }, { person: "Hi, he not" }, { final: "he is not" }],
      "Hi, he not",
    ],
    [
      "keys at the end: the words heard next go after them",
      "Hi,",
      [
        { partial: "hello there" },
        { person: "Hi, hello there, Sam" },
        { partial: "hello there how" },
        { final: "hello there how are you" },
      ],
      "Hi, hello there, Sam how are you",
    ],
    [
      "keys at the end, then a revision of the last word",
      "",
      [{ partial: "and then unleash" }, { person: "and then unleash, Sam" }, { final: "and then at leisure" }],
      "and then at leisure, Sam",
    ],
    [
      "a letter typed against the last word makes it the person's",
      "",
      [{ partial: "hel" }, { person: "help" }, { final: "hello" }],
      "help",
    ],
    [
      "the person's text holding the same words: the dictation's copy is the one replaced",
      "Hi,",
      [{ partial: "hel" }, { person: "Hi, hel hel" }, { final: "hello" }],
      "Hi, hello hel",
    ],
    [
      "a second utterance goes after the first and what was typed after it",
      "Hi,",
      [
        { partial: "he was" },
        { final: "he was not" },
        { person: "Hi, he was not." },
        { partial: "he" },
        { final: "he might" },
      ],
      "Hi, he was not. he might",
    ],
    [
      "a second utterance after the person moved the first",
      "",
      [{ final: "he was not" }, { person: "So: he was not" }, { final: "he might" }],
      "So: he was not he might",
    ],
  ])("%s", (_, draft, steps, result) => {
    expect(dictate(draft, steps)).toBe(result);
  });

  it("writes the final text of an utterance once, whatever the person did meanwhile", () => {
    const edits: Step[][] = [
      [{ person: "" }],
      [{ person: "X he was not" }],
      [{ person: "he wa not" }],
      [{ person: "he was no" }],
      [{ person: "he was not!" }],
    ];
    for (const edit of edits) {
      const text = dictate("", [{ partial: "he was not" }, ...edit, { final: "he was not an ill disposed young man" }]);
      expect(text.split("disposed").length - 1, text).toBe(1);
    }
  });

  it.each([
    // caret, where it goes: "Dear Sam, hel and" with "hel" (at 10) replaced by "hello"
    [0, 0],
    [9, 9],
    [10, 10],
    [11, 15],
    [13, 15],
    [17, 19],
  ])("moves a caret at %i to %i", (caret, moved) => {
    const { next } = writeDictation("Dear Sam,", null, "hel", false);
    const { edit } = writeDictation("Dear Sam, hel and", next, "hello", true);
    expect(edit.draft).toBe("Dear Sam, hello and");
    expect(caretAfter(edit, caret)).toBe(moved);
  });

  it("leaves the caret of someone typing at the writing place before the words added there", () => {
    const { next } = writeDictation("Hi,", null, "he was", false);
    const typed = "Hi, he was signed Ma";
    const { edit } = writeDictation(typed, next, "he was not an", false);
    expect(edit.draft).toBe("Hi, he was signed Ma not an");
    expect(caretAfter(edit, typed.length)).toBe(typed.length);
    // The rest of the word typed there stays whole, and the words heard next go after the words.
    const { edit: final } = writeDictation(
      "Hi, he was signed Margo not an",
      writeDictation(typed, next, "he was not an", false).next,
      "he was not an ill",
      true,
    );
    expect(final.draft).toBe("Hi, he was signed Margo not an ill");
  });

  it("keeps a space between the caret of someone typing and the words added after their space", () => {
    const { next } = writeDictation("", null, "he was not", false);
    const typed = "he was not ";
    const { edit, next: after } = writeDictation(typed, next, "he was not a", false);
    const caret = caretAfter(edit, typed.length);
    // The rest of the typing goes in at the caret, and the word heard stays a word of its own.
    const person = edit.draft.slice(0, caret) + "signed Margo" + edit.draft.slice(caret);
    const { edit: final } = writeDictation(person, after, "he was not an illness", true);
    expect(final.draft.replace(" signed Margo", "")).toBe("he was not an illness");
  });

  it("puts a caret at the end of the draft after the words added there", () => {
    expect(caretAfter(writeDictation("Hi", null, "there", false).edit, 2)).toBe(8);
  });

  it("keeps the person's text as it is when the draft changed beyond what is compared", () => {
    const long = "x".repeat(1_200);
    const { next } = writeDictation(long, null, "hello there", false);
    const edited = "y" + long.slice(1) + " hello tere";
    const { edit } = writeDictation(edited, next, "hello there you", true);
    expect(edit.draft.startsWith(edited)).toBe(true);
    expect(edit.draft.split("you").length - 1).toBe(1);
  });
});
