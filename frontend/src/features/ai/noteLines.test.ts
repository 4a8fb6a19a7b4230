// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { noteLines } from "./noteLines";

describe("a note's text as the AI reads it", () => {
  it.each([
    ["paragraphs one a line", "<p>First  line</p><p>Second<br>third</p>", "First line\nSecond\nthird"],
    ["headings marked", "<h1>Plan</h1><p>x</p><h3>Later</h3>", "# Plan\nx\n### Later"],
    [
      "bullets and numbers, nested lists indented",
      '<ul><li><p>milk</p><ul><li><p>oat</p></li></ul></li><li><p>bread</p></li></ul><ol start="3"><li><p>c</p></li><li><p>d</p></li></ol>',
      "- milk\n  - oat\n- bread\n3. c\n4. d",
    ],
    [
      "task boxes",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li><li data-type="taskItem" data-checked="false"><p>open</p></li></ul>',
      "- [x] done\n- [ ] open",
    ],
    [
      "table rows as lines, cells apart",
      "<table><tr><th>Day</th><th>Task</th></tr><tr><td><p>Mon</p></td><td><p>a | b</p></td></tr></table>",
      "| Day | Task |\n| --- | --- |\n| Mon | a \\| b |",
    ],
    [
      "a table without a header row with no rule under its first",
      "<table><tr><td>Mon</td><td>a</td></tr><tr><td>Tue</td><td>b</td></tr></table>",
      "| Mon | a |\n| Tue | b |",
    ],
    [
      "quotes and code keep theirs",
      "<blockquote><p>said</p></blockquote><pre><code>x = 1\ny = 2</code></pre>",
      "> said\n```\nx = 1\ny = 2\n```",
    ],
    ["scripts never read", "<p>a</p><script>alert(1)</script>", "a"],
  ])("%s", (_name, html, expected) => {
    expect(noteLines(html)).toBe(expected);
  });
});
