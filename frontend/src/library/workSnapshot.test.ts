// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { fnv1a, snapshotWalk, takeSnapshot, type Snapshot } from "./workSnapshot";

describe("the FNV-1a hash of a text", () => {
  it.each([
    ["", "811c9dc5"],
    ["a", "e40c292c"],
    ["foobar", "bf9cf968"],
    // Over UTF-16 code units, not bytes: a surrogate pair is two units.
    ["مرحبا", "be020bf3"],
    ["😀", "cb31c4b8"],
  ])("hashes %j as %s", (text, hash) => expect(fnv1a(text)).toBe(hash));
});

describe("a snapshot of a note", () => {
  const html =
    '<p data-pemro-block-id="1">Intro</p><h2 data-pemro-block-id="2">Plans</h2>' +
    '<ol><li data-pemro-block-id="3">first step</li></ol>' +
    '<ul data-type="taskList"><li data-type="taskItem" data-pemro-block-id="4" data-checked="true"><p>done task</p></li></ul>' +
    '<table data-pemro-block-id="5"><tbody><tr><td>a<br>b</td><td>c</td></tr></tbody></table>';

  it("lists the blocks with their line, kind, text and section", () => {
    const snap = takeSnapshot("n", "Title", html, 42);
    expect(snap.blocks.map((b) => [b.line, b.kind, b.text, b.section, b.id])).toEqual([
      [1, "paragraph", "Intro", "Intro", 1],
      [2, "h2", "Plans", "Plans", 2],
      [3, "ordered", "first step", "Plans", 3],
      [4, "task", "done task", "Plans", 4],
      [5, "table", "a b | c", "Plans", 5],
    ]);
    expect(snap.blocks[1].heading).toBe(2);
    expect(snap.blocks[3]).toMatchObject({ task: true, done: true });
    expect(snap.blocks[4].table).toBe(true);
    expect(snap).toMatchObject({ noteId: "n", title: "Title", capturedAt: 42 });
  });

  it("names the section by a numbered line when no heading comes first, and cuts it", () => {
    const long = "x".repeat(70);
    const snap = takeSnapshot("n", "", `<p></p><p>${long}</p><ol><li>step</li></ol><p>after</p>`, 0);
    expect(snap.blocks.map((b) => b.section)).toEqual([
      `${"x".repeat(60)}…`,
      `${"x".repeat(60)}…`,
      "1. step",
      "1. step",
    ]);
  });

  it("hashes the blocks so that any change of text, form or check shows", () => {
    const base = takeSnapshot("n", "T", html, 1).hash;
    expect(takeSnapshot("other", "Other title", html, 2).hash).toBe(base);
    for (const changed of [
      html.replace("Intro", "Intro!"),
      html.replace("<h2", "<h3").replace("</h2>", "</h3>"),
      html.replace('data-checked="true"', 'data-checked="false"'),
      html.replace('data-pemro-block-id="1"', 'data-pemro-block-id="9"'),
    ])
      expect(takeSnapshot("n", "T", changed, 1).hash).not.toBe(base);
  });

  it("is taken in steps for a long note, hashed as the whole text of its blocks", () => {
    const lines = Array.from({ length: 5_000 }, (_, i) => `<p data-pemro-block-id="${i + 1}">line ${i + 1}</p>`);
    const walk = snapshotWalk("n", "T", `<h1>Log</h1>${lines.join("")}`, 1);
    let pauses = 0;
    let step = walk.next();
    for (; !step.done; step = walk.next()) pauses++;
    const snap: Snapshot = step.value;
    expect(pauses).toBeGreaterThan(2);
    expect(snap.blocks).toHaveLength(5_001);
    expect(snap.blocks[5_000]).toMatchObject({ line: 5_001, text: "line 5000", section: "Log", id: 5_000 });
    const joined = snap.blocks
      .map((b) => [b.id ?? "", b.kind, b.indent, b.done ? 1 : 0, b.style, b.text].join("\u001f"))
      .join("\u001e");
    expect(snap.hash).toBe(fnv1a(joined));
  });
});
