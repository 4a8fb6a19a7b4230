// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BlockKind } from "../../blockeditor/engineLoader";
import { useStore } from "../../store";
import { changedLines, validMarkers, wireChangeMarkers } from "./changeMarkers";

describe("changed lines", () => {
  it.each([
    ["nothing changed", ["a", "b"], ["a", "b"], []],
    ["a line typed between two", ["a", "c"], ["a", "b", "c"], [2]],
    ["a line rewritten", ["a", "b", "c"], ["a", "B", "c"], [2]],
    ["a line removed marks nothing left", ["a", "b", "c"], ["a", "c"], []],
    ["lines added at both ends", ["b"], ["a", "b", "c"], [1, 3]],
  ])("%s", (_name, before, after, expected) => {
    expect(changedLines(before, after)).toEqual(expected);
  });

  it.each([
    ["lines past the end and odd values go", [3, 1, 9, 0, "2", 1.5, 3], 4, [1, 3]],
    ["not a list", { 1: 1 }, 4, []],
  ])("stored markers: %s", (_name, gutter, count, expected) => {
    expect(validMarkers(gutter, count)).toEqual(expected);
  });
});

describe("change markers of an open note", () => {
  const checkpoint = "<p>one</p><p>two</p><p>three</p>";
  let texts: string[];
  let shown: number[][];
  let saved: { checkpointHtml?: string; gutter?: unknown[] }[];
  const editor = () => ({
    blockTexts: () => texts,
    blockShapes: () => ({
      kinds: Uint8Array.from(texts.map(() => BlockKind.Paragraph)),
      indents: new Uint8Array(texts.length),
      lengths: new Uint32Array(texts.length),
    }),
    showChangedLines: (lines: number[]) => shown.push(lines),
  });
  const session = { changed: (extras?: { checkpointHtml?: string; gutter?: unknown[] }) => saved.push(extras ?? {}) };

  beforeEach(() => {
    vi.useFakeTimers();
    texts = ["one", "two", "three"];
    shown = [];
    saved = [];
    useStore.getState().update({ noteCheckpoints: {}, noteChangeMarkers: {} });
  });
  afterEach(() => vi.useRealTimers());

  it("puts back the session's checkpoint and valid markers, and marks later edits against that checkpoint", () => {
    const markers = wireChangeMarkers("n1", editor(), session);
    markers.opened({ checkpointHtml: checkpoint, gutter: [2, 7] });
    expect(useStore.getState().noteCheckpoints.n1).toBe(checkpoint);
    expect(shown).toEqual([[2]]);
    texts = ["one", "TWO", "three", "four"];
    markers.edited();
    // Closing before the typing paused still takes the markers of the last edit.
    markers.dispose();
    expect(shown.at(-1)).toEqual([2, 4]);
    expect(useStore.getState().noteChangeMarkers.n1).toEqual([2, 4]);
    expect(saved.at(-1)).toEqual({ checkpointHtml: checkpoint, gutter: [2, 4] });
  });

  it("starts from no markers when the user saves a checkpoint", async () => {
    const markers = wireChangeMarkers("n1", editor(), session);
    markers.opened(null);
    markers.edited();
    await vi.advanceTimersByTimeAsync(1000);
    // No checkpoint yet: nothing to mark.
    expect(shown).toEqual([]);
    useStore.getState().update({ noteCheckpoints: { n1: "<p>one</p><p>two</p><p>three</p>" } });
    expect(shown).toEqual([[]]);
    texts = ["zero", "one", "two", "three"];
    markers.edited();
    await vi.advanceTimersByTimeAsync(300);
    expect(shown.at(-1)).toEqual([1]);
    markers.dispose();
  });
});
