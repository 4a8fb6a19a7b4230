import { describe, expect, it } from "vitest";
import { NoteWords } from "./noteWords";
import { noteText } from "../../library/noteText";
import { WordTable } from "./wordTable";

// The words the reader gives for a note, as strings: each word's value is its place in `met`.
function reader() {
  const table = new WordTable();
  const met: string[] = [];
  const words = new NoteWords();
  const first = (word: string) => met.push(word) - 1;
  return {
    html: (html: string) => Array.from(words.readHtml(html, table, first), (value) => met[value]),
    text: (text: string) => Array.from(words.readText(text, table, first), (value) => met[value]),
    met,
  };
}

// The words of the readable text, split as a search splits it.
const textWords = (html: string) => noteText(html).split(" ").filter(Boolean);

// The readable text by plain regular expressions, slow and simple: what the reading must give.
const BLOCKS = new Set("p h1 h2 h3 h4 h5 h6 li div blockquote pre td th tr br hr figure figcaption".split(" "));
const NAMED = new Map(Object.entries({ nbsp: " ", lt: "<", gt: ">", quot: '"', apos: "'", amp: "&" }));
function plainText(html: string): string {
  return html
    .replace(/<(script|style)\b[\s\S]*?<\/\1>/gi, " ")
    .replace(/<\/?([a-z0-9_]*)[^>]*>/gi, (_tag, name: string) => (BLOCKS.has(name.toLowerCase()) ? " " : ""))
    .replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name: string) => {
      if (name[0] !== "#") return NAMED.get(name.toLowerCase()) ?? whole;
      const code = /^#x/i.test(name) ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    })
    .split(/\s+/)
    .filter(Boolean)
    .join(" ");
}

// Notes made of tricky pieces, from a fixed sequence of pseudo-random choices: the same every run.
const PIECES = [
  "<p>",
  "</p>",
  "<b>",
  "</B>",
  "<br/>",
  "<li class='x'>",
  "<",
  ">",
  "&",
  "&amp;",
  "&nbsp;",
  "&#x41;",
  "&#",
  "#",
  "x",
  ";",
  "lt",
  " ",
  "  ",
  "\u00a0",
  "\n",
  "a",
  "Q",
  "ب",
  "َ",
  "😀",
  "<script>",
  "</script>",
  "<Style>",
  "</style>",
  "1",
];
function mixedNotes(count: number): string[] {
  let seed = 12345;
  const next = (n: number) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 8) % n;
  };
  return Array.from({ length: count }, () =>
    Array.from({ length: 1 + next(24) }, () => PIECES[next(PIECES.length)]).join(""),
  );
}

describe("the words of a note", () => {
  it.each([
    "<p>plain words here</p>",
    "<p>bo<b>ld</b> <i>it</i>alic</p><p>next</p>",
    "<P>alpha</P><DIV>beta</DIV><ul><li>gam</li><LI>ma</LI></ul>x<BR>y<hr/>z<figcaption>c</figcaption>d",
    "<blockquote>q</blockquote>r<blockquotes>s</blockquotes>t<pre_>u</pre_>v<Pre>w",
    '<p>open <img alt="a<p>b">tail</p>',
    "<p>less < than</p><p>after</p> 1 < 2",
    "left <open and < more",
    "<p>seen</p><script>var hidden = 1;</script><STYLE>.x{}</STYLE><p>shown</p><scripts>kept</scripts>",
    "<p>fish&amp;chips caf&eacute; &#x4B;&#76;m &lt;tag&gt; one&nbsp;two &#0; &#x110000; &#128512;x</p>",
    "&AMP;&Lt;&#X41;&#x;&#;&;&amp&#65 &#0065; &#x00000041; &constructor; &toString; &hasOwnProperty;",
    "a&#32;b&#x2003;c&#160;d&#12288;e&#8203;f",
    "x&am<b></b>p;y &#x4<i>1;</i> &<b>lt;</b> &#<br>65; tail",
    "&amp<p>;x</p>",
    "alpha\u00a0beta\u2003gamma\u3000delta\u200bepsilon\tzeta\nEta\r\u2028\u2029\ufeff\u1680\u202f\u205f",
    "<p>كَتَبَ المُدِيرُ التقريـــر ـــ</p><p>İstanbul 😀smile ΟΔΟΣ</p>",
    "",
    "   ",
    "<p></p><br><div> </div>",
  ])("%j", (html) => {
    expect(noteText(html)).toBe(plainText(html));
    expect(reader().html(html)).toEqual(textWords(html));
  });

  it("gives the text the plain reading gives, for any mix of markup, entities and spaces", () => {
    for (const html of mixedNotes(2000)) expect(noteText(html), html).toBe(plainText(html));
  });

  it("reads any mix of markup, entities and spaces as the text reads", () => {
    const read = reader();
    for (const html of mixedNotes(2000)) expect(read.html(html), html).toEqual(textWords(html));
  });

  it("splits plain text at white space only, tags and entities kept", () => {
    expect(reader().text(" <b>a</b>&amp;b\u00a0c\u200bd ")).toEqual(["<b>a</b>&amp;b", "c\u200bd"]);
  });

  it("knows a word again however it was met, and keeps words apart that differ in a unit", () => {
    const read = reader();
    const many = Array.from({ length: 5000 }, (_, i) => `w${i}`);
    expect(read.text(many.join(" "))).toEqual(many);
    expect(read.html(`<p>w4999 w<b>49</b>99 w&#52;999 W4999 w4998 w499</p>`)).toEqual([
      "w4999",
      "w4999",
      "w4999",
      "W4999",
      "w4998",
      "w499",
    ]);
    expect(read.met).toHaveLength(5001);
  });

  it("reads words longer than its buffer, whole or broken by tags", () => {
    const long = "ab".repeat(6000);
    const read = reader();
    expect(read.html(`<p>x ${long} y</p>`)).toEqual(["x", long, "y"]);
    expect(read.html(`<p>${long.slice(0, 5001)}<i>${long.slice(5001)}</i>z</p>`)).toEqual([`${long}z`]);
    expect(read.text(`${long}`)).toEqual([long]);
  });
});
