import { describe, expect, it } from "vitest";
import { onceAFrame } from "./streamFrames";

// A page's frames, run by hand at the times given.
function frames() {
  let waiting: ((now: number) => void)[] = [];
  return {
    schedule: (run: (now: number) => void) => void waiting.push(run),
    draw: (now: number) => {
      const due = waiting;
      waiting = [];
      for (const run of due) run(now);
    },
  };
}

describe("a stream drawn once a frame", () => {
  it("hands on 100,000 tiny pieces as one change a frame, in order", () => {
    const page = frames();
    const drawn: string[] = [];
    const events = onceAFrame({ onText: (d) => drawn.push(d), onThinking: () => undefined }, page.schedule);
    for (let i = 0; i < 100_000; i++) events.onText(String(i % 10));
    page.draw(0);
    page.draw(16);
    for (let i = 0; i < 5; i++) events.onText("x");
    page.draw(32);
    page.draw(48);
    expect(drawn).toEqual(["0123456789".repeat(10_000), "xxxxx"]);
  });

  it("leaves the page as much time as a long draw took before the next", () => {
    const page = frames();
    const drawn: number[] = [];
    const events = onceAFrame({ onText: (d) => drawn.push(d.length), onThinking: () => undefined }, page.schedule);
    events.onText("a");
    page.draw(0);
    // The frame after the draw comes 200 ms later: nothing more is drawn before 400.
    for (const now of [200, 216, 232, 399]) {
      events.onText("b");
      page.draw(now);
    }
    expect(drawn).toEqual([1]);
    page.draw(400);
    expect(drawn).toEqual([1, 4]);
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
    page.draw(0);
    expect(got).toEqual(["thinking Hmm.", "text AB"]);
  });
});
