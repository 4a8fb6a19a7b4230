// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { BlockKind as K } from "../../../blockeditor/engine/blockKinds";
import { blockLines, inlineMarkdown, markedLines } from "./lineMarks";
import { locate, parseEditAnswer, readChanges } from "./proposedEdit";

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

describe("an answer that quotes a table's rows", () => {
  const blocks = shapes([
    [K.Paragraph, 0],
    [K.Table, 0],
    [K.Paragraph, 0],
  ]);
  const html = `<p>Costs</p>${TABLE}<p>Paid</p>`;
  const rows = "| Item | Cost |\n| --- | --- |\n| milk | 2 |";
  const lines = blockLines(["Costs", "", "Paid"], blocks, () => html);
  const sent = markedLines(lines, blocks, html);

  it("matches the table's lines with its rows as their text", () => {
    expect(lines).toEqual(["Costs", rows, "Paid"]);
    // The note's tables not read as its blocks tell: the texts as they are.
    expect(blockLines(["Costs", "", "Paid"], blocks, () => "<p>Costs</p>")).toEqual(["Costs", "", "Paid"]);
  });

  // The change covers the whole table, its other rows kept, and is found in the note again.
  it.each([
    ["a row of its body", "| milk | 2 |", "| milk | 3 |", 1, "| Item | Cost |\n| --- | --- |\n| milk | 3 |"],
    [
      "its header row, spaced otherwise",
      "|  Item |  Cost |",
      "| Item | Price |",
      1,
      "| Item | Price |\n| --- | --- |\n| milk | 2 |",
    ],
    ["the whole table", rows, `${rows}\n| eggs | 1 |`, 1, `${rows}\n| eggs | 1 |`],
    [
      "the line before and its header row",
      "Costs\n| Item | Cost |",
      "Prices\n| Item | Price |",
      0,
      "Prices\n| Item | Price |\n| --- | --- |\n| milk | 2 |",
    ],
  ] as const)("%s", (_name, original, proposed, from, expected) => {
    const found = readChanges(
      JSON.stringify({ changes: [{ line: 2, original, proposed }] }),
      "changes",
      "original",
      lines,
      () => true,
      sent,
    );
    expect(found?.map((c) => [c.from, c.to, c.proposed])).toEqual([[from, 2, expected]]);
    expect(locate(lines, found![0].text, null)).toEqual({ from, to: 2 });
  });

  it("places no change on part of a table", () => {
    expect(locate(lines, "| milk | 2 |", null)).toBeNull();
  });
});

describe("the lines' links and marks as Markdown", () => {
  const html =
    '<h1>Guide</h1><p>Click a link: <a href="https://a.io/1">show me <strong>around</strong></a>, ' +
    '<a href="https://a.io/a b">odd</a> and <em>soon</em></p><ul><li><p><code>x</code> <b>y</b></p></li></ul>' +
    '<p>same</p><p>same <a href="#top">top</a></p><table><tr><td><a href="https://a.io/t">t</a></td></tr></table>';
  const texts = ["Guide", "Click a link: show me around, odd and soon", "x y", "same", "same top", "| t |", "gone"];

  it.each([
    [
      "with marks",
      true,
      [
        "Guide",
        "Click a link: [show me **around**](https://a.io/1), odd and *soon*",
        "`x` **y**",
        "same",
        "same [top](#top)",
        "| t |",
        "gone",
      ],
    ],
    [
      "links alone",
      false,
      [
        "Guide",
        "Click a link: [show me around](https://a.io/1), odd and soon",
        "x y",
        "same",
        "same [top](#top)",
        "| t |",
        "gone",
      ],
    ],
  ])("%s", (_name, marks, expected) => {
    const { lines, links } = inlineMarkdown(texts, html, marks);
    expect(lines).toEqual(expected);
    // An address Markdown cannot hold still counts as a link of its line.
    expect(links).toEqual([[], ["https://a.io/1", "https://a.io/a b"], [], [], ["#top"], [], []]);
  });

  it("leaves a note without links or marks as it is", () => {
    expect(inlineMarkdown(["a", "b"], "<p>a</p><p>b</p>", true)).toEqual({ lines: ["a", "b"], links: [[], []] });
  });
});
