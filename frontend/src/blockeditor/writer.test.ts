import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { beforeAll, describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { MARKER_SEPARATOR, MarkKind, line, type BlockRecord, type Mark } from "./model";
import { generateDocument, generateNote } from "../../test/roundTrip";
import { documentOf, engineBuilt, loadTestEngine } from "../../test/testEngine";
import { writeNoteHtml, type DocumentReader } from "./writer";

const K = BlockKind;
const P = (text: string, extra: Partial<BlockRecord> = {}) => line(K.Paragraph, text, extra);
const mark = (k: MarkKind, s: number, e: number, v = ""): Mark => ({ k, s, e, v });

function write(records: BlockRecord[]): string {
  const doc = documentOf(records);
  try {
    return writeNoteHtml(doc);
  } finally {
    doc.free();
  }
}

describe.skipIf(!engineBuilt)("note HTML writer", () => {
  beforeAll(loadTestEngine);

  const cases: [string, BlockRecord[], string][] = [
    ["empty paragraph", [P("")], "<p><br></p>"],
    [
      "empty heading, bullet and task",
      [line(K.Heading2, ""), line(K.BulletItem, ""), line(K.TaskItem, "")],
      '<h2></h2><ul><li></li></ul><ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p><br></p></li></ul>',
    ],
    ["soft break", [P("a\nb")], '<p>a<br data-pemro-soft-break="true">b</p>'],
    [
      "nested bullets",
      [line(K.BulletItem, "a"), line(K.BulletItem, "b", { indent: 1 })],
      '<ul><li>a<ul><li data-indent="1">b</li></ul></li></ul>',
    ],
    ["first item deep", [line(K.BulletItem, "x", { indent: 2 })], '<ul><li data-indent="2">x</li></ul>'],
    [
      "ordered start and marker types",
      [
        line(K.OrderedItem, "a", { listStart: 3 }),
        line(K.OrderedItem, "b", { indent: 1 }),
        line(K.OrderedItem, "c", { indent: 2 }),
        line(K.OrderedItem, "d", { indent: 3 }),
      ],
      '<ol start="3"><li data-pemro-list-start="3">a<ol type="a"><li data-indent="1">b<ol type="i">' +
        '<li data-indent="2">c<ol><li data-indent="3">d</li></ol></li></ol></li></ol></li></ol>',
    ],
    [
      "list of another type at the same indent closes the list",
      [line(K.BulletItem, "a"), line(K.TaskItem, "b", { attr: "1" }), line(K.BulletItem, "c", { attr: "◦" })],
      '<ul><li>a</li></ul><ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>b</p></li></ul>' +
        '<ul><li data-bullet="◦">c</li></ul>',
    ],
    [
      "lettered bullets count their run",
      [
        line(K.BulletItem, "a", { attr: "alpha:upper" }),
        P(""),
        line(K.BulletItem, "b", { attr: "alpha:upper" }),
        P("x"),
        line(K.BulletItem, "c", { attr: "alpha:upper" }),
      ],
      '<ul><li data-pemro-bullet="alpha:upper" data-bullet="A.">a</li></ul><p><br></p>' +
        '<ul><li data-pemro-bullet="alpha:upper" data-bullet="B.">b</li></ul><p>x</p>' +
        '<ul><li data-pemro-bullet="alpha:upper" data-bullet="A.">c</li></ul>',
    ],
    [
      "quote and callout",
      [line(K.Quote, "q", { id: 4 }), line(K.Callout, "", { attr: "🔥" })],
      '<blockquote><p data-pemro-block-id="4">q</p></blockquote><blockquote data-callout="true" data-pemro-callout-emoji="🔥"><p><br></p></blockquote>',
    ],
    [
      "code blocks and languages",
      [
        line(K.CodeBlock, "a < b\nc", { attr: "JS" }),
        line(K.CodeBlock, "", { attr: "text" }),
        line(K.CodeBlock, "x", { attr: "cobol" }),
      ],
      '<pre><code class="language-javascript">a &lt; b\nc</code></pre><pre><code class="language-plaintext"></code></pre>' +
        "<pre><code>x</code></pre>",
    ],
    [
      "common attributes in order",
      [P("x", { id: 9, tags: ["important", "speech", "important", "no tag"], indent: 2, align: 3, dir: 2 })],
      '<p data-pemro-block-id="9" data-pemro-tags="important,weird" data-pemro-indent="2" style="text-align:right" dir="rtl">x</p>',
    ],
    [
      "escaping of text and attributes",
      [P(`<a href="x">&'`, { marks: [mark(MarkKind.Link, 0, 1, `https://e.com/?a=1&b='"`)] })],
      `<p><a href="https://e.com/?a=1&amp;b=&#39;&quot;">&lt;</a>a href=&quot;x&quot;&gt;&amp;'</p>`,
    ],
    [
      "every mark nests in its fixed order",
      [
        P("x", {
          marks: [
            mark(MarkKind.Link, 0, 1, "https://t.example/"),
            mark(MarkKind.FontFamily, 0, 1, "inter"),
            mark(MarkKind.Code, 0, 1),
            mark(MarkKind.Bold, 0, 1),
            mark(MarkKind.Strike, 0, 1),
            mark(MarkKind.Italic, 0, 1),
            mark(MarkKind.Underline, 0, 1),
            mark(MarkKind.Color, 0, 1, "rgb(1, 2, 3)"),
            mark(MarkKind.Highlight, 0, 1, "#ff0"),
            mark(MarkKind.FontSize, 0, 1, "18px"),
          ],
        }),
      ],
      '<p><a href="https://t.example/"><span style="color:rgb(1, 2, 3);background-color:#ff0;font-size:18px;font-family:&#39;Inter&#39;, ' +
        '&#39;Segoe UI&#39;, system-ui, -apple-system, sans-serif"><strong><em><u><s><code>x</code></s></u></em></strong></span></a></p>',
    ],
    [
      "bold weights and pieces",
      [
        P("abcd", {
          marks: [
            mark(MarkKind.Bold, 0, 2, "500"),
            mark(MarkKind.Bold, 1, 3, "800"),
            mark(MarkKind.FontFamily, 3, 4, "nope"),
          ],
        }),
      ],
      '<p><span style="font-weight:500">a</span><span style="font-weight:500">b</span><strong style="font-weight:800">c</strong>' +
        '<span style="font-family:">d</span></p>',
    ],
    [
      "marker styles",
      [
        P("p", { attr: `${MARKER_SEPARATOR}style:c=%23f00;b=1;s=20;hd=2` }),
        line(K.BulletItem, "b", { attr: `▸${MARKER_SEPARATOR}style:c=red;b=1` }),
        line(K.OrderedItem, "o", { attr: `ordered-style:dash${MARKER_SEPARATOR}color:#00f` }),
      ],
      '<p data-pemro-marker-color="#f00" data-pemro-marker-style="s=20;hd=2">p</p>' +
        '<ul><li data-bullet="▸" data-pemro-marker-color="red" data-pemro-marker-style="b=1">b</li></ul>' +
        '<ol><li data-pemro-list-style="ordered-style:dash" data-pemro-marker-color="#00f">o</li></ol>',
    ],
    [
      "folded heading and divider",
      [line(K.Heading4, "h", { attr: "folded", id: 2 }), line(K.Divider, "", { id: 3, indent: 1 })],
      '<h4 data-pemro-block-id="2" data-pemro-folded="true">h</h4><hr data-pemro-block-id="3" data-pemro-indent="1">',
    ],
    [
      "image",
      [
        line(K.Image, "cat", {
          id: 7,
          attr: JSON.stringify({
            src: "asset://ab.png",
            w: 719.6,
            h: 405,
            iw: 1440,
            ih: 810,
            bytes: 2048,
            caption: "C'a",
          }),
        }),
      ],
      '<p data-pemro-block-id="7"><img src="asset://ab.png" alt="cat" width="720" height="405" data-iw="1440" data-ih="810" ' +
        'data-file-size="2048" data-caption="C&#39;a"></p>',
    ],
    [
      "image address as attr",
      [line(K.Image, "", { attr: "https://e.com/a.png" })],
      '<p><img src="https://e.com/a.png" alt=""></p>',
    ],
    [
      "video",
      [
        line(K.Video, "", {
          attr: JSON.stringify({ provider: "vimeo", videoId: "12", url: "https://vimeo.com/12", displayWidth: 640.4 }),
        }),
      ],
      '<div data-pemro-video-placeholder="true" data-pemro-video-provider="vimeo" data-pemro-video-id="12" ' +
        `data-pemro-video-url="https://vimeo.com/12" data-pemro-video-width="640" data-pemro-video-ratio="${16 / 9}"></div>`,
    ],
    [
      "nothing to write",
      [line(K.Image, ""), line(K.Video, "", { attr: '{"provider":"other","videoId":"1"}' })],
      "<p></p>",
    ],
  ];
  it.each(cases)("%s", (_name, records, html) => {
    expect(write(records)).toBe(html);
  });

  it("writes tables with a header row, cell attrs and every kind of cell line", () => {
    const cellLine = (kind: BlockKind, text: string, extra: Partial<BlockRecord> = {}) => line(kind, text, extra);
    const table = line(K.Table, "", {
      id: 5,
      attr: 'header=1;cols=100,"200"',
      table: {
        rows: 2,
        cols: 2,
        cells: [
          { attr: "align=2", lines: [cellLine(K.Heading1, "H", { dir: 2 })] },
          { attr: "", lines: [] },
          {
            attr: "",
            lines: [
              cellLine(K.Paragraph, "a"),
              cellLine(K.Paragraph, "b", { tags: ["idea"] }),
              cellLine(K.CodeBlock, "x", { attr: "py" }),
              cellLine(K.CodeBlock, "y"),
              cellLine(K.OrderedItem, "o", { indent: 1 }),
              cellLine(K.TaskItem, "t", { attr: "1" }),
            ],
          },
          {
            attr: "",
            lines: [cellLine(K.Image, "", { attr: '{"src":"a\\"b.png","w":10}' }), cellLine(K.Paragraph, "")],
          },
        ],
      },
    });
    expect(write([table])).toBe(
      '<table data-pemro-block-id="5" data-table-attr="header=1;cols=100,&quot;200&quot;"><thead><tr>' +
        '<th scope="col" data-cell-attr="align=2"><h1 dir="rtl">H</h1></th><th scope="col"><br></th></tr></thead><tbody><tr>' +
        '<td>a<br><span data-pemro-tags="idea">b</span><pre><code class="language-python">x\ny</code></pre>' +
        '<ol><li data-indent="1" style="list-style-type:lower-alpha">o</li></ol>' +
        '<ul data-type="taskList"><li data-type="taskItem" data-checked="true">t</li></ul></td>' +
        '<td><img src="a&quot;b.png" alt="" width="10"><br></td></tr></tbody></table>',
    );
  });

  it("writes Tasks blocks with their data and a readable copy", () => {
    const data = {
      v: 1,
      title: "Week <1>",
      tasks: [
        {
          id: "task1",
          title: "Buy",
          description: "milk\n\n& eggs",
          done: false,
          steps: [
            { id: "step1", text: "", done: true },
            { id: "step2", text: "b", done: false },
          ],
        },
      ],
    };
    expect(write([line(K.Tasks, "", { id: 3, attr: JSON.stringify(data) })])).toBe(
      `<div data-pemro-block-id="3" data-pemro-tasks="{&quot;v&quot;:1,&quot;title&quot;:&quot;Week &lt;1&gt;&quot;,` +
        `&quot;tasks&quot;:[{&quot;id&quot;:&quot;task1&quot;,&quot;title&quot;:&quot;Buy&quot;,&quot;description&quot;:` +
        `&quot;milk\\n\\n&amp; eggs&quot;,&quot;done&quot;:false,&quot;steps&quot;:[{&quot;id&quot;:&quot;step1&quot;,` +
        `&quot;text&quot;:&quot;&quot;,&quot;done&quot;:true},{&quot;id&quot;:&quot;step2&quot;,&quot;text&quot;:&quot;b&quot;,` +
        `&quot;done&quot;:false}]}]}"><h3>Week &lt;1&gt;</h3><ul data-type="taskList"><li data-type="taskItem" data-checked="false">` +
        `<p>Buy</p><p data-pemro-task-description="">milk</p><p data-pemro-task-description="">&amp; eggs</p>` +
        `<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p><br></p></li>` +
        `<li data-type="taskItem" data-checked="false"><p>b</p></li></ul></li></ul></div>`,
    );
  });

  // The whole note is written from one read of every block; each block's own accessors are the
  // reference, and the one read is refused where it would not give the same texts.
  it.each([
    ...Array.from({ length: 30 }, (_, i): [string, BlockRecord[], boolean] => [
      `document ${i + 1}`,
      generateDocument(i + 1),
      true,
    ]),
    ["a long generated note", generateNote(400), true],
    [
      "emoji beyond the basic plane, Arabic and marks",
      [P("😀 مرحبا 𝄞", { marks: [mark(MarkKind.Bold, 0, 2)], tags: ["a"] })],
      true,
    ],
    ["a numbered list going on past an empty line", [line(K.OrderedItem, "a"), P(""), line(K.OrderedItem, "b")], true],
    [
      "mark values with quotes, backslashes, control characters and letters beyond the basic plane",
      [
        P("abcdef", {
          marks: [
            mark(MarkKind.Link, 0, 3, 'https://e.com/"\\\u0001😀مرحبا'),
            mark(MarkKind.Color, 1, 4, 'red"x'),
            mark(MarkKind.Bold, 0, 6),
            mark(MarkKind.Bold, 2, 5, "300"),
            mark(MarkKind.FontFamily, 2, 6, "😀"),
          ],
        }),
        P("g", { marks: [mark(MarkKind.Highlight, 0, 1, "\u0000")] }),
      ],
      true,
    ],
    [
      "texts whose only character to escape opens or closes them",
      [P("&a"), P("b<", { attr: "x" }), P('"'), P("c\n", { marks: [mark(MarkKind.Bold, 0, 1)] }), P(">"), P("d")],
      true,
    ],
    [
      "marks overlapping and nesting, with weights, style values and text to escape",
      [
        P(`a&b<c>"d'e\nf`, {
          marks: [
            mark(MarkKind.Strike, 0, 11),
            mark(MarkKind.Bold, 0, 5),
            mark(MarkKind.Bold, 2, 8, "600"),
            mark(MarkKind.Italic, 1, 9),
            mark(MarkKind.Underline, 3, 4),
            mark(MarkKind.Code, 5, 6),
            mark(MarkKind.Color, 2, 7, `r"e'd&<>`),
            mark(MarkKind.Highlight, 4, 12, "\u0001"),
            mark(MarkKind.FontSize, 0, 3, "12px"),
            mark(MarkKind.Bold, 9, 12, "normal"),
          ],
        }),
        line(K.Heading3, "x\u0000\u007f\u0001y", { marks: [mark(MarkKind.Bold, 1, 3, "250")] }),
      ],
      true,
    ],
    [
      "letters beyond the basic plane, whole and parted by marks",
      [
        P("a😀b𝄞", { marks: [mark(MarkKind.Bold, 0, 3)] }),
        P("x😀y", { marks: [mark(MarkKind.Italic, 0, 2)] }),
        line(K.BulletItem, "😀", { marks: [mark(MarkKind.Color, 0, 2, "blue")] }),
        line(K.BulletItem, "é😀", { marks: [mark(MarkKind.Underline, 2, 3)] }),
      ],
      true,
    ],
    ["byte order marks in short texts", [P("\ufeffab"), P("a\ufeffb", { marks: [mark(MarkKind.Bold, 0, 2)] })], false],
    [
      "style values beyond ASCII",
      [P("abc", { marks: [mark(MarkKind.Color, 0, 2, "rød"), mark(MarkKind.FontSize, 1, 3, "9px")] })],
      true,
    ],
    [
      "list runs with one item written otherwise, beside runs written whole",
      [
        line(K.BulletItem, "a", { id: 1 }),
        line(K.OrderedItem, "b", { indent: 1, listStart: 4 }),
        line(K.OrderedItem, "b2", { indent: 1 }),
        P("x"),
        line(K.BulletItem, "c"),
        line(K.BulletItem, "d", { tags: ["idea"] }),
        line(K.TaskItem, "e", { attr: "1" }),
        P(""),
        line(K.OrderedItem, "f"),
        line(K.OrderedItem, "g", { indent: 2 }),
        line(K.TaskItem, "h", { attr: "0" }),
        line(K.OrderedItem, "i"),
      ],
      true,
    ],
    [
      "blocks written otherwise between blocks written in one pass",
      [
        line(K.Heading1, "t", { id: 4294967294, attr: "folded" }),
        line(K.Image, "", { attr: "https://e.com/a.png" }),
        line(K.CodeBlock, "x"),
        line(K.Divider, "", { id: 3, indent: 8, align: 4, dir: 2 }),
        line(K.Quote, "q", { attr: "z", align: 2, dir: 1 }),
        line(K.Callout, "c"),
        line(K.Heading6, "", { attr: "other" }),
        P("p", { indent: 3, align: 1 }),
        line(K.Heading5, "h", { tags: ["idea"] }),
      ],
      true,
    ],
    [
      "one block written otherwise in a long note",
      [...generateNote(40), line(K.Image, "", { attr: "https://e.com/a.png" }), ...generateNote(40, 9)],
      true,
    ],
    ["a lone surrogate", [P("ok"), P("a\ud800b", { marks: [mark(MarkKind.Italic, 0, 2)] })], false],
    ["a byte order mark opening a long text", [P(`\ufeff${"x".repeat(60)}`)], false],
  ])("%s: one read writes what the block accessors write", (_name, records, oneRead) => {
    const doc = documentOf(records);
    try {
      const accessorsOnly: DocumentReader = Object.assign(Object.create(doc) as DocumentReader, {
        read_blocks: undefined,
      });
      expect(doc.read_blocks() !== null).toBe(oneRead);
      expect(writeNoteHtml(doc)).toBe(writeNoteHtml(accessorsOnly));
    } finally {
      doc.free();
    }
  });

  // Digests of what the writer wrote for generated notes before it was reworked for speed: the
  // note text may not change by one byte. A deliberate change of the format writes them anew.
  const written = JSON.parse(readFileSync(`${__dirname}/fixtures/written-notes.json`, "utf8")) as Record<
    string,
    string
  >;
  const generated = (name: string): BlockRecord[] =>
    name.startsWith("document ") ? generateDocument(Number(name.slice("document ".length))) : generateNote(2000, 3);
  it.each(Object.keys(written))("%s is written to the byte as before", (name) => {
    const doc = documentOf(generated(name));
    try {
      expect(createHash("sha256").update(writeNoteHtml(doc)).digest("hex")).toBe(written[name]);
    } finally {
      doc.free();
    }
  });
});
