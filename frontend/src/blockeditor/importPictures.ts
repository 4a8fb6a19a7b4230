// A note's text lines hold no picture: the reader keeps only their text, so a picture left inside
// a paragraph, a heading or a list item would vanish at the first save. Converted content is split
// so that every picture takes a line of its own where it stood: a paragraph into its text before
// the picture, the picture and the text after it; a list item keeps its line and its pictures
// follow it one step deeper, the rest of the list going on after them; a quote's pictures follow
// the quote. Pictures in table cells already have lines of their own.
import type { Walk } from "./importWalk";

const isBlank = (el: Element) =>
  (el.textContent ?? "").replace(/\u00a0/g, " ").trim() === "" && !el.querySelector("img");

// Space where a line is cut in two was between words, not text of either line.
function trimEdge(el: Element, end: "start" | "end"): void {
  const walker = el.ownerDocument.createTreeWalker(el, 4);
  let text: Node | null = null;
  if (end === "start") text = walker.nextNode();
  else for (let n = walker.nextNode(); n; n = walker.nextNode()) text = n;
  if (text) text.nodeValue = (text.nodeValue ?? "").replace(end === "start" ? /^\s+/ : /\s+$/, "");
}

// A picture taken out from between two words leaves one space between them, not two.
function takeOut(img: Element): void {
  const before = img.previousSibling;
  const after = img.nextSibling;
  img.remove();
  if (before?.nodeType === 3 && after?.nodeType === 3 && /\s$/.test(before.nodeValue ?? ""))
    after.nodeValue = (after.nodeValue ?? "").replace(/^\s+/, "");
}

const pictureLine = (doc: Document, img: Element, attrs: [string, string][]) => {
  const p = doc.createElement("p");
  for (const [name, value] of attrs) p.setAttribute(name, value);
  p.append(img);
  return p;
};

// Everything after `node` inside `top`, taken out into a shallow copy of `top` whose nesting of
// elements is copied as far as it runs through `node`'s ancestors.
function cutAfter(node: Node, top: Element): Element {
  let moved: Element | null = null;
  for (let child = node; child.parentElement; child = child.parentElement) {
    const parent = child.parentElement;
    const copy = parent.cloneNode(false) as Element;
    if (moved) copy.append(moved);
    while (child.nextSibling) copy.append(child.nextSibling);
    moved = copy;
    if (parent === top) break;
  }
  return moved!;
}

// The block's own attributes (its tags) go with the pictures only when it had no text to carry them.
function splitBlock(block: Element): void {
  const doc = block.ownerDocument;
  const attrs = Array.from(block.attributes).map((a): [string, string] => [a.name, a.value]);
  const textless = (block.textContent ?? "").replace(/\u00a0/g, " ").trim() === "";
  let part = block;
  for (const img of Array.from(block.querySelectorAll("img"))) {
    const rest = cutAfter(img, part);
    trimEdge(part, "end");
    trimEdge(rest, "start");
    const line = pictureLine(doc, img, textless ? attrs : []);
    part.after(line);
    line.after(rest);
    if (isBlank(part)) part.remove();
    part = rest;
  }
  if (isBlank(part)) part.remove();
}

const isList = (el: Element | null) => el?.tagName === "UL" || el?.tagName === "OL";

function itemNumber(item: Element): number {
  let number = 0;
  for (const li of Array.from(item.parentElement!.children)) {
    if (li.tagName !== "LI") continue;
    const start = Number(li.getAttribute("data-pemro-list-start"));
    number = Number.isInteger(start) && start > 0 ? start : number + 1;
    if (li === item) return number;
  }
  return number;
}

function splitItem(block: Element, item: Element): void {
  const doc = block.ownerDocument;
  const images = Array.from(block.querySelectorAll("img"));
  let top = item.parentElement!;
  let depth = 0;
  while (top.parentElement?.tagName === "LI" && isList(top.parentElement.parentElement)) {
    top = top.parentElement.parentElement!;
    depth++;
  }
  // Numbered items after the pictures go on counting where they were.
  for (let li: Element | null = item; li && li !== top.parentElement; li = li.parentElement?.parentElement ?? null) {
    const next = li.nextElementSibling;
    if (li.parentElement?.tagName === "OL" && next?.tagName === "LI" && !next.hasAttribute("data-pemro-list-start"))
      next.setAttribute("data-pemro-list-start", String(itemNumber(li) + 1));
  }
  const rest = cutAfter(block, top);
  // Items cut in two leave in the rest only their nested lists, which belong to the list they stood in.
  for (const li of Array.from(rest.querySelectorAll("li"))) {
    if (li.firstElementChild?.tagName !== "P") li.replaceWith(...Array.from(li.childNodes));
  }
  for (const img of images) takeOut(img);
  trimEdge(block, "end");
  if (isBlank(block)) block.replaceChildren(doc.createElement("br"));
  let at: Element = top;
  for (const img of images) {
    const line = pictureLine(doc, img, [["data-pemro-indent", String(depth + 1)]]);
    at.after(line);
    at = line;
  }
  if (rest.querySelector("li")) at.after(rest);
}

// A quote's lines are text only: its pictures follow the quote, the rest of it going on after them.
function splitQuote(block: Element, quote: Element): void {
  const doc = block.ownerDocument;
  const images = Array.from(block.querySelectorAll("img"));
  const rest = cutAfter(block, quote);
  for (const img of images) takeOut(img);
  trimEdge(block, "end");
  if (isBlank(block)) block.remove();
  let at: Element = quote;
  for (const img of images) {
    const line = pictureLine(doc, img, []);
    at.after(line);
    at = line;
  }
  if (!isBlank(rest)) at.after(rest);
  if (isBlank(quote)) quote.remove();
}

/** Gives every picture inside a text line of converted note HTML a line of its own, in place. */
export function* picturesOnOwnLines(root: Element): Walk<void> {
  const blocks = Array.from(root.querySelectorAll("p, h1, h2, h3, h4, h5, h6")).filter(
    (b) => b.querySelector("img") && !b.closest("td, th, pre"),
  );
  for (const block of blocks) {
    yield;
    const images = Array.from(block.querySelectorAll("img"));
    const onlyPicture =
      images.length === 1 && block.childNodes.length === 1 && block.firstChild === images[0] && block.tagName === "P";
    let quote = block.closest("blockquote");
    while (quote?.parentElement?.closest("blockquote")) quote = quote.parentElement.closest("blockquote");
    const item = block.parentElement?.tagName === "LI" ? block.parentElement : null;
    if (quote) splitQuote(block, quote);
    else if (item) splitItem(block, item);
    else if (!onlyPicture) splitBlock(block);
  }
}
