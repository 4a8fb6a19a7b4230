// The saved Markdown read back by an independent CommonMark reader (markdown-it, with raw HTML on
// as most renderers have it): every text comes back as typed, with no markup the note did not have,
// and every block comes back as the block it was.
import MarkdownIt from "markdown-it";
import { describe, expect, it } from "vitest";
import { escapeText, escapeAttr } from "../../blockeditor/html";
import { noteMarkdown } from "./noteMarkdown";

const reader = new MarkdownIt({ html: true });

// Texts a person may type that a Markdown reader would otherwise take for markup.
const TYPED_TEXTS = [
  "<img src=x onerror=alert(1)>",
  "<b>not bold</b>",
  "<!-- not a comment -->",
  "<https://example.org> is no link",
  "*not italic* _nor this_ **nor bold** __nor this__",
  "`not code` and ``this``",
  "[not a link](https://example.org) ![nor a picture](x.png)",
  "&copy; &amp; &#169; stay as typed",
  "~~not struck~~",
  "a back\\slash before \\*",
  "1. not a list",
  "2) nor this",
  "- nor this",
  "+ nor this",
  "* nor this",
  "# not a heading",
  "###### nor this",
  "#",
  "> not a quote",
  "---",
  "***",
  "___",
  "===",
  "```",
  "~~~",
  "a | b | c",
  "مرحبا *بك* <i>هنا</i>",
];

function blocks(markdown: string) {
  return reader.parse(markdown, {}).map((t) => t.type);
}

describe("saved Markdown read by a CommonMark reader", () => {
  it.each(TYPED_TEXTS)("%j reads back as the same plain text", (text) => {
    const markdown = noteMarkdown("", `<p>${escapeText(text)}</p>`);
    const tokens = reader.parse(markdown, {});
    expect(tokens.map((t) => t.type)).toEqual(["paragraph_open", "inline", "paragraph_close"]);
    const inline = tokens[1].children ?? [];
    expect(inline.map((t) => t.type)).toEqual(["text"]);
    expect(inline[0].content).toBe(text);
  });

  it("keeps a typed title as a heading of plain text", () => {
    const tokens = reader.parse(noteMarkdown("1. <b>Plan</b> *draft*", "<p>x</p>"), {});
    expect(tokens.slice(0, 3).map((t) => t.type)).toEqual(["heading_open", "inline", "heading_close"]);
    expect(tokens[1].children?.map((t) => [t.type, t.content])).toEqual([["text", "1. <b>Plan</b> *draft*"]]);
  });

  it("reads every block of a note back as that block, with no extra markup", () => {
    const tasks = {
      v: 1,
      title: "Trip",
      tasks: [
        {
          id: "aaaa1111",
          title: "Pack *light*",
          description: "Warm clothes\nand boots",
          done: false,
          due: "2026-02-28",
          steps: [
            { id: "bbbb2222", text: "Socks", done: true },
            { id: "dddd4444", text: "Hat", done: false },
          ],
        },
        { id: "cccc3333", title: "Book", description: "", done: true, steps: [] },
      ],
    };
    const html = [
      "<h2>Plan</h2>",
      "<p><strong>bold</strong>, <em>it</em> and <code>x</code></p>",
      "<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul>",
      '<ol start="3"><li><p>three</p></li></ol>',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Done</p>',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Sub</p></li></ul></li></ul>',
      `<div data-pemro-tasks="${escapeAttr(JSON.stringify(tasks))}"></div>`,
      "<table><thead><tr><th>Name</th><th>Note</th></tr></thead><tbody><tr><td>a|b</td><td>&lt;i&gt;</td></tr></tbody></table>",
      '<pre><code class="language-ts">const a = "&lt;b&gt;";</code></pre>',
      "<blockquote><p>Said</p></blockquote>",
      '<p><img src="asset://0123456789abcdef0123456789abcdef.png" alt="Map"></p>',
      "<hr>",
    ].join("");
    const links = new Map([
      ["asset://0123456789abcdef0123456789abcdef.png", "Trip%20plan_files/0123456789abcdef0123456789abcdef.png"],
    ]);
    const markdown = noteMarkdown("Trip plan", html, links);
    expect(reader.render(markdown)).toBe(
      [
        "<h1>Trip plan</h1>",
        "<h2>Plan</h2>",
        "<p><strong>bold</strong>, <em>it</em> and <code>x</code></p>",
        "<ul>\n<li>one\n<ul>\n<li>inner</li>\n</ul>\n</li>\n<li>two</li>\n</ul>",
        '<ol start="3">\n<li>three</li>\n</ol>',
        "<ul>\n<li>\n<p>[x] Done</p>\n<ul>\n<li>[ ] Sub</li>\n</ul>\n</li>\n</ul>",
        "<h3>Trip</h3>",
        "<ul>\n<li>\n<p>[ ] Pack *light* 📅 2026-02-28</p>\n<p>Warm clothes</p>\n<p>and boots</p>\n<ul>\n<li>[x] Socks</li>\n<li>[ ] Hat</li>\n</ul>\n</li>\n<li>\n<p>[x] Book</p>\n</li>\n</ul>",
        "<table>\n<thead>\n<tr>\n<th>Name</th>\n<th>Note</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>a|b</td>\n<td>&lt;i&gt;</td>\n</tr>\n</tbody>\n</table>",
        '<pre><code class="language-ts">const a = &quot;&lt;b&gt;&quot;;\n</code></pre>',
        "<blockquote>\n<p>Said</p>\n</blockquote>",
        '<p><img src="Trip%20plan_files/0123456789abcdef0123456789abcdef.png" alt="Map"></p>',
        "<hr>\n",
      ].join("\n"),
    );
    expect(blocks(markdown)).not.toContain("code_block");
  });
});
