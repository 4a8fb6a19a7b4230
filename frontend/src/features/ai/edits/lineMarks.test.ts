// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { BlockKind as K } from "../../../blockeditor/engine/blockKinds";
import { markedLines } from "./lineMarks";
import { parseEditAnswer, readChanges } from "./proposedEdit";

const shapes = (blocks: [K, number][]) => ({
  kinds: Uint8Array.from(blocks.map(([k]) => k)),
  indents: Uint8Array.from(blocks.map(([, i]) => i)),
  lengths: new Uint32Array(blocks.length),
});
const TASKS =
  '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li>' +
  '<li data-type="taskItem" data-checked="false"><p>open</p></li></ul>';
const TABLE = "<table><tr><th>Item</th><th>Cost</th></tr><tr><td>milk</td><td>2</td></tr></table>";

describe("the lines an edit sends", () => {
  it.each([
    [
      "headings by level",
      [
        [K.Heading1, 0],
        [K.Paragraph, 0],
        [K.Heading3, 0],
      ],
      ["Plan", "x", "Later"],
      "",
      ["# Plan", "x", "### Later"],
    ],
    [
      "numbers that restart after another block, nested bullets indented",
      [
        [K.OrderedItem, 0],
        [K.BulletItem, 1],
        [K.OrderedItem, 0],
        [K.Paragraph, 0],
        [K.OrderedItem, 0],
      ],
      ["a", "b", "c", "d", "e"],
      "",
      ["1. a", "  - b", "2. c", "d", "1. e"],
    ],
    [
      "task boxes from the note",
      [
        [K.TaskItem, 0],
        [K.TaskItem, 0],
      ],
      ["done", "open"],
      TASKS,
      ["- [x] done", "- [ ] open"],
    ],
    ["no box where the note's boxes do not match", [[K.TaskItem, 0]], ["done"], "<p>done</p>", ["- done"]],
    [
      "a table as its rows, cells apart",
      [
        [K.Paragraph, 0],
        [K.Table, 0],
      ],
      ["Costs", ""],
      `<p>Costs</p>${TABLE}`,
      ["Costs", "| Item | Cost |\n| --- | --- |\n| milk | 2 |"],
    ],
    [
      "quotes and dividers",
      [
        [K.Quote, 0],
        [K.Divider, 0],
      ],
      ["said", ""],
      "",
      ["> said", "---"],
    ],
  ] as [string, [K, number][], string[], string, string[]][])("%s", (_name, blocks, texts, html, expected) => {
    expect(markedLines(texts, shapes(blocks), html)).toEqual(expected);
  });
});

describe("an answer matched back to the lines sent with marks", () => {
  const lines = ["Shopping", "buy mlik", "buy mlik"];
  const sent = ["# Shopping", "- buy mlik", "buy mlik"];
  const read = (original: string, proposed: string, line?: number) =>
    readChanges(
      JSON.stringify({ changes: [{ line, original, proposed }] }),
      "changes",
      "original",
      lines,
      () => true,
      sent,
    );

  it.each([
    ["a marked line on its own block, not the bare one", "- buy mlik", "- buy milk", 3, 1],
    ["a bare line on the bare block first", "buy mlik", "buy milk", undefined, 2],
    ["a line whose mark was dropped, on its block", "Shopping", "Groceries", undefined, 0],
  ] as const)("%s", (_name, original, proposed, line, at) => {
    expect(read(original, proposed, line)?.map((c) => [c.from, c.text, c.proposed])).toEqual([
      [at, lines[at], proposed],
    ]);
  });

  it("drops a change that only repeats the line with its mark", () => {
    expect(read("- buy mlik", "- buy mlik")).toEqual([]);
    expect(
      parseEditAnswer(
        JSON.stringify({ changes: [{ original: "- buy mlik", proposed: "- buy mlik" }] }),
        lines,
        null,
        () => "h",
        sent,
      ).ok,
    ).toBe(false);
  });
});
