// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { convertForeignHtml } from "./importConvert";
import { afterWork, CANCELLED, frameOf, runAtOnce, runFrames, runInSlices, type Work } from "./importWalk";

// A chain of `depth` frames, each holding the next, the deepest giving "x": each wraps what it
// took in brackets. Frames are made only when their parent asks for them.
function chain(depth: number, made: { count: number }): Work {
  made.count++;
  if (depth === 0) return "x";
  let asked = false;
  return frameOf(
    () => (asked ? null : ((asked = true), chain(depth - 1, made))),
    ([inner]) => (depth % 2 ? `[${inner}]` : inner),
  );
}

describe("the walk's own stack", () => {
  it.each([
    ["a text, with no frame", () => "plain", "plain"],
    [
      "a frame with nothing to ask",
      () =>
        frameOf(
          () => null,
          (texts) => `(${texts.length})`,
        ),
      "(0)",
    ],
    ["a text finished at once", () => afterWork("a", (t) => `<p>${t}</p>`), "<p>a</p>"],
    [
      "a frame's text finished after it ran",
      () => afterWork(chain(3, { count: 0 }), (t) => `<p>${t}</p>`),
      "<p>[[x]]</p>",
    ],
    // Deeper than any call stack holds: a walk that recursed would overflow.
    ["nesting 300,000 deep", () => chain(300_000, { count: 0 }), "[".repeat(150_000) + "x" + "]".repeat(150_000)],
  ])("%s", (_name, work, expected) => {
    expect(runAtOnce(runFrames(work()))).toBe(expected);
  });

  it("stops at the first pause after a cancel, making no frame after it", async () => {
    const made = { count: 0 };
    let pauses = 0;
    const slicing = { budgetMs: 0, pause: async () => void pauses++, isCancelled: () => pauses >= 2 };
    await expect(runInSlices(runFrames(chain(10_000, made)), slicing)).rejects.toThrow(CANCELLED);
    expect(pauses).toBe(2);
    // Two pauses come after 128 steps; each frame was one step asking and none had ended yet.
    expect(made.count).toBeGreaterThan(2);
    expect(made.count).toBeLessThan(200);
  });
});

describe("empty elements in a page", () => {
  it.each([
    [
      "empty blocks give no lines",
      "<div></div><p></p><blockquote></blockquote><h2> </h2><section><div></div></section>",
      "",
    ],
    [
      "an empty list gives nothing, an empty item an empty line, a row of no cells one empty cell",
      "<ul></ul><ol><li></li></ol><table></table><table><tr></tr></table>",
      '<ol><li data-pemro-list-start="1"><p><br></p></li></ol><table><tbody><tr><td><br></td></tr></tbody></table>',
    ],
    ["empty inline elements leave their neighbours", "<p>a<b></b><i><span></span></i>b</p>", "<p>ab</p>"],
    [
      "an empty cell keeps its place",
      "<table><tr><td></td><td>b</td></tr></table>",
      "<table><tbody><tr><td><br></td><td>b</td></tr></tbody></table>",
    ],
  ])("%s", (_name, html, expected) => {
    expect(convertForeignHtml(html)).toBe(expected);
  });
});
