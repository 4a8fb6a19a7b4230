// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { MarkKind, type BlockRecord } from "./model";
import { notePieces, readNoteHtml } from "./reader";

const K = BlockKind;

function summary(records: BlockRecord[]) {
  return records.map((r) => ({ kind: r.kind, text: r.text, id: r.id }));
}

describe("note HTML reader", () => {
  it.each([
    ["empty text", "", [{ kind: K.Paragraph, text: "", id: 1 }]],
    ["empty paragraph", "<p><br></p>", [{ kind: K.Paragraph, text: "", id: 1 }]],
    [
      "plain br joins, soft break stays",
      '<p>a<br>b</p><p>c<br data-pemro-soft-break="true">d</p>',
      [
        { kind: K.Paragraph, text: "ab", id: 1 },
        { kind: K.Paragraph, text: "c\nd", id: 2 },
      ],
    ],
    ["line feeds in text nodes are dropped", "<p>a\nb</p>", [{ kind: K.Paragraph, text: "ab", id: 1 }]],
    [
      "scripts and styles contribute nothing",
      "<script>x</script><style>p{}</style><p>a<script>y</script></p><noscript>n</noscript>",
      [{ kind: K.Paragraph, text: "a", id: 1 }],
    ],
    [
      "missing ids fill the gaps",
      '<p data-pemro-block-id="1">a</p><p>b</p><p data-pemro-block-id="3">c</p><p>d</p><p>e</p>',
      [
        { kind: K.Paragraph, text: "a", id: 1 },
        { kind: K.Paragraph, text: "b", id: 2 },
        { kind: K.Paragraph, text: "c", id: 3 },
        { kind: K.Paragraph, text: "d", id: 4 },
        { kind: K.Paragraph, text: "e", id: 5 },
      ],
    ],
    [
      "ids that are not whole numbers in range get fresh ones",
      '<p data-pemro-block-id="0">a</p><p data-pemro-block-id="4294967295">b</p><p data-pemro-block-id="2.5">c</p>',
      [
        { kind: K.Paragraph, text: "a", id: 1 },
        { kind: K.Paragraph, text: "b", id: 2 },
        { kind: K.Paragraph, text: "c", id: 3 },
      ],
    ],
    [
      "callout comes back as a callout",
      '<blockquote data-callout="true"><p>c</p></blockquote><blockquote><p>q</p><h2>r</h2></blockquote>',
      [
        { kind: K.Callout, text: "c", id: 1 },
        { kind: K.Quote, text: "q", id: 2 },
        { kind: K.Quote, text: "r", id: 3 },
      ],
    ],
    [
      "video of an unknown provider gives nothing",
      '<div data-pemro-video-id="1" data-pemro-video-provider="other"></div><hr>',
      [{ kind: K.Divider, text: "", id: 1 }],
    ],
    [
      "loose text is kept as paragraphs",
      "lead<div><p>a</p> tail </div>",
      [
        { kind: K.Paragraph, text: "lead", id: 1 },
        { kind: K.Paragraph, text: "a", id: 2 },
        { kind: K.Paragraph, text: "tail", id: 3 },
      ],
    ],
  ] as [string, string, ReturnType<typeof summary>][])("%s", (_name, html, expected) => {
    expect(summary(readNoteHtml(html))).toEqual(expected);
  });

  it("reads inline marks, the element's own style giving none", () => {
    const [a, b, c, d] = readNoteHtml(
      '<p>x<span style="font-weight:500">y</span></p><p><b>a<span style="font-weight:normal">b</span></b></p>' +
        '<p style="color:red">plain</p><p><a href="https://x.example/#x"><em>l</em></a><mark>m</mark><span style="font-size:12pt">s</span></p>',
    );
    expect(a.marks).toEqual([{ k: MarkKind.Bold, s: 1, e: 2, v: "500" }]);
    expect(b.marks).toEqual([
      { k: MarkKind.Bold, s: 0, e: 1, v: "" },
      { k: MarkKind.Bold, s: 1, e: 2, v: "400" },
    ]);
    expect(c.marks).toEqual([]);
    expect(d.marks).toEqual([
      { k: MarkKind.Italic, s: 0, e: 1, v: "" },
      { k: MarkKind.Link, s: 0, e: 1, v: "https://x.example/#x" },
      { k: MarkKind.Highlight, s: 1, e: 2, v: "#fff3a3" },
      { k: MarkKind.FontSize, s: 2, e: 3, v: "16px" },
    ]);
  });

  it("merges marks that touch and keeps marks across a soft break", () => {
    const [p] = readNoteHtml('<p><b>a</b><b>b<br data-pemro-soft-break="true">c</b></p>');
    expect(p.text).toBe("ab\nc");
    expect(p.marks).toEqual([{ k: MarkKind.Bold, s: 0, e: 4, v: "" }]);
  });

  it("reads common attributes, tags and marker styles", () => {
    const [p] = readNoteHtml(
      '<p data-pemro-tags="important,speech,important,-x" data-pemro-indent="12" ' +
        'style="text-align:center" dir="rtl" data-pemro-marker-color="#f00" data-pemro-marker-style="s=100;hd=9;zz=1;b=1">t</p>',
    );
    expect(p).toMatchObject({
      tags: ["important", "weird"],
      indent: 8,
      align: 2,
      dir: 2,
      attr: "\u001estyle:c=%23f00;s=72",
    });
  });

  it("reads lists with depths, explicit indents, starts and checkboxes", () => {
    const records = readNoteHtml(
      '<ul><li>a<ul><li data-indent="1">b</li></ul></li></ul><ol><li data-pemro-list-start="3" data-pemro-list-style="ordered-style:dash">c</li>' +
        '<ol><li>d</li></ol></ol><ul><li data-type="taskItem" data-checked="true"><p>e</p></li></ul>' +
        '<ul><li><label><input type="checkbox" checked></label>f</li></ul><ul><li data-pemro-bullet="alpha:upper" data-bullet="A.">g</li></ul>',
    );
    expect(records.map((r) => [r.kind, r.text, r.indent, r.attr, r.listStart])).toEqual([
      [K.BulletItem, "a", 0, "", 0],
      [K.BulletItem, "b", 1, "", 0],
      [K.OrderedItem, "c", 0, "ordered-style:dash", 3],
      [K.OrderedItem, "d", 1, "", 0],
      [K.TaskItem, "e", 0, "1", 0],
      [K.TaskItem, "f", 0, "1", 0],
      [K.BulletItem, "g", 0, "alpha:upper", 0],
    ]);
  });

  it("reads images, figures and code, restoring the attributes the writer puts on them", () => {
    const [img, fig, code] = readNoteHtml(
      '<p data-pemro-block-id="7" data-pemro-indent="2" data-pemro-tags="idea" style="text-align:center"><img src="a.png" width="720" height="405" alt="x"></p>' +
        '<figure data-pemro-block-id="8"><img src="b.png" data-iw="200" data-ih="100" width="-1"></figure>' +
        '<pre data-pemro-indent="1" dir="ltr"><code class="lang-TS">a\nb</code></pre>',
    );
    expect(img).toMatchObject({ kind: K.Image, id: 7, indent: 2, align: 2, tags: ["idea"], text: "x" });
    expect(JSON.parse(img.attr)).toEqual({ src: "a.png", displayWidth: 720, displayHeight: 405, alt: "x" });
    expect(fig).toMatchObject({ kind: K.Image, id: 8 });
    expect(JSON.parse(fig.attr)).toEqual({ src: "b.png", intrinsicWidth: 200, intrinsicHeight: 100, aspectRatio: 2 });
    expect(code).toMatchObject({ kind: K.CodeBlock, text: "a\nb", attr: "typescript", indent: 1, dir: 1 });
  });

  it("reads tables: header from thead, padded rows, lines from br and listed nodes", () => {
    const [t] = readNoteHtml(
      '<table data-table-attr="cols=50"><thead><tr><th>h</th></tr></thead><tbody>' +
        "<tr><td><p>a</p><p>b</p></td><td>a<br>b<h2>c</h2><br>d</td></tr><tr><td>\n  <b>x</b> <i>y</i>\n</td><td> <s>z</s></td></tr>" +
        "</tbody></table>",
    );
    expect(t.kind).toBe(K.Table);
    expect(t.attr).toBe("cols=50;header=1");
    expect(t.table!.rows).toBe(3);
    expect(t.table!.cols).toBe(2);
    const texts = t.table!.cells.map((c) => c.lines.map((l) => `${l.kind}:${l.text}`));
    // The space between two inline elements is text, and so is a space on one line with the cell's
    // first element (as the writer puts it before a marked run); laid-out white space is not.
    expect(texts).toEqual([["0:h"], ["0:"], ["0:ab"], ["0:a", "0:b", "2:c", "0:d"], ["0:x y"], ["0: z"]]);
  });

  it("normalises Tasks data", () => {
    const tasks = Array.from({ length: 250 }, (_, i) => ({ id: `task${i}`, title: `t${i}`, steps: [] as unknown[] }));
    tasks[0].steps = [{ id: "x", text: "s", done: true }];
    const html =
      `<div data-pemro-tasks="${JSON.stringify({ v: 1, tasks }).replace(/"/g, "&quot;")}"><h3>ignored</h3></div>` +
      '<div data-pemro-tasks="not json"></div>';
    const [a, b] = readNoteHtml(html);
    const data = JSON.parse(a.attr);
    expect(data.tasks).toHaveLength(200);
    expect(data.tasks[0].done).toBe(true);
    expect(data.tasks[0].steps[0].id).toMatch(/^[a-z0-9]{8}$/);
    expect(JSON.parse(b.attr)).toEqual({ v: 1, title: "", tasks: [] });
  });
});

describe("reading a note in pieces", () => {
  function inPieces(html: string): { records: BlockRecord[]; calls: number } {
    let records: BlockRecord[] = [];
    let calls = 0;
    for (const piece of notePieces(html, undefined, 1)) {
      calls++;
      records = piece.first ? piece.records : [...records, ...piece.records];
    }
    return { records, calls };
  }

  it.each([
    ["blocks without ids", "<p>a</p><h1>b</h1><ul><li>c</li><li>d</li></ul>", 3],
    [
      "ids filled in around ids of later pieces",
      '<p data-pemro-block-id="2">a</p><p>b</p><p>c</p><p data-pemro-block-id="1">d</p>',
      4,
    ],
    // Read again whole, once the pieces showed the named id held back a number.
    ["an id named on what is not a block", '<p>a</p><p><span data-pemro-block-id="1">x</span></p><p>b</p>', 4],
    [
      "an id named only later, once",
      '<p>a</p><p>b</p><p data-pemro-block-id="1">c</p><p data-pemro-block-id="1">d</p>',
      4,
    ],
    ["a block id the reader does not take", '<p>a</p><p data-pemro-block-id="99999999999">b</p><p>c</p>', 3],
    ["pieces of white space and loose text", "  <p>a</p>\n <p>b</p> x <p>c</p>", 3],
    ["only white space", " \n ", 1],
    ["markup that cannot be cut", "<p>a<p>b<p>c", 1],
  ])("%s: the records and ids of the whole", (_name, html, calls) => {
    const read = inPieces(html);
    expect(read.records).toEqual(readNoteHtml(html));
    expect(read.calls).toBe(calls);
  });
});
