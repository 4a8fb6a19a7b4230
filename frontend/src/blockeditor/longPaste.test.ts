// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pasteProgress } from "./longPaste";

describe("a paste's progress line", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = "";
  });

  const shown = (host: HTMLElement) => host.querySelector(".be-paste-status")?.textContent ?? null;

  it.each<[string, (p: ReturnType<typeof pasteProgress>) => void, string | null]>([
    // The clipboard answers late: the line comes after the delay and stays.
    ["the delay passes", () => vi.advanceTimersByTime(150), "Pasting… 0%"],
    // A short paste: done before the delay, the line never shows.
    ["done first", (p) => (p.done(), vi.advanceTimersByTime(150)), null],
    // Reading the pasted text: at once.
    ["a share read", (p) => p.set(0.5), "Pasting… 50%"],
    ["done after it showed", (p) => (vi.advanceTimersByTime(150), p.done(), p.set(1)), null],
  ])("shown after a delay: %s", (_name, then, expected) => {
    const host = document.createElement("div");
    document.body.append(host);
    const progress = pasteProgress(host, "Pasting…", 150);
    expect(shown(host)).toBeNull();
    then(progress);
    expect(shown(host)).toBe(expected);
  });

  it("shown at once without a delay", () => {
    const host = document.createElement("div");
    const progress = pasteProgress(host, "Pasting…");
    expect(shown(host)).toBe("Pasting… 0%");
    progress.done();
    expect(shown(host)).toBeNull();
  });
});
