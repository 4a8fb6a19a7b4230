// Where a note's file text can be cut so that the page's HTML parser reads each piece alone as it
// reads it within the whole text: before a start tag with no element open. The cuts are made only
// where the markup is plain enough to be sure of that (the writer's own output always is); anything
// the parser would mend or read in a mode of its own (a missing or stray end tag, a paragraph or
// list item closed by what follows it, comments, scripts, foreign content) ends the cutting there,
// and the rest is one piece: the parser starts it afresh either way, with no element open.

const VOID = new Set([
  "area",
  "base",
  "br",
  "embed",
  "hr",
  "img",
  "input",
  "keygen",
  "link",
  "meta",
  "param",
  "source",
  "track",
  "wbr",
]);

// Elements whose content the parser reads in a mode of its own, or that change how what follows
// them is read.
const UNSURE = new Set([
  "body",
  "button",
  "caption",
  "col",
  "colgroup",
  "dd",
  "dt",
  "form",
  "frameset",
  "head",
  "html",
  "iframe",
  "image",
  "math",
  "noembed",
  "noframes",
  "noscript",
  "optgroup",
  "option",
  "plaintext",
  "rb",
  "rp",
  "rt",
  "rtc",
  "script",
  "select",
  "style",
  "svg",
  "template",
  "textarea",
  "title",
  "xmp",
]);

// Elements that may stand inside an open paragraph without closing it.
const PHRASING = new Set([
  "a",
  "abbr",
  "b",
  "bdi",
  "bdo",
  "br",
  "cite",
  "code",
  "data",
  "del",
  "dfn",
  "em",
  "font",
  "i",
  "img",
  "input",
  "ins",
  "kbd",
  "label",
  "mark",
  "q",
  "s",
  "samp",
  "small",
  "span",
  "strike",
  "strong",
  "sub",
  "sup",
  "time",
  "tt",
  "u",
  "var",
  "wbr",
]);

// Elements that an element of the same kind, opened inside it, would close first.
const SELF_CLOSING_SCOPE = new Set(["a", "nobr", "p", "td", "th", "tr", "tbody", "thead", "tfoot", "table"]);
const HEADING = /^h[1-6]$/;

function isNameStart(code: number): boolean {
  return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

function isSpace(code: number): boolean {
  return code === 32 || code === 9 || code === 10 || code === 12 || code === 13;
}

/**
 * Offsets at which `html` may be cut into pieces of about `size` characters or more, each read
 * alone as within the whole (the first piece starts at 0, not given), found as they are asked for.
 */
export function* pieceCuts(html: string, size: number): Generator<number> {
  const open: string[] = [];
  const n = html.length;
  let last = 0;
  let at = 0;
  while (at < n) {
    const lt = html.indexOf("<", at);
    if (lt < 0) break;
    const next = html.charCodeAt(lt + 1);
    const closing = next === 47; // "/"
    if (!closing && !isNameStart(next)) {
      // "<!", "<?" start comments and the like; anything else is a plain "<" in the text.
      if (next === 33 || next === 63) return;
      at = lt + 1;
      continue;
    }
    if (closing && !isNameStart(html.charCodeAt(lt + 2))) return;
    let end = lt + (closing ? 2 : 1);
    while (end < n && !isSpace(html.charCodeAt(end)) && html[end] !== "/" && html[end] !== ">") end++;
    const name = html.slice(lt + (closing ? 2 : 1), end).toLowerCase();
    const close = tagEnd(html, end);
    if (close < 0) return;
    if (closing) {
      if (open.pop() !== name) return;
    } else {
      if (open.length === 0 && lt - last >= size) {
        yield lt;
        last = lt;
      }
      if (UNSURE.has(name) || !opensInside(open, name)) return;
      if (!VOID.has(name)) open.push(name);
    }
    at = close;
  }
}

// Whether `name` opened with `open` around it stays inside them, as the parser reads it.
function opensInside(open: string[], name: string): boolean {
  if (name === "li") {
    // A list item closes an item it is opened in, unless a list of its own stands between them.
    for (let i = open.length - 1; i >= 0; i--) {
      if (open[i] === "ul" || open[i] === "ol") break;
      if (open[i] === "li") return false;
    }
  } else if (SELF_CLOSING_SCOPE.has(name) && open.includes(name)) return false;
  if (HEADING.test(name) && open.some((o) => HEADING.test(o))) return false;
  return !open.includes("p") || PHRASING.has(name);
}

// The offset just after the ">" ending the tag whose attributes start at `at`, read as the
// parser's tokenizer reads a tag's attributes; -1 if the text ends first.
function tagEnd(html: string, at: number): number {
  const n = html.length;
  // 0: between attributes, 1: in a name, 2: after a name, 3: before a value, 4: in an unquoted value.
  let state = 0;
  while (at < n) {
    const ch = html[at];
    const space = isSpace(html.charCodeAt(at));
    if (state === 3 && (ch === '"' || ch === "'")) {
      const shut = html.indexOf(ch, at + 1);
      if (shut < 0) return -1;
      at = shut + 1;
      state = 0;
      continue;
    }
    if (ch === ">") return at + 1;
    if (state === 4) state = space ? 0 : 4;
    else if (space) state = state === 1 ? 2 : state;
    else if (ch === "/" && state !== 3) state = 0;
    else if (ch === "=" && (state === 1 || state === 2)) state = 3;
    else if (state === 3) state = 4;
    else if (state === 0 || state === 2) state = 1;
    at++;
  }
  return -1;
}
