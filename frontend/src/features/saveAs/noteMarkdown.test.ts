import { describe, expect, it } from "vitest";
import { escapeAttr } from "../../blockeditor/html";
import { noteMarkdown } from "./noteMarkdown";

// Note HTML as the editor writes it, and the Markdown each block kind becomes.
const CASES: [string, string, string][] = [
  [
    "heading and inline marks",
    "<h2>Plan</h2><p><strong>bold</strong>, <em>it</em>, <s>gone</s> and <code>x</code></p>",
    "## Plan\n\n**bold**, *it*, ~~gone~~ and `x`",
  ],
  [
    "task items keep their state",
    '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Done</p></li><li data-type="taskItem" data-checked="false"><p>Open</p></li></ul>',
    "- [x] Done\n- [ ] Open",
  ],
  [
    "a Tasks block from its data: title, due date, description and steps inside the task",
    `<div data-pemro-tasks="${escapeAttr(
      JSON.stringify({
        v: 1,
        title: "Trip",
        tasks: [
          {
            id: "aaaa1111",
            title: "Pack",
            description: "Warm clothes",
            done: false,
            due: "2026-03-01",
            steps: [{ id: "bbbb2222", text: "Socks", done: false }],
          },
          { id: "cccc3333", title: "1. Go", description: "", done: true, steps: [] },
        ],
      }),
    )}"><h3>Trip</h3><ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Pack</p></li></ul></div>`,
    "### Trip\n\n- [ ] Pack 📅 2026-03-01\n\n  Warm clothes\n\n  - [ ] Socks\n- [x] 1\\. Go",
  ],
  [
    "task items nest under the text after the list marker",
    '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Done</p><ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Sub</p></li></ul></li></ul>',
    "- [x] Done\n\n  - [ ] Sub",
  ],
  [
    "a callout with its emoji",
    '<blockquote data-callout="true" data-pemro-callout-emoji="💡"><p>Mind the gap</p></blockquote>',
    "> [!NOTE]\n> 💡 Mind the gap",
  ],
  ["a plain quote", "<blockquote><p>Said</p></blockquote>", "> Said"],
  [
    "a table with a header row, a pipe and two lines in a cell",
    '<table data-table-attr="header=1"><thead><tr><th scope="col">Name</th><th scope="col">Note</th></tr></thead><tbody><tr><td>a|b</td><td>one<br>two</td></tr></tbody></table>',
    "| Name | Note |\n| --- | --- |\n| a\\|b | one<br>two |",
  ],
  [
    "code keeps its language and a fence inside it",
    '<pre><code class="language-ts">const a = 1;\n```\nx</code></pre>',
    "````ts\nconst a = 1;\n```\nx\n````",
  ],
  [
    "a picture by its asset address with its caption",
    '<p><img src="asset://ab12.png" alt="Map [old]" data-caption="The map"></p>',
    '![Map \\[old\\]](asset://ab12.png "The map")',
  ],
  [
    "an embedded video as a link",
    '<div data-pemro-video-placeholder="true" data-pemro-video-provider="youtube" data-pemro-video-id="x" data-pemro-video-url="https://youtu.be/x"></div>',
    "[https://youtu.be/x](https://youtu.be/x)",
  ],
  [
    "ordered lists count from their start, nested lists indent",
    '<ol start="3"><li>three<ul><li>inner</li></ul></li><li>four</li></ol>',
    "3. three\n   - inner\n4. four",
  ],
  [
    "a divider and a link",
    '<p><a href="https://example.org">site</a></p><hr><p>after</p>',
    "[site](https://example.org)\n\n---\n\nafter",
  ],
];

describe("note Markdown", () => {
  it.each(CASES)("%s", (_name, html, markdown) => {
    expect(noteMarkdown("", html)).toBe(`${markdown}\n`);
  });

  it("starts with the note's title as a heading", () => {
    expect(noteMarkdown("  Groceries ", "<p>milk</p>")).toBe("# Groceries\n\nmilk\n");
  });

  it("escapes text that would read as Markdown", () => {
    expect(noteMarkdown("", "<p>1. not a list *nor bold*</p>")).toBe("1\\. not a list \\*nor bold\\*\n");
  });
});
