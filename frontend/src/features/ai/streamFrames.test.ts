import { describe, expect, it } from "vitest";
import { onceAFrame } from "./streamFrames";

// A page's frames, run by hand.
function frames() {
  let waiting: (() => void)[] = [];
  return {
    schedule: (run: () => void) => void waiting.push(run),
    draw: () => {
      const due = waiting;
      waiting = [];
      for (const run of due) run();
    },
  };
}

describe("a stream drawn once a frame", () => {
  it("hands on 100,000 tiny pieces as one change a frame, in order", () => {
    const page = frames();
    const drawn: string[] = [];
    const events = onceAFrame({ onText: (d) => drawn.push(d), onThinking: () => undefined }, page.schedule);
    for (let i = 0; i < 100_000; i++) events.onText(String(i % 10));
    page.draw();
    for (let i = 0; i < 5; i++) events.onText("x");
    page.draw();
    page.draw();
    expect(drawn).toEqual(["0123456789".repeat(10_000), "xxxxx"]);
  });

  it("keeps thinking and text apart, and hands on what is left when the answer ends", () => {
    const page = frames();
    const got: string[] = [];
    const events = onceAFrame(
      { onText: (d) => got.push(`text ${d}`), onThinking: (d) => got.push(`thinking ${d}`) },
      page.schedule,
    );
    events.onThinking("Hm");
    events.onText("A");
    events.onThinking("m.");
    events.onText("B");
    events.flush();
    // The frame asked for before the end brings nothing twice.
    page.draw();
    expect(got).toEqual(["thinking Hmm.", "text AB"]);
  });
});
