// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { acceptedLink, convertForeignHtml, convertInline, convertText } from "./importConvert";

describe("text and Markdown to note HTML", () => {
  it.each([
    ["empty", "", "<p></p>"],
    ["restarted numbers", "1. a\n1. b\n5. c",
      '<ol><li data-pemro-list-start="1"><p>a</p></li><li><p>b</p></li><li data-pemro-list-start="5"><p>c</p></li></ol>'],
    ["checked task", "- [x] done", '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li></ul>'],
    ["box glyph tasks", "☐ a\n☑ b",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>a</p></li><li data-type="taskItem" data-checked="true"><p>b</p></li></ul>'],
    ["continuation and blank line inside a list", "- a\n  more\n\n- b",
      '<ul><li><p>a<br data-pemro-soft-break="true">more</p></li><li><p>b</p></li></ul>'],
    ["nested and mixed lists", "- a\n    1. b\n- c",
      '<ul><li><p>a</p><ol><li data-pemro-list-start="1"><p>b</p></li></ol></li><li><p>c</p></li></ul>'],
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
});

describe("foreign HTML to note HTML", () => {
  it.each([
    ["own style of a block is not read", '<p style="font-weight:700">a</p><p><span style="font-weight:700">b</span></p>',
      "<p>a</p><p><strong>b</strong></p>"],
    ["tables flatten to rows", "<table><tr><td> a </td><td>b\n c</td></tr><tr><td> </td></tr></table>", "<p>a\tb c</p>"],
    ["links by top-level domain", '<p><a href="https://x.example">a</a> <a href="https://x.com/p">b</a> <a href="#top">c</a></p>',
      '<p>a <a href="https://x.com/p">b</a> c</p>'],
    ["scripts vanish, images need an accepted source", '<script>x</script><p><img src="javascript:1">t<img src="https://e.com/i.png" alt="i"></p>',
      '<p>t<img src="https://e.com/i.png" alt="i"></p>'],
    ["checkbox paragraph with its continuation", "<p>☐ buy milk</p><p>  2 litres</p><p>next</p>",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>buy milk</p><p>2 litres</p></li></ul><p>next</p>'],
    ["lists with values and checkboxes", '<ol start="3"><li>a</li><li value="9">b</li></ol><ul><li><input type="checkbox" checked> t</li></ul>',
      '<ol><li data-pemro-list-start="3"><p>a</p></li><li data-pemro-list-start="9"><p>b</p></li></ol>' +
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>t</p></li></ul>'],
    ["nested divs and loose text", "<div><div><p>a</p></div>loose</div>", "<p>a</p><p>loose</p>"],
    ["colour and background spans", '<p><span style="color: red; background-color: yellow">x</span></p>',
      '<p><mark data-color="yellow" style="background-color: yellow"><span style="color: red">x</span></mark></p>'],
  ])("%s", (_name, html, expected) => {
    expect(convertForeignHtml(html)).toBe(expected);
  });

  it.each([
    ["pemro://note/abc/block/7", true], ["pemro://note/abc/block/4294967295", false], ["pemro://guide/step_1/", true],
    ["mailto:a@b.de", true], ["mailto:a@b.zz", false], ["tel:+1", false], ["http://localhost:3000/x", true],
    ["http://10.0.0.1/", true], ["https://a.unknowntld", false], ["javascript:alert(1)", false], ["/local", false],
  ])("link %s accepted: %s", (href, accepted) => {
    expect(acceptedLink(href)).toBe(accepted);
  });
});
