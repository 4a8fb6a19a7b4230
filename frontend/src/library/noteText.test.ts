import { describe, expect, it } from "vitest";
import { noteText, previewText } from "./noteText";

// Find reads these texts and the note list shows their start: both must read a note alike.
describe("a note's readable text", () => {
  it.each([
    ["<h1>Title</h1><p>one</p><ul><li>two</li></ul>", "Title one two"],
    ["<h1>Plan</h1><p>a &amp; b</p><ul><li>x</li></ul>", "Plan a & b x"],
    ["<p>a&lt;b&gt;c &#1575;&#x0628;</p>", "a<b>c اب"],
    ["<p>x<br>y</p><table><tr><td>cell</td><td>next</td></tr></table>", "x y cell next"],
    [
      "<table><tbody><tr><td>Rank</td><td>United<br>Kingdom</td></tr><tr><td>6</td></tr></tbody></table>",
      "Rank United Kingdom 6",
    ],
    ["<p>&bogus; &#0;</p>", "&bogus; &#0;"],
    ["<p>&constructor; &toString;</p>", "&constructor; &toString;"],
    ['<p>open <img alt="a<p>b">tail</p>', 'open b">tail'],
    ["<p>less < than</p><P>after<BR/>end</p><open", "less after end <open"],
    ["<p>a</p><script>x</script><Style>y</sTyle><scripts>b</scripts>", "a b"],
    ["<p>bo<b>ld</b>&amp;<i>&lt;i&gt;</i></p>", "bold&<i>"],
    ["<figure><img src=x><figcaption>A cat</figcaption></figure>after<div>inside</div>", "A cat after inside"],
  ])("%j reads as %j", (html, text) => {
    expect(noteText(html)).toBe(text);
    expect(previewText(html, 1000)).toBe(text);
  });

  it.each([
    ["longer than asked: cut with an ellipsis", `<p>${"w".repeat(20)}</p>`, 10, `${"w".repeat(9)}…`],
    ["as long as asked: whole", `<p>${"w".repeat(10)}</p>`, 10, "w".repeat(10)],
    ["cut after the tags and entities are read", `<p>&amp;&amp;<b>&amp;</b></p><p>${"x".repeat(20)}</p>`, 6, "&&& x…"],
  ])("a preview %s", (_name, html, max, text) => {
    expect(previewText(html, max)).toBe(text);
  });
});
