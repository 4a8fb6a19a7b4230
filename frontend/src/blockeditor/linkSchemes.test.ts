// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { allowedLink } from "./linkSchemes";
import { MarkKind, line, type BlockRecord } from "./model";
import { BlockKind } from "./engineLoader";
import { readNoteHtml } from "./reader";
import { documentOf, engineBuilt, loadTestEngine } from "../../test/testEngine";
import { writeNoteHtml } from "./writer";

describe("which links a note keeps", () => {
  it.each([
    ["https://example.com/a?b=1", true],
    ["HTTP://example.com", true],
    ["  mailto:a@b.de", true],
    ["pemro://note/abc/block/7", true],
    ["pemro://note/abc/block/0", false],
    ["pemro://note/abc/block/4294967295", false],
    ["pemro://guide/step_1/", true],
    ["pemro://settings", false],
    ["javascript:alert(1)", false],
    [" JaVaScRiPt:alert(1)", false],
    ["\u0001javascript:alert(1)", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["file:///etc/passwd", false],
    ["vbscript:x", false],
    ["tel:+1", true],
    ["TEL:+49 30 1234", true],
    ["#top", true],
    ["/local", true],
    ["telnet://host", false],
    ["example.com", false],
    ["", false],
  ])("%j kept: %s", (href, kept) => {
    expect(allowedLink(href)).toBe(kept);
  });
});

describe.skipIf(!engineBuilt)("a note file with links that could run", () => {
  beforeAll(loadTestEngine);

  const write = (records: BlockRecord[]) => {
    const doc = documentOf(records);
    try {
      return writeNoteHtml(doc);
    } finally {
      doc.free();
    }
  };

  it("loses them on its next save and keeps their text", () => {
    const crafted =
      '<p data-pemro-block-id="1"><a href="javascript:alert(1)">one</a> <a href="data:text/html,x">two</a> ' +
      '<a href=" JAVASCRIPT:x">three</a> <a href="https://ok.example/">four</a> <a href="pemro://note/n/block/2">five</a></p>';
    const saved = write(readNoteHtml(crafted));
    expect([...saved.matchAll(/href="([^"]*)"/g)].map((m) => m[1])).toEqual([
      "https://ok.example/",
      "pemro://note/n/block/2",
    ]);
    expect(saved).toContain("one two three");
  });

  it("keeps telephone links, anchors and paths through a read and a save", () => {
    const hrefs = ["tel:+4930123", "#top", "/local/page", "mailto:a@b.de"];
    const file = `<p data-pemro-block-id="1">${hrefs.map((h, i) => `<a href="${h}">l${i}</a>`).join(" ")}</p>`;
    const saved = write(readNoteHtml(file));
    expect([...saved.matchAll(/href="([^"]*)"/g)].map((m) => m[1])).toEqual(hrefs);
  });

  it("is written without a refused link even when the link sits in the document", () => {
    const block = line(BlockKind.Paragraph, "go", {
      marks: [{ k: MarkKind.Link, s: 0, e: 2, v: "javascript:alert(1)" }],
    });
    expect(write([block])).not.toContain("href");
  });
});
