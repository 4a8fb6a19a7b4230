import { describe, expect, it } from "vitest";
import { titleWithTyping } from "./typingPutBack";

describe("titleWithTyping", () => {
  it("puts the typing in place of the part it replaced, on one line, within the title", () => {
    const cases: [string, { text: string; offset: number; end: number }, string][] = [
      ["rough plan", { text: "outline", offset: 6, end: 10 }, "rough outline"],
      ["rough plan", { text: "very ", offset: 6, end: 6 }, "rough very plan"],
      ["rough plan", { text: "draft\n", offset: 0, end: 10 }, "draft"],
      // A title shorter than when it was typed: the typing goes at its end.
      ["plan", { text: "!", offset: 9, end: 12 }, "plan!"],
      ["plan", { text: "X", offset: 2, end: 1 }, "plXan"],
    ];
    for (const [title, run, expected] of cases) expect(titleWithTyping(title, run)).toBe(expected);
  });
});
