import { describe, expect, it } from "vitest";
import { pieceCuts } from "./notePieces";

// Each piece between the cuts, for a size that cuts wherever it may.
function pieces(html: string): string[] {
  const cuts = [...pieceCuts(html, 1)];
  return [0, ...cuts].map((at, i) => html.slice(at, cuts[i] ?? html.length));
}

describe("cutting a note's file text into pieces", () => {
  it.each([
    [
      "between top-level blocks only",
      '<p data-pemro-block-id="1">a</p><h1>b</h1>',
      ['<p data-pemro-block-id="1">a</p>', "<h1>b</h1>"],
    ],
    [
      "never inside a list, a table or a quote",
      "<ul><li>a<ul><li>b</li></ul></li></ul><table><tr><td>c</td></tr></table><blockquote><p>d</p></blockquote>",
      [
        "<ul><li>a<ul><li>b</li></ul></li></ul>",
        "<table><tr><td>c</td></tr></table>",
        "<blockquote><p>d</p></blockquote>",
      ],
    ],
    [
      "not at a tag in an attribute's value",
      `<p title="<p>x</p>" data-x='>'>a</p><hr>`,
      [`<p title="<p>x</p>" data-x='>'>a</p>`, "<hr>"],
    ],
    [
      "not at a less-than sign in the text",
      "<p>a < b <3</p>c &lt;p&gt; d<p>é😀</p>",
      ["<p>a < b <3</p>c &lt;p&gt; d", "<p>é😀</p>"],
    ],
    ["text before and after blocks stays with the block before", "x<p>a</p>y", ["x", "<p>a</p>y"]],
    [
      "void and self-closed tags open nothing",
      "<p>a<br/><img src=x></p><hr/><p>b</p>",
      ["<p>a<br/><img src=x></p>", "<hr/>", "<p>b</p>"],
    ],
    ["upper-case tags and end tags with attributes", "<P>a</P x><DIV>b</div>", ["<P>a</P x>", "<DIV>b</div>"]],
    ["an unquoted value holding a quote", '<p a=b"c>x</p><p>y</p>', ['<p a=b"c>x</p>', "<p>y</p>"]],
    ["a value after an equals sign that starts a name", '<p ="x>y">z</p><p>w</p>', ['<p ="x>y">z</p>', "<p>w</p>"]],
  ])("%s", (_name, html, expected) => {
    expect(pieces(html)).toEqual(expected);
  });

  // The rest is one piece from the last cut before what the parser would mend.
  it.each([
    ["a paragraph closed by the next", "<p>a<p>b"],
    ["a block opened in a paragraph", "<p>a<div>b</div></p>"],
    ["a list item closed by the next", "<ul><li>a<li>b</ul>"],
    ["a stray end tag", "<p>a</p></p><p>b</p>"],
    ["an end tag that closes more than its element", "<div><b>a</div>"],
    ["misnested marks", "<p><b><i>a</b></i></p>"],
    ["a comment", "<p>a</p><!-- <p> --><p>b</p>"],
    ["a script", "<script>'<p>'</script><p>a</p>"],
    ["a style", "<style>p{}</style><p>a</p>"],
    ["foreign content", "<svg><p>a</p></svg>"],
    ["a tag the text ends in", '<p>a</p><p title="b'],
    ["a heading in a heading", "<h1>a<h2>b</h2></h1>"],
    ["a link in a link", '<p><a href="x">a<a href="y">b</a></a></p>'],
    ["a cell opened in a cell", "<table><tr><td>a<td>b</tr></table>"],
    ["a bare end tag", "<p>a</ p>"],
  ])("cuts no more after %s", (_name, html) => {
    expect(pieces(`<p>x</p>${html}<p>y</p><p>z</p>`)).toEqual(["<p>x</p>", `${html}<p>y</p><p>z</p>`]);
  });

  it("cuts only once a piece has reached the size", () => {
    const html = "<p>aaaa</p>".repeat(10);
    expect([...pieceCuts(html, 30)]).toEqual([33, 66, 99]);
  });
});
