// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { editRequest, locate, parseEditAnswer, proposedHtml } from "./proposedEdit";

const NOTE = ["Shopping", "buy mlik", "buy bread", "", "buy mlik"];
let n = 0;
const ids = () => `h${++n}`;
const changes = (...list: unknown[]) => JSON.stringify({ changes: list });

describe("finding the lines a change names", () => {
  it.each([
    ["one line", "buy bread", null, { from: 2, to: 3 }],
    ["several lines", "buy mlik\nbuy bread", null, { from: 1, to: 3 }],
    ["white space differences", "  buy   bread ", null, { from: 2, to: 3 }],
    ["the occurrence nearest the hint", "buy mlik", 4, { from: 4, to: 5 }],
    ["the first occurrence without a hint", "buy mlik", null, { from: 1, to: 2 }],
    ["a trailing empty line is not a line", "buy bread\n", null, { from: 2, to: 3 }],
    ["text not in the note", "buy eggs", null, null],
    ["only blank text", "  \n ", null, null],
  ])("%s", (_name, text, hint, expected) => {
    expect(locate(NOTE, text, hint)).toEqual(expected);
  });

  it("never over lines an earlier change took", () => {
    expect(locate(NOTE, "buy mlik", 1, [{ from: 1, to: 2 }])).toEqual({ from: 4, to: 5 });
  });
});

describe("reading an answer as changes", () => {
  it.each([
    ["plain JSON", changes({ line: 2, original: "buy mlik", proposed: "buy milk" })],
    ["JSON in a fence", "Here you go:\n```json\n" + changes({ original: "buy mlik", proposed: "buy milk" }) + "\n```"],
    ["JSON among words", "Sure! " + changes({ original: "buy mlik", proposed: "buy milk" }) + " Done."],
    ["a bare list", JSON.stringify([{ original: "buy mlik", proposed: "buy milk" }])],
  ])("takes %s", (_name, answer) => {
    const parsed = parseEditAnswer(answer, NOTE, null, ids);
    expect(parsed.ok && parsed.hunks.map((h) => [h.originalText, h.proposedText, h.status])).toEqual([
      ["buy mlik", "buy milk", "pending"],
    ]);
  });

  it.each([
    ["prose", "I would change the second line."],
    ["no changes", changes()],
    ["lines not in the note", changes({ original: "sell milk", proposed: "x" })],
    ["a change that changes nothing", changes({ original: "buy bread", proposed: " buy bread " })],
    ["texts that are not strings", changes({ original: 3, proposed: ["a"] })],
    ["a change outside the chosen lines", changes({ original: "Shopping", proposed: "Groceries" })],
  ])("refuses %s", (_name, answer) => {
    expect(parseEditAnswer(answer, NOTE, { from: 1, to: 3 }, ids)).toEqual({ ok: false });
  });

  it("keeps the note's own text of the lines, drops overlaps and keeps a short reason", () => {
    const parsed = parseEditAnswer(
      changes(
        { line: 2, original: "buy  mlik", proposed: "buy milk", reason: "  spelling  " },
        { line: 2, original: "buy mlik\nbuy bread", proposed: "buy both" },
        { line: 5, original: "buy mlik", proposed: "", reason: "x".repeat(400) },
      ),
      NOTE,
      null,
      ids,
    );
    expect(parsed.ok).toBe(true);
    if (!parsed.ok) return;
    expect(parsed.hunks.map((h) => [h.originalText, h.proposedText, h.reason?.length])).toEqual([
      ["buy mlik", "buy milk", 8],
      ["buy mlik", "", 300],
    ]);
  });

  it.each([
    ["keeps every link", "Click [show me around](https://a.io/1), [write a note](https://a.io/2)", undefined],
    ["drops one", "Click [show me around](https://a.io/1), write a note", 1],
    ["keeps one link twice but drops the other", "[show me around](https://a.io/1) [again](https://a.io/1)", 1],
    ["drops both", "Click show me around, write a note", 2],
  ])("counts the links a change drops: %s", (_name, proposed, dropped) => {
    const lines = ["Links", "Clik show me around, write a note"];
    const sent = ["Links", "Clik [show me around](https://a.io/1), [write a note](https://a.io/2)"];
    const links = [[], ["https://a.io/1", "https://a.io/2"]];
    const parsed = parseEditAnswer(changes({ line: 2, original: sent[1], proposed }), lines, null, ids, sent, links);
    expect(parsed.ok && parsed.hunks.map((h) => h.droppedLinks)).toEqual([dropped]);
  });

  it("asks for the chosen lines only and numbers every line", () => {
    const [system, user] = editRequest("own", "  make it formal ", NOTE, { from: 1, to: 3 });
    expect(system.role).toBe("system");
    expect(user.content).toContain("make it formal Change only lines 2 to 3.");
    expect(user.content).toContain("\n1: Shopping\n2: buy mlik\n3: buy bread\n4: \n5: buy mlik");
  });
});

describe("the formatting a rewritten line may bring", () => {
  const text = "# Title\n- **bold** item\n> quoted `code`\n---\nplain";
  it.each([
    [
      "full",
      "<h1>Title</h1><ul><li><p><strong>bold</strong> item</p></li></ul><blockquote><p>quoted <code>code</code></p></blockquote><hr><p>plain</p>",
    ],
    [
      "rich",
      "<p>Title</p><ul><li><p><strong>bold</strong> item</p></li></ul><p>quoted <code>code</code></p><p>plain</p>",
    ],
    ["off", "<p>Title</p><ul><li><p>bold item</p></li></ul><p>quoted code</p><p>plain</p>"],
  ] as const)("%s", (level, expected) => {
    expect(proposedHtml(text, level)).toBe(expected);
  });

  // A table's rows as they were sent come back a table, with a header row only under a rule.
  it.each([
    [
      "a header row under a rule",
      "| Item | Cost |\n| --- | --- |\n| milk | 3 \\| 4 |",
      ["Item", "Cost"],
      [["milk", "3 | 4"]],
    ],
    [
      "rows with no rule",
      "| Mon | a |\n| Tue | b |",
      [],
      [
        ["Mon", "a"],
        ["Tue", "b"],
      ],
    ],
  ])("makes table rows a table at every level: %s", (_name, rows, head, body) => {
    for (const level of ["full", "rich", "off"] as const) {
      const doc = new DOMParser().parseFromString(proposedHtml(`Costs\n${rows}`, level), "text/html");
      const cells = (selector: string) =>
        Array.from(doc.querySelectorAll(selector)).map((tr) => Array.from(tr.children).map((c) => c.textContent));
      expect(Array.from(doc.body.children).map((el) => el.tagName)).toEqual(["P", "TABLE"]);
      expect(cells("thead tr").flat()).toEqual(head);
      expect(cells("tbody tr")).toEqual(body);
    }
  });

  it("never lets markup of the answer through as markup", () => {
    expect(proposedHtml('<img src=x onerror="alert(1)"> <b>hi</b>', "full")).toBe(
      '<p>&lt;img src=x onerror="alert(1)"&gt; &lt;b&gt;hi&lt;/b&gt;</p>',
    );
  });

  it.each(["full", "rich", "off"] as const)("keeps links and lets no direction override in: %s", (level) => {
    const html = proposedHtml(
      "Read [the guide](https://example.com/guide) and [notes](#top) \u202Eevil\u202C, not [this](javascript:alert(1))",
      level,
    );
    const doc = new DOMParser().parseFromString(html, "text/html");
    expect(Array.from(doc.querySelectorAll("a"), (a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["the guide", "https://example.com/guide"],
      ["notes", "#top"],
    ]);
    expect(html).not.toMatch(/[\u202A-\u202E]/);
    expect(doc.body.textContent).toContain("evil, not [this](javascript:alert(1))");
  });

  it("removes the lines when the text is empty", () => {
    expect(proposedHtml("  ", "full")).toBe("");
  });
});
