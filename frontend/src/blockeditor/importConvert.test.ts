// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import {
  acceptedLink,
  convertForeignHtml,
  convertForeignPage,
  convertForeignPageInSlices,
  convertInline,
  convertText,
  fileSizeText,
  MAX_IMPORT_DEPTH,
} from "./importConvert";
import { CANCELLED, capNesting, runAtOnce } from "./importWalk";
import type { TagLook } from "./noteTagIcons";
import { MarkKind, type BlockRecord } from "./model";
import { readNoteHtml } from "./reader";
import { recordsReader } from "./recordsReader";
import { writeNoteHtml } from "./writer";

describe("text and Markdown to note HTML", () => {
  it.each([
    ["empty", "", "<p></p>"],
    [
      "restarted numbers",
      "1. a\n1. b\n5. c",
      '<ol><li data-pemro-list-start="1"><p>a</p></li><li><p>b</p></li><li data-pemro-list-start="5"><p>c</p></li></ol>',
    ],
    [
      "checked task",
      "- [x] done",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li></ul>',
    ],
    [
      "box glyph tasks",
      "☐ a\n☑ b",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>a</p></li><li data-type="taskItem" data-checked="true"><p>b</p></li></ul>',
    ],
    [
      "continuation and blank line inside a list",
      "- a\n  more\n\n- b",
      '<ul><li><p>a<br data-pemro-soft-break="true">more</p></li><li><p>b</p></li></ul>',
    ],
    [
      "nested and mixed lists",
      "- a\n    1. b\n- c",
      '<ul><li><p>a</p><ol><li data-pemro-list-start="1"><p>b</p></li></ol></li><li><p>c</p></li></ul>',
    ],
    ["blank line ends the list", "- a\n\ntext", "<ul><li><p>a</p></li></ul><p></p><p>text</p>"],
    ["unclosed fence", "```\nx < y\n", "<pre><code>x &lt; y\n</code></pre>"],
    ["closed fence of tildes", "~~~~\na\n~~~\n~~~~~\nb", "<pre><code>a\n~~~</code></pre><p>b</p>"],
    ["headings, rule, quote", "## Title\n---\n> said", "<h2>Title</h2><hr><blockquote><p>said</p></blockquote>"],
  ])("%s", (_name, text, html) => {
    expect(convertText(text)).toBe(html);
  });

  it.each([
    ["**a** _b_ snake_case", "<strong>a</strong> <em>b</em> snake_case"],
    ["`**x**` <b>", "<code><strong>x</strong></code> &lt;b&gt;"],
    ["__s__ *e*", "<strong>s</strong> <em>e</em>"],
  ])("inline %s", (text, html) => {
    expect(convertInline(text)).toBe(html);
  });

  // The AI's Markdown: blank lines only part blocks, and links are links when a note takes them.
  it.each([
    [
      "blank lines part blocks",
      "## Who\n\nA teacher\n\n- labs\n\nEnd",
      "<h2>Who</h2><p>A teacher</p><ul><li><p>labs</p></li></ul><p>End</p>",
    ],
    [
      "a link, its text formatted, an address with underscores kept",
      "See [**Prices**](https://example.org/a_b_c?x=1&y=2).",
      '<p>See <a href="https://example.org/a_b_c?x=1&amp;y=2"><strong>Prices</strong></a>.</p>',
    ],
    [
      "an address a note refuses stays text",
      "[run](javascript:alert(1)) [x](ftp://h.org/f)",
      "<p>[run](javascript:alert(1)) [x](ftp://h.org/f)</p>",
    ],
    [
      "links in a list item",
      "- [A](https://a.org) and [B](https://b.org)",
      '<ul><li><p><a href="https://a.org">A</a> and <a href="https://b.org">B</a></p></li></ul>',
    ],
  ])("Markdown: %s", (_name, text, html) => {
    expect(convertText(text, { markdown: true })).toBe(html);
  });

  // Right-to-left answers: direction marks before the Markdown, items in their own direction, and
  // no control that would show the text in another order than it is stored in.
  it.each([
    [
      "a right-to-left mark before a heading and a list",
      "\u200F## خطة\n\u200F- بذور\n\u200F- ماء",
      '<h2 dir="rtl">خطة</h2><ul><li dir="rtl"><p>بذور</p></li><li dir="rtl"><p>ماء</p></li></ul>',
    ],
    [
      "Arabic items stand right to left, Latin items as before",
      "- بذور **الطماطم**\n- seeds\n1. ماء",
      '<ul><li dir="rtl"><p>بذور <strong>الطماطم</strong></p></li><li><p>seeds</p></li></ul><ol><li data-pemro-list-start="1" dir="rtl"><p>ماء</p></li></ol>',
    ],
    [
      "a left-to-right mark sets the line's direction, a mark alone parts blocks",
      "\u200Eنص\n\u200F\n\u061C> قال",
      '<p dir="ltr">نص</p><blockquote><p dir="rtl">قال</p></blockquote>',
    ],
    ["embeddings and overrides are dropped", "\u202Eabc\u202C \u202Ax\u202B\u202D", "<p>abc x</p>"],
    [
      "isolates stay when they balance on their line",
      "a \u2067ب\u2069 c \u2068\u2066d\u2069\u2069",
      "<p>a \u2067ب\u2069 c \u2068\u2066d\u2069\u2069</p>",
    ],
    [
      "isolates that do not balance are dropped",
      "\u2069a \u2066b\n\u2067c\u2069\u2069 \u2068",
      "<p>a b</p><p>\u2067c\u2069</p>",
    ],
    ["controls inside code go too", "```\nif (x\u202E) {}\n```", "<pre><code>if (x) {}</code></pre>"],
  ])("Markdown right to left: %s", (_name, text, html) => {
    expect(convertText(text, { markdown: true })).toBe(html);
  });

  it("keeps a link as typed in plain text", () => {
    expect(convertText("[A](https://a.org)\n\nb")).toBe("<p>[A](https://a.org)</p><p></p><p>b</p>");
  });
});

describe("foreign HTML to note HTML", () => {
  it.each([
    [
      "own style of a block is not read",
      '<p style="font-weight:700">a</p><p><span style="font-weight:700">b</span></p>',
      "<p>a</p><p><strong>b</strong></p>",
    ],
    [
      "a table keeps its grid, short rows padded",
      "<table><tr><td> a </td><td>b\n c</td></tr><tr><td> </td></tr></table>",
      "<table><tbody><tr><td>a</td><td>b c</td></tr><tr><td><br></td><td><br></td></tr></tbody></table>",
    ],
    [
      "a header row, and spans keeping their content in their first place",
      '<table><thead><tr><th colspan="2">H</th></tr></thead><tr><td rowspan="2">x</td><td>y</td></tr><tr><td>z</td></tr></table>',
      '<table data-table-attr="header=1"><thead><tr><th scope="col">H</th><th scope="col"><br></th></tr></thead>' +
        "<tbody><tr><td>x</td><td>y</td></tr><tr><td><br></td><td>z</td></tr></tbody></table>",
    ],
    [
      "a cell's paragraphs become its lines, a table inside it rows of text",
      "<table><tr><td><p>a</p><p><b>b</b></p><table><tr><td>c</td><td>d</td></tr></table></td></tr></table>",
      "<table><tbody><tr><td>a<br><strong>b</strong><br>c\td</td></tr></tbody></table>",
    ],
    [
      "a grid larger than a note table holds is kept as rows of text",
      '<table><tr><td colspan="40000">wide</td></tr><tr><td colspan="40000">x</td></tr></table>',
      "<p>wide</p><p>x</p>",
    ],
    [
      "an icon's title never becomes text",
      '<p><span class="note-tag-icon -normal"><svg><title>Checked</title></svg></span>kept</p>',
      "<p>kept</p>",
    ],
    [
      "links by top-level domain",
      '<p><a href="https://x.example">a</a> <a href="https://x.com/p">b</a> <a href="#top">c</a></p>',
      '<p>a <a href="https://x.com/p">b</a> <a href="#top">c</a></p>',
    ],
    [
      "scripts vanish, images need an accepted source and take lines of their own",
      '<script>x</script><p><img src="javascript:1">t<img src="https://e.com/i.png" alt="i"></p>',
      '<p>t</p><p><img src="https://e.com/i.png" alt="i"></p>',
    ],
    [
      "checkbox paragraph with its continuation",
      "<p>☐ buy milk</p><p>  2 litres</p><p>next</p>",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>buy milk</p><p>2 litres</p></li></ul><p>next</p>',
    ],
    [
      "lists with values and checkboxes",
      '<ol start="3"><li>a</li><li value="9">b</li></ol><ul><li><input type="checkbox" checked> t</li></ul>',
      '<ol><li data-pemro-list-start="3"><p>a</p></li><li data-pemro-list-start="9"><p>b</p></li></ol>' +
        '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>t</p></li></ul>',
    ],
    ["nested divs and loose text", "<div><div><p>a</p></div>loose</div>", "<p>a</p><p>loose</p>"],
    [
      "colour and background spans",
      '<p><span style="color: red; background-color: yellow">x</span></p>',
      '<p><mark data-color="yellow" style="background-color: yellow"><span style="color: red">x</span></mark></p>',
    ],
  ])("%s", (_name, html, expected) => {
    expect(convertForeignHtml(html)).toBe(expected);
  });

  // Paragraphs of text are laid out from the converted text; inside a quote the same paragraphs
  // are read back as nodes. Either way a cell holds the same lines.
  it.each([
    ["lines, formatting and breaks", "<p>a &amp; <b>b</b></p><p>c<br>d</p>"],
    ["blank paragraphs", "<p> </p><p>\u00a0</p><p><br></p><p>x</p>"],
    ["quotes in attributes", '<p><a href="https://x.com/?q=&quot;a&quot;&amp;b">l</a> &lt;t&gt;</p>'],
    [
      "a tagged paragraph",
      '<p><span class="note-tag-icon -normal"><svg viewBox="0 0 24 24"><path d="M12 18.26l-7.053 3.948 1.575-7.928z"/>' +
        "</svg></span>tagged</p><p>plain</p>",
    ],
    ["a picture between lines", '<p>before<img src="https://e.com/i.png" alt="">after</p>'],
  ])("a cell of %s holds the same lines read either way", (_name, cell) => {
    const table = (content: string) => convertForeignHtml(`<table><tr><td>${content}</td><td>b</td></tr></table>`);
    expect(table(cell)).toBe(table(`<blockquote>${cell}</blockquote>`));
    expect(table(cell)).not.toBe(table(""));
  });

  it.each([
    ["pemro://note/abc/block/7", true],
    ["pemro://note/abc/block/4294967295", false],
    ["pemro://guide/step_1/", true],
    ["mailto:a@b.de", true],
    ["mailto:a@b.zz", false],
    ["tel:+1", true],
    ["http://localhost:3000/x", true],
    ["http://10.0.0.1/", true],
    ["https://a.unknowntld", false],
    ["javascript:alert(1)", false],
    ["/local", true],
    ["#top", true],
    ["file:///etc/passwd", false],
  ])("link %s accepted: %s", (href, accepted) => {
    expect(acceptedLink(href)).toBe(accepted);
  });
});

const K = BlockKind;
const pages: Record<string, string> = JSON.parse(
  readFileSync(`${__dirname}/fixtures/onenote-pages.json`, "utf8"),
).pages;
const lineOf = (r: Pick<BlockRecord, "kind" | "text" | "tags">) => ({ kind: r.kind, text: r.text, tags: r.tags });

describe("OneNote pages as the converter gives them", () => {
  it("keeps a table's grid with its links, highlights, lines and lists, and turns tag icons into tasks and line tags", () => {
    const { html } = convertForeignPage(pages["table and tags"]);
    expect(html).not.toMatch(/Unchecked|Checked/);
    const [table, ...rest] = readNoteHtml(html);
    const t = table.table!;
    expect([table.kind, t.rows, t.cols]).toEqual([K.Table, 3, 3]);
    const cell = (row: number, col: number) => t.cells[row * t.cols + col].lines;
    const [country, region] = cell(1, 1);
    expect([country.text, country.marks]).toEqual([
      "United Kingdom",
      [{ k: MarkKind.Link, s: 0, e: 14, v: "https://en.wikipedia.org/wiki/United_Kingdom" }],
    ]);
    expect(region.text).toBe("Europe");
    // The cell keeps its shading; the others have no settings of their own.
    expect(t.cells.map((c) => c.attr)).toEqual(["", "", "", "", "bg=#fff2cc", "", "", "", ""]);
    expect(cell(1, 2)[0].marks).toEqual([{ k: MarkKind.Highlight, s: 0, e: 9, v: "rgb(255, 255, 0)" }]);
    expect(cell(2, 0).map((l) => [l.kind, l.text])).toEqual([
      [K.BulletItem, "first point"],
      [K.BulletItem, "second point"],
    ]);
    expect(cell(2, 2).map((l) => l.text)).toEqual([""]);
    expect(rest.map(lineOf)).toEqual([
      { kind: K.TaskItem, text: "Buy stamps", tags: [] },
      { kind: K.Paragraph, text: "This is tagged Important", tags: ["important"] },
      { kind: K.Paragraph, text: "An idea", tags: ["idea"] },
      { kind: K.Paragraph, text: "This is tagged Project A entry", tags: [] },
    ]);
  });

  // A cell as the converter writes it, and the settings the note's cell gets.
  const paragraph = (align: string, text: string) =>
    `<div class="outline-element"><p style="font-family: Calibri;${align ? ` text-align: ${align};` : ""}">${text}</p></div>`;
  it.each([
    [
      "a shaded heading, centred",
      `<td style="background: rgb(234, 236, 240); padding: 2pt;">${paragraph("center", "Rank")}</td>`,
      "align=2;bg=#eaecf0",
    ],
    [
      "a number set right in two lines",
      `<td>${paragraph("right", "1,234")}${paragraph("right", "56")}</td>`,
      "align=3",
    ],
    [
      "a number set right beside one whose line carries a tag",
      `<td>${paragraph("right", "1,234")}<ul class="tagged-list"><li class="outline-element" style="margin-left: 0px;">` +
        '<span style="text-align: right; color: red;"><span class="note-tag-icon -normal" data-tag-name="Important">' +
        '<svg viewBox="0 0 24 24"><path d="M3 3h18v18H3z"/></svg></span>56</span></li></ul></td>',
      "align=3",
    ],
    ["lines aligned apart", `<td>${paragraph("right", "1,234")}${paragraph("", "note")}</td>`, ""],
    ["an empty line beside a centred one", `<td>${paragraph("center", "x")}${paragraph("", "<br>")}</td>`, "align=2"],
    ["the cell's own alignment", '<td align="right" style="background-color: white">x</td>', "align=3;bg=#ffffff"],
    ["a shading that is no colour", '<td style="background: none">x</td>', ""],
  ])("keeps %s as the cell's settings", (_name, td, attr) => {
    const { html } = convertForeignPage(`<table cellpadding="0"><tr>${td}<td>b</td></tr></table>`);
    const [table] = readNoteHtml(html);
    expect(table.table!.cells.map((c) => c.attr)).toEqual([attr, ""]);
  });

  it("marks a line with the library's tag of the same name, else of the same shape, and never writes a tag's name", () => {
    const star = '<svg viewBox="0 0 24 24"><path d="M12 18.26l-7.053 3.948 1.575-7.928z"/></svg>';
    const question = '<svg viewBox="0 0 24 24"><path d="M11 16h2v2h-2zM12 4a4.5 4.5 0 0 1 2.3 8.4z"/></svg>';
    const square = '<svg viewBox="0 0 24 24"><title>Project A</title><path d="M3 3h18v18H3z"/></svg>';
    const line = (icon: string, text: string) => `<li class="outline-element">${icon}${text}</li>`;
    const page =
      '<ul class="tagged-list">' +
      line(`<span class="note-tag-icon -normal" data-tag-name="Important">${star}</span>`, "named and drawn") +
      line(`<span class="note-tag-icon -normal" data-tag-name=" remember  FOR later">${star}</span>`, "named only") +
      line(`<span class="note-tag-icon -normal" data-tag-name="Frage">${question}</span>`, "drawn only") +
      line(`<span class="note-tag-icon -normal" data-tag-name="Project A">${square}</span>`, "neither") +
      "</ul>" +
      '<div style="background-color: rgb(255,255,0)"><span class="note-tag-icon -none" data-tag-name="Remember for later"></span>' +
      "<p>a highlight tag</p></div>";
    const library: Record<string, string> = { important: "important", "remember for later": "later" };
    const lineTagNamed = (name: string) => library[name.trim().replace(/\s+/g, " ").toLowerCase()];
    const { html } = convertForeignPage(page, { lineTagNamed });
    expect(html).not.toMatch(/Project A|Frage|Remember for later/i);
    expect(readNoteHtml(html).map((r) => [r.text, r.tags])).toEqual([
      ["named and drawn", ["important"]],
      ["named only", ["later"]],
      ["drawn only", ["question"]],
      ["neither", []],
      ["a highlight tag", ["later"]],
    ]);
    // Without a tag of that name in the library a highlight tag marks nothing.
    expect(readNoteHtml(convertForeignPage(page).html).map((r) => r.tags)).toEqual([
      ["important"],
      ["important"],
      ["question"],
      [],
      [],
    ]);
  });

  it("marks a line whose tag the library lacks with a line tag made for its name, shape and colours", () => {
    const square = '<svg viewBox="0 0 24 24"><path d="M4 3h16a1 1 0 0 1 1 1v16z"/></svg>';
    const page =
      "<html><head><style>.icon-7 > svg, .icon-7 > img { fill: #db5b4d; }</style></head><body>" +
      '<ul class="tagged-list"><li class="outline-element"><span style="color: rgb(192, 0, 0);">' +
      `<span class="note-tag-icon icon-7 -large" data-tag-name="Project  A">${square}</span>first</span></li>` +
      `<li class="outline-element"><span class="note-tag-icon icon-7 -large" data-tag-name="Project A">${square}</span>second</li></ul>` +
      '<div style="background-color: rgb(255, 255, 0)"><span class="note-tag-icon -none" data-tag-name="Remember"></span>' +
      "<p>highlighted</p></div></body></html>";
    const made: [string, TagLook][] = [];
    const lineTagMade = (name: string, look: TagLook) => {
      made.push([name, look]);
      return name === "Remember" ? "mine-2" : "mine-1";
    };
    const { html } = convertForeignPage(page, { lineTagMade });
    expect(readNoteHtml(html).map((r) => [r.text, r.tags])).toEqual([
      ["first", ["mine-1"]],
      ["second", ["mine-1"]],
      ["highlighted", ["mine-2"]],
    ]);
    expect(made).toEqual([
      ["Project A", { icon: "bookmark", color: "#db5b4d", textColor: "#c00000" }],
      ["Project A", { icon: "bookmark", color: "#db5b4d" }],
      ["Remember", { icon: "bullet", highlightColor: "#ffff00" }],
    ]);
  });

  it("keeps a tag of its own name with a check box as both the task box and the line tag", () => {
    const box = (checked: boolean, name: string) =>
      `<span class="note-tag-icon -checkbox" role="checkbox" aria-checked="${checked}"${name ? ` data-tag-name="${name}"` : ""}>` +
      '<svg viewBox="0 0 24 24"><path d="M4 3h16a1 1 0 0 1 1 1v16z"/></svg></span>';
    const page =
      '<ul class="tagged-list">' +
      `<li class="outline-element">${box(false, "Project C")}call the printer</li>` +
      `<li class="outline-element">${box(true, "project  c")}send the proofs</li>` +
      `<li class="outline-element">${box(false, "To Do")}plain task</li>` +
      `<li class="outline-element">${box(true, "")}unnamed task</li></ul>`;
    const made: [string, TagLook][] = [];
    const lineTagMade = (name: string, look: TagLook) => {
      made.push([name, look]);
      return "project-c";
    };
    const { html } = convertForeignPage(page, { lineTagMade });
    expect(readNoteHtml(html).map((r) => [r.kind, r.text, r.tags, r.attr])).toEqual([
      [K.TaskItem, "call the printer", ["project-c"], ""],
      [K.TaskItem, "send the proofs", ["project-c"], "1"],
      [K.TaskItem, "plain task", [], ""],
      [K.TaskItem, "unnamed task", [], "1"],
    ]);
    expect(made.map(([name, look]) => [name, look.icon])).toEqual([
      ["Project C", "check"],
      ["project c", "check"],
    ]);
  });

  it("puts a printout's pages, placed by position alone, in the order they are seen", () => {
    const picture = (page: number, top: number, left = 0) =>
      `<img src="data:image/png;base64,${btoa(`page ${page}`)}" alt="page ${page}" style="position: absolute; left: ${left}px; top: ${top}px;" />`;
    const page =
      '<a class="attachment" href="data:application/octet-stream;base64,AAAA" download="plan.xps" data-size="3">plan.xps</a>' +
      picture(3, 2400) +
      picture(2, 1200) +
      picture(1, 0) +
      "<p>between</p>" +
      picture(5, 500, 900) +
      picture(4, 500, 10);
    const alts = readNoteHtml(convertForeignPage(page).html).flatMap((r) => (r.kind === K.Image ? [r.text] : []));
    expect(alts).toEqual(["page 1", "page 2", "page 3", "page 4", "page 5"]);
  });

  it("puts a printout's file after its pages, named by the page's title where OneNote numbered it", () => {
    const picture = (page: number, top: number) =>
      `<img src="data:image/png;base64,${btoa(`page ${page}`)}" alt="page ${page}" style="position: absolute; left: 0px; top: ${top}px;" />`;
    const file = (name: string) =>
      `<a class="attachment" href="data:application/octet-stream;base64,AAAA" download="${name}" data-size="1200000">` +
      `${name} <span class="attachment-size">(1.2 MB)</span></a>`;
    const printout = (name: string) =>
      convertForeignPage(
        `<html><head><title>Printed plan</title></head><body>${file(name)}${picture(2, 1200)}${picture(1, 0)}<p>after</p></body></html>`,
      );
    const lines = (name: string) =>
      readNoteHtml(printout(name).html).map((r) => (r.kind === K.Image ? r.text : r.text.trim()));
    expect(lines("{8B115CF1-94D7-4A8B-9A0B-0C6E8D5B1A23}.xps")).toEqual([
      "page 1",
      "page 2",
      "📎 Printed plan.xps, 1.2 MB — not imported",
      "after",
    ]);
    expect(printout("{8B115CF1-94D7-4A8B-9A0B-0C6E8D5B1A23}.xps").attachments).toEqual([
      { name: "Printed plan.xps", size: 1200000 },
    ]);
    // A file of a name of its own keeps it.
    expect(lines("budget.pdf")).toEqual(["page 1", "page 2", "📎 budget.pdf, 1.2 MB — not imported", "after"]);
  });

  it("makes a drawing an image line of its own script-free SVG with its size", () => {
    const [image] = readNoteHtml(convertForeignPage(pages.drawing).html);
    const data = JSON.parse(image.attr);
    expect([image.kind, data.displayWidth, data.displayHeight, data.intrinsicWidth]).toEqual([K.Image, 172, 204, 172]);
    const svg = atob(data.src.replace("data:image/svg+xml;base64,", ""));
    expect(svg).toMatch(
      /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="213.35 158.17 172 204" width="172" height="204"><path d="M 216 342 /,
    );
    expect(svg).toContain('stroke="rgb(49, 101, 187)"');
    expect(svg).not.toMatch(/style=|pointer-events/);
  });

  it.each([
    ["attachment", "Dude this is a super cool embedded doc.docx"],
    ["attachment, older converter", "attachment.docx"],
  ])("keeps a named line for the %s and reports it", (page, name) => {
    const converted = convertForeignPage(pages[page]);
    expect(readNoteHtml(converted.html).map((r) => r.text)).toEqual([`📎 ${name}, 12 KB — not imported`]);
    expect(converted.attachments).toEqual([{ name, size: 11791 }]);
  });

  it("keeps a real page's table with its pictures and its cells of several lines", () => {
    const [table] = readNoteHtml(convertForeignPage(pages["table of the basics page"]).html);
    const t = table.table!;
    expect([table.kind, t.rows, t.cols]).toEqual([K.Table, 10, 3]);
    const [picture] = t.cells[0].lines;
    expect([picture.kind, JSON.parse(picture.attr).alt]).toEqual([K.Image, expect.stringContaining("Shopping list")]);
    expect(t.cells[2].lines.map((l) => [l.kind, l.text])).toEqual([
      [K.Paragraph, "Remember everything"],
      [K.Paragraph, "▹Add Tags to any notes"],
      [K.Paragraph, "▹Make checklists and to-do lists"],
      [K.Paragraph, "▹Create your own custom tags"],
      [K.Image, ""],
    ]);
  });

  it("keeps the pictures, links and lines of a table inside a table cell, in order", () => {
    const png = "data:image/png;base64,iVBORw0KGgo=";
    const inner =
      '<table><tr><td><img src="' +
      png +
      '" alt="tips"></td><td><p><a href="https://www.onenote.com/tips">Tips</a></p>' +
      "<p>second line</p></td></tr><tr><td>plain</td><td>row</td></tr></table>";
    const page = `<table><tr><td><p>For more tips</p>${inner}</td><td>beside</td></tr></table>`;
    const [table] = readNoteHtml(convertForeignPage(page).html);
    const lines = table.table!.cells[0].lines;
    expect(lines.map((l) => [l.kind, l.text])).toEqual([
      [K.Paragraph, "For more tips"],
      [K.Image, ""],
      [K.Paragraph, "Tips"],
      [K.Paragraph, "second line"],
      [K.Paragraph, "plain\trow"],
    ]);
    expect(JSON.parse(lines[1].attr)).toEqual({ src: png, alt: "tips" });
    expect(lines[2].marks).toEqual([{ k: MarkKind.Link, s: 0, e: 4, v: "https://www.onenote.com/tips" }]);
  });

  it("reads back the same once the editor has written the note", () => {
    for (const [name, html] of Object.entries(pages)) {
      const records = readNoteHtml(convertForeignPage(html).html);
      const written = writeNoteHtml(recordsReader(records));
      expect([name, readNoteHtml(written)]).toEqual([name, records]);
      expect([name, writeNoteHtml(recordsReader(readNoteHtml(written)))]).toEqual([name, written]);
    }
  });

  it("comes out the same when converted in slices as at once", async () => {
    for (const html of Object.values(pages)) {
      expect(await convertForeignPageInSlices(html, {}, { budgetMs: 0 })).toEqual(convertForeignPage(html));
    }
  });
});

describe("pictures on text lines", () => {
  const png = "data:image/png;base64,iVBORw0KGgo=";
  const img = `<img src="${png}" alt="scan">`;
  const box =
    '<span class="note-tag-icon -checkbox -normal" role="checkbox" aria-checked="false"><svg><path d="M4 3h16z"/></svg></span>';
  const star = '<span class="note-tag-icon -normal"><svg><path d="M12 18.26l-7.053 3.948z"/></svg></span>';
  const I = BlockKind.Image;
  it.each([
    [
      "a to-do tag on a picture, as the converter writes it",
      `<div>${box}${img}</div>`,
      [
        [K.TaskItem, "", [], 0],
        [I, "scan", [], 1],
      ],
    ],
    [
      "a task item holding a picture, from an HTML file",
      `<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>${img}</p></li><li data-type="taskItem"><p>b</p></li></ul>`,
      [
        [K.TaskItem, "", [], 0],
        [I, "scan", [], 1],
        [K.TaskItem, "b", [], 0],
      ],
    ],
    ["a star on a picture", `<div>${star}${img}</div>`, [[I, "scan", ["important"], 0]]],
    [
      "a paragraph with text around a picture",
      `<p>see <a href="https://e.com/x"><b>this</b>${img}</a> here</p>`,
      [
        [K.Paragraph, "see this", [], 0],
        [I, "scan", [], 0],
        [K.Paragraph, "here", [], 0],
      ],
    ],
    [
      "a quote holding a picture",
      `<blockquote><p>said ${img} then</p><p>more</p></blockquote>`,
      [
        [K.Quote, "said then", [], 0],
        [I, "scan", [], 0],
        [K.Quote, "more", [], 0],
      ],
    ],
    [
      "a numbered item in a nested list",
      `<ol><li>a<ol><li>b ${img}</li><li>c</li></ol></li><li>d</li></ol>`,
      [
        [K.OrderedItem, "a", [], 0],
        [K.OrderedItem, "b", [], 1],
        [I, "scan", [], 2],
        [K.OrderedItem, "c", [], 1],
        [K.OrderedItem, "d", [], 0],
      ],
    ],
  ])("%s keeps the picture through every save", (_name, page, lines) => {
    const records = readNoteHtml(convertForeignPage(page).html);
    expect(records.map((r) => [r.kind, r.text, r.tags, r.indent])).toEqual(lines);
    const image = records.find((r) => r.kind === I)!;
    expect(JSON.parse(image.attr).src).toBe(png);
    // What an edit writes reads back the same.
    const written = writeNoteHtml(recordsReader(records));
    expect(readNoteHtml(written)).toEqual(records);
  });

  it("numbers the items after a picture on from where they were", () => {
    const records = readNoteHtml(convertForeignPage(`<ol start="4"><li>a ${img}</li><li>b</li></ol>`).html);
    expect(records.map((r) => [r.kind, r.listStart])).toEqual([
      [K.OrderedItem, 4],
      [BlockKind.Image, 0],
      [K.OrderedItem, 5],
    ]);
  });
});

describe("what a page carries besides text", () => {
  it.each([
    [
      "a download link",
      '<p><a href="report%20v2.docx" download>report v2.docx (876 KB)</a></p>',
      "📎 report v2.docx, 876 KB — not imported",
      { name: "report v2.docx", size: 876000 },
    ],
    [
      "a link naming its download",
      '<a href="x" download="plan.pdf" data-size="2048">plan</a>',
      "📎 plan.pdf, 2 KB — not imported",
      { name: "plan.pdf", size: 2048 },
    ],
    [
      "an embedded file",
      '<embed src="data:application/pdf;base64,AAAA" />',
      "📎 attachment.pdf, 3 B — not imported",
      { name: "attachment.pdf", size: 3 },
    ],
    [
      "an embedded file known by its bytes",
      `<embed src="data:application/octet-stream;base64,${btoa("PK\x03\x04....xl/workbook.xml")}" />`,
      "📎 attachment.xlsx, 23 B — not imported",
      { name: "attachment.xlsx", size: 23 },
    ],
    [
      "a recording",
      '<audio controls src="data:audio/mpeg;base64,AAAAAA=="></audio>',
      "📎 attachment.mp3, 4 B — not imported",
      { name: "attachment.mp3", size: 4 },
    ],
  ])("%s becomes a named line", (_name, html, line, attachment) => {
    const page = convertForeignPage(html);
    expect([page.html, page.attachments]).toEqual([`<p>${line}</p>`, [attachment]]);
  });

  // The same sizes as the converter says them (file_size_text in its tests).
  it.each([
    [1, "1 B"],
    [999, "999 B"],
    [1023, "1 KB"],
    [158112, "158 KB"],
    [999499, "999 KB"],
    [1153434, "1.2 MB"],
    [20000000, "20 MB"],
    [3260000000, "3.3 GB"],
  ])("says %i bytes as %s", (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });

  it("keeps an attached picture as a picture named by its file, and any other attachment as a line", () => {
    const jpeg = `data:image/jpeg;base64,${btoa("\xff\xd8\xff\xe0 picture")}`;
    const page = convertForeignPage(
      `<div><a class="attachment" href="${jpeg}" download="img7.jpg" data-size="158112">img7.jpg <span>(158 KB)</span></a></div>` +
        '<div><a class="attachment" href="data:image/svg+xml;base64,PHN2Zy8+" download="logo.svg" data-size="6">logo.svg</a></div>',
    );
    const [picture, line] = readNoteHtml(page.html);
    expect([picture.kind, picture.text]).toEqual([K.Image, "img7.jpg"]);
    expect(page.html).toContain(`src="${jpeg}"`);
    expect([line.kind, line.text]).toEqual([K.Paragraph, "📎 logo.svg, 6 B — not imported"]);
    expect(page.attachments).toEqual([{ name: "logo.svg", size: 6 }]);
  });

  it("writes the attachment line the caller gives", () => {
    const page = convertForeignPage('<embed src="data:text/plain;base64,QQ==">', {
      unnamedAttachment: "مرفق",
      attachmentLine: (name, size) => `${name}|${size}`,
    });
    expect(page.html).toBe("<p>مرفق.txt|1</p>");
  });
});

describe("deep and long pages", () => {
  const nested = (depth: number, inner: string) => "<div>".repeat(depth) + inner + "</div>".repeat(depth);

  it("reads nesting past the cap as the plain text of the deepest block it reaches, at once and in slices", async () => {
    const html = nested(
      MAX_IMPORT_DEPTH + 400,
      "<p>deep <b>bold</b></p><script>hidden()</script><ul><li>item</li></ul>",
    );
    expect(convertForeignHtml(html)).toBe("<p>deep bold item</p>");
    expect((await convertForeignPageInSlices(html)).html).toBe("<p>deep bold item</p>");
    expect(convertForeignHtml(nested(MAX_IMPORT_DEPTH - 10, "<p>a <b>b</b></p>"))).toBe("<p>a <strong>b</strong></p>");
  });

  it.each([
    [
      "nesting past the cap loses its deeper tags, not its text",
      "<div><span>a<div>b</div></span></div>c",
      2,
      "<div><span>ab</span></div>c",
    ],
    ["an end tag closes what it matches", "<div><b>a</div><div>b</div>", 2, "<div><b>a</div><div>b</div>"],
    [
      "tags in scripts, styles and comments are not counted",
      "<div><!--<div>--><script>'<div>'</script><div>x</div></div>",
      1,
      "<div><!--<div>--><script>'<div>'</script>x</div>",
    ],
    ["attributes holding > are read whole", '<div title="a>b"><div>x</div></div>', 1, '<div title="a>b">x</div>'],
  ])("%s", (_name, html, cap, expected) => {
    expect(runAtOnce(capNesting(html, cap))).toBe(expected);
  });

  it("pauses between slices and stops at the first pause after a cancel", async () => {
    let pauses = 0;
    const html = "<p>x</p>".repeat(2000);
    const slicing = {
      budgetMs: 0,
      pause: async () => {
        pauses++;
      },
      isCancelled: () => pauses >= 3,
    };
    await expect(convertForeignPageInSlices(html, {}, slicing)).rejects.toThrow(CANCELLED);
    expect(pauses).toBe(3);
  });
});
