// Content the editor did not write, turned into note HTML: plain text and Markdown line by line,
// foreign HTML (HTML files, OneNote pages, pasted pages) by a clean-up walk, then checkbox
// paragraphs into task lists.

import { allowedLink } from "./linkSchemes";

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** Inline Markdown: code spans, strong and emphasis; later rules apply inside earlier ones. */
export function convertInline(text: string): string {
  let out = escapeHtml(text);
  out = out.replace(/`([^`]+)`/g, "<code>$1</code>");
  out = out.replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>");
  out = out.replace(/__(.+?)__/g, "<strong>$1</strong>");
  out = out.replace(/\*(.+?)\*/g, "<em>$1</em>");
  out = out.replace(/(^|[^A-Za-z0-9_])_(.+?)_(?![A-Za-z0-9_])/g, "$1<em>$2</em>");
  return out;
}

type ListKind = "task" | "ordered" | "bullet";

interface OpenList {
  kind: ListKind;
  indent: number;
  content: number; // content column of its last item
  number: number;
}

function columns(prefix: string): number {
  let n = 0;
  for (const c of prefix) n += c === "\t" ? 4 : 1;
  return n;
}

const ITEM = /^([ \t]*)(?:([-*+•])|(\d+)([.)])|([☐☑]))([ \t]+)(.*)$/;

/** Plain text or Markdown to note HTML. */
export function convertText(input: string): string {
  const lines = input.replace(/\r\n?/g, "\n").split("\n");
  let out = "";
  const lists: OpenList[] = [];
  const closeList = () => {
    const l = lists.pop()!;
    out += `</li></${l.kind === "ordered" ? "ol" : "ul"}>`;
  };
  const closeAll = () => {
    while (lists.length) closeList();
  };
  let fence: { char: string; size: number; lines: string[] } | null = null;
  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    if (fence) {
      const close = new RegExp(`^\\s*${fence.char === "`" ? "`" : "~"}{${fence.size},}\\s*$`);
      if (close.test(raw)) {
        out += `<pre><code>${escapeHtml(fence.lines.join("\n"))}</code></pre>`;
        fence = null;
      } else {
        fence.lines.push(raw);
      }
      continue;
    }
    const open = /^\s*(`{3,}|~{3,})/.exec(raw);
    if (open) {
      closeAll();
      fence = { char: open[1][0], size: open[1].length, lines: [] };
      continue;
    }
    if (raw.trim() === "") {
      if (lists.length) {
        let j = i + 1;
        while (j < lines.length && lines[j].trim() === "") j++;
        const next = lines[j];
        const top = lists[lists.length - 1];
        if (next !== undefined && (ITEM.test(next) || columns(/^[ \t]*/.exec(next)![0]) >= top.content)) continue;
      }
      closeAll();
      out += "<p></p>";
      continue;
    }
    const item = ITEM.exec(raw);
    if (item) {
      const indent = columns(item[1]);
      let text = item[7];
      let kind: ListKind = item[2] ? "bullet" : item[3] ? "ordered" : "task";
      let checked = item[5] === "☑";
      const box = /^\[( |x|X)\][ \t]*/.exec(text);
      if (box) {
        kind = "task";
        checked = box[1] !== " ";
        text = text.slice(box[0].length);
      }
      while (lists.length && lists[lists.length - 1].indent > indent) closeList();
      if (lists.length && lists[lists.length - 1].indent === indent && lists[lists.length - 1].kind !== kind) closeList();
      const top = lists[lists.length - 1];
      let opened = false;
      if (!top || top.indent < indent) {
        out += kind === "task" ? '<ul data-type="taskList">' : kind === "ordered" ? "<ol>" : "<ul>";
        lists.push({ kind, indent, content: 0, number: 0 });
        opened = true;
      } else {
        out += "</li>";
      }
      const list = lists[lists.length - 1];
      const marker = item[3] ? item[3].length + 1 : 1;
      list.content = indent + marker + columns(item[6]);
      let attrs = "";
      if (kind === "ordered") {
        const n = Number(item[3]);
        if (n > 0 && (opened || (n !== 1 && n !== list.number + 1))) attrs += ` data-pemro-list-start="${n}"`;
        list.number = !opened && n === 1 ? list.number + 1 : n;
      }
      if (kind === "task") attrs += ` data-type="taskItem" data-checked="${checked}"`;
      out += `<li${attrs}><p>${convertInline(text)}</p>`;
      continue;
    }
    if (lists.length) {
      const top = lists[lists.length - 1];
      if (columns(/^[ \t]*/.exec(raw)![0]) >= top.content) {
        // Continues the open item after a soft break, inside its paragraph.
        out = out.replace(/<\/p>$/, "") + `<br data-pemro-soft-break="true">${convertInline(raw.trim())}</p>`;
        continue;
      }
    }
    closeAll();
    const heading = /^(#{1,6})\s+(.*)$/.exec(raw);
    if (heading) {
      out += `<h${heading[1].length}>${convertInline(heading[2])}</h${heading[1].length}>`;
    } else if (/^\s*(-{3,}|\*{3,}|_{3,})\s*$/.test(raw)) {
      out += "<hr>";
    } else if (raw.startsWith(">")) {
      out += `<blockquote><p>${convertInline(raw.slice(1).replace(/^ /, ""))}</p></blockquote>`;
    } else {
      out += `<p>${convertInline(raw.trim())}</p>`;
    }
  }
  closeAll();
  if (fence && fence.lines.length) out += `<pre><code>${escapeHtml(fence.lines.join("\n"))}</code></pre>`;
  return out || "<p></p>";
}

// ---- Foreign HTML ----

const TLDS = new Set(("com org net edu gov mil int io ai app dev co me tv fm gg info biz name pro mobi jobs site online store " +
  "shop blog news live cloud tech xyz us uk ca au nz de fr es it nl se no dk fi ch at be ie pt pl cz gr tr jp kr cn in sg hk " +
  "tw id my ph th vn br mx ar cl za eg ae sa il").split(" "));

function knownTld(host: string): boolean {
  const at = host.lastIndexOf(".");
  return at > 0 && TLDS.has(host.slice(at + 1).toLowerCase());
}

export function acceptedLink(href: string): boolean {
  const h = href.trim();
  if (!allowedLink(h)) return false;
  if (h.toLowerCase().startsWith("pemro:")) return true;
  if (h.toLowerCase().startsWith("mailto:")) {
    const domain = h.slice(7).split("?")[0].split("@")[1] ?? "";
    return knownTld(domain);
  }
  const m = /^https?:\/\/([^/?#:]+)/i.exec(h);
  if (!m) return false;
  const host = m[1].replace(/^[^@]*@/, "");
  return host.toLowerCase() === "localhost" || /^\d{1,3}(\.\d{1,3}){3}$/.test(host) || knownTld(host);
}

function acceptedImage(src: string): boolean {
  return /^(data:image\/|https?:)/i.test(src.trim());
}

const BLOCK_CHILDREN = new Set(["P", "DIV", "UL", "OL", "TABLE", "BLOCKQUOTE", "PRE", "HR", "SECTION", "ARTICLE", "H1", "H2", "H3", "H4", "H5", "H6"]);
const GONE = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "HEAD"]);
const quoteAttr = (s: string) => escapeHtml(s).replace(/"/g, "&quot;");

function hasBlockChild(el: Element): boolean {
  return Array.from(el.children).some((c) => BLOCK_CHILDREN.has(c.tagName));
}

function styleValue(style: string, name: string): string | null {
  for (const part of style.split(";")) {
    const at = part.indexOf(":");
    if (at > 0 && part.slice(0, at).trim() === name) return part.slice(at + 1).trim();
  }
  return null;
}

function inline(node: Node): string {
  if (node.nodeType === 3) return escapeHtml(node.nodeValue ?? "");
  if (node.nodeType !== 1) return "";
  const el = node as Element;
  const tag = el.tagName;
  if (GONE.has(tag)) return "";
  if (tag === "BR") return "<br>";
  if (tag === "IMG") {
    const src = el.getAttribute("src") ?? "";
    return acceptedImage(src) ? `<img src="${quoteAttr(src)}" alt="${quoteAttr(el.getAttribute("alt") ?? "")}">` : "";
  }
  let html = Array.from(el.childNodes).map(inline).join("");
  if (html === "") return "";
  const wrapTag: Record<string, string> = { STRONG: "strong", B: "strong", EM: "em", I: "em", U: "u", INS: "u", S: "s", STRIKE: "s", DEL: "s", CODE: "code", MARK: "mark" };
  if (wrapTag[tag]) html = `<${wrapTag[tag]}>${html}</${wrapTag[tag]}>`;
  if (tag === "A") {
    const href = el.getAttribute("href") ?? "";
    if (href && acceptedLink(href)) html = `<a href="${quoteAttr(href)}">${html}</a>`;
  }
  const style = (el.getAttribute("style") ?? "").toLowerCase();
  if (style) {
    const weight = styleValue(style, "font-weight");
    if (weight && (weight === "bold" || weight === "bolder" || Number(weight) >= 600)) html = `<strong>${html}</strong>`;
    if (styleValue(style, "font-style") === "italic") html = `<em>${html}</em>`;
    const decoration = `${styleValue(style, "text-decoration") ?? ""} ${styleValue(style, "text-decoration-line") ?? ""}`;
    if (decoration.includes("underline")) html = `<u>${html}</u>`;
    if (decoration.includes("line-through")) html = `<s>${html}</s>`;
    const color = styleValue(style, "color");
    if (color) html = `<span style="color: ${quoteAttr(color)}">${html}</span>`;
    const bg = styleValue(style, "background-color") ?? styleValue(style, "background");
    if (bg && bg !== "transparent" && bg !== "none") {
      html = `<mark data-color="${quoteAttr(bg)}" style="background-color: ${quoteAttr(bg)}">${html}</mark>`;
    }
  }
  return html;
}

function inlineOfChildren(el: Element, skip?: (n: Node) => boolean): string {
  return Array.from(el.childNodes).filter((n) => !skip?.(n)).map(inline).join("");
}

function isBlankHtml(html: string): boolean {
  return html.replace(/<br>/g, "").replace(/&nbsp;|\u00a0/g, " ").trim() === "" && !html.includes("<img");
}

function isCheckbox(el: Element): boolean {
  return (el.tagName === "INPUT" && (el.getAttribute("type") ?? "").toLowerCase() === "checkbox") || el.getAttribute("role") === "checkbox";
}

function convertList(list: Element): string {
  let out = "";
  let open: string | null = null;
  const start = Number(list.getAttribute("start"));
  let number = Number.isInteger(start) && start > 0 ? start : 1;
  let first = true;
  for (const li of Array.from(list.children)) {
    if (li.tagName !== "LI") continue;
    const box = Array.from(li.querySelectorAll("input, [role=checkbox]")).find((b) => isCheckbox(b) && b.closest("li") === li);
    const task = li.getAttribute("data-type") === "taskItem" || box !== undefined;
    const checked = li.getAttribute("data-checked") === "true" || (box !== undefined && (box.getAttribute("aria-checked") === "true" ||
      box.getAttribute("data-checked") === "true" || (box as HTMLInputElement).checked || box.hasAttribute("checked")));
    if (task) {
      const label = li.querySelector("label") ?? box;
      label?.remove();
    }
    const kind = task ? "task" : list.tagName === "OL" ? "ordered" : "bullet";
    if (kind !== open) {
      if (open) out += open === "ordered" ? "</ol>" : "</ul>";
      out += kind === "task" ? '<ul data-type="taskList">' : kind === "ordered" ? "<ol>" : "<ul>";
      open = kind;
      first = true;
    }
    const nested = Array.from(li.children).filter((c) => c.tagName === "UL" || c.tagName === "OL");
    let content = inlineOfChildren(li, (n) => nested.includes(n as Element));
    if (task) content = content.replace(/\s+/g, " ").trim();
    const value = Number(li.getAttribute("value"));
    const hasValue = Number.isInteger(value) && value > 0;
    if (hasValue) number = value;
    let attrs = "";
    if (task) attrs = ` data-type="taskItem" data-checked="${checked}"`;
    else if (kind === "ordered" && (first || hasValue)) attrs = ` data-pemro-list-start="${number}"`;
    if (kind === "ordered") number++;
    out += `<li${attrs}><p>${isBlankHtml(content) ? "<br>" : content}</p>${nested.map(convertList).join("")}</li>`;
    first = false;
  }
  if (open) out += open === "ordered" ? "</ol>" : "</ul>";
  return out;
}

function convertNode(node: Node): string {
  if (node.nodeType === 3) {
    const text = (node.nodeValue ?? "").trim();
    return text ? `<p>${escapeHtml(text)}</p>` : "";
  }
  if (node.nodeType !== 1) return "";
  const el = node as Element;
  const tag = el.tagName;
  if (GONE.has(tag)) return "";
  if (/^H[1-6]$/.test(tag)) {
    const html = inlineOfChildren(el);
    return isBlankHtml(html) ? "" : `<${tag.toLowerCase()}>${html}</${tag.toLowerCase()}>`;
  }
  switch (tag) {
    case "BLOCKQUOTE": {
      const inner = Array.from(el.childNodes).map(convertNode).join("");
      return inner ? `<blockquote>${inner}</blockquote>` : "";
    }
    case "PRE": {
      const text = el.textContent ?? "";
      return text.trim() ? `<pre><code>${escapeHtml(text)}</code></pre>` : "";
    }
    case "HR":
      return "<hr>";
    case "IMG": {
      const html = inline(el);
      return html ? `<p>${html}</p>` : "";
    }
    case "UL":
    case "OL":
      return convertList(el);
    case "TABLE": {
      let out = "";
      for (const tr of Array.from(el.querySelectorAll("tr"))) {
        const cells = Array.from(tr.children).filter((c) => c.tagName === "TD" || c.tagName === "TH")
          .map((c) => (c.textContent ?? "").replace(/\s+/g, " ").trim());
        if (cells.some((c) => c)) out += `<p>${escapeHtml(cells.join("\t"))}</p>`;
      }
      return out;
    }
  }
  if (hasBlockChild(el)) return Array.from(el.childNodes).map(convertNode).join("");
  const html = inlineOfChildren(el);
  return isBlankHtml(html) ? "" : `<p>${html}</p>`;
}

const BOX = /^[ \t\u00a0]*([☐☑]) /;

/** Paragraphs and headings starting with a checkbox become task items, at every level. */
function checkboxParagraphs(root: Element): void {
  const isBlock = (el: Element) => el.tagName === "P" || /^H[1-6]$/.test(el.tagName);
  const stripLeading = (el: Element, pattern: RegExp) => {
    const walker = el.ownerDocument.createTreeWalker(el, 4);
    const first = walker.nextNode();
    if (first) first.nodeValue = (first.nodeValue ?? "").replace(pattern, "");
  };
  const visit = (parent: Element) => {
    if (parent.tagName === "PRE" || parent.tagName === "CODE") return;
    let list: Element | null = null;
    let lastItem: Element | null = null;
    for (const child of Array.from(parent.childNodes)) {
      if (child.nodeType !== 1) {
        if (child.nodeType === 3 && (child.nodeValue ?? "").trim() === "") continue;
        list = null;
        continue;
      }
      const el = child as Element;
      const text = el.textContent ?? "";
      const box = isBlock(el) ? BOX.exec(text) : null;
      if (box) {
        const doc = el.ownerDocument;
        if (!list) {
          list = doc.createElement("ul");
          list.setAttribute("data-type", "taskList");
          el.before(list);
        }
        const li = doc.createElement("li");
        li.setAttribute("data-type", "taskItem");
        li.setAttribute("data-checked", String(box[1] === "☑"));
        const p = doc.createElement("p");
        stripLeading(el, BOX);
        p.append(...Array.from(el.childNodes));
        li.append(p);
        list.append(li);
        el.remove();
        lastItem = li;
        continue;
      }
      if (list && lastItem && isBlock(el) && /^[ \t\u00a0]{2,}/.test(text) && !/^[ \t\u00a0]+([☐☑] |• |\d+\. )/.test(text)) {
        const p = el.ownerDocument.createElement("p");
        stripLeading(el, /^[ \t\u00a0]+/);
        p.append(...Array.from(el.childNodes));
        lastItem.append(p);
        el.remove();
        continue;
      }
      list = null;
      lastItem = null;
      visit(el);
    }
  };
  visit(root);
}

/** Foreign HTML to note HTML; `parse` is the page's HTML parser. */
export function convertForeignHtml(html: string, parse: (html: string) => Document = (h) => new DOMParser().parseFromString(h, "text/html")): string {
  const body = parse(html).body;
  const converted = Array.from(body.childNodes).map(convertNode).join("");
  const again = parse(`<!doctype html><body>${converted}`).body;
  checkboxParagraphs(again);
  return again.innerHTML.trim();
}
