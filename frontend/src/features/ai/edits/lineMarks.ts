// The lines of a note as an edit or a review sends them: one a block, as in the editor, with the
// marks Markdown would give them (headings, bullets and numbers, task boxes, quotes, table rows),
// so that the AI sees what each line is. The answer's lines are matched back against these first
// and then against the bare texts, so an answer that drops a mark still finds its lines.
import { BlockKind } from "../../../blockeditor/engine/blockKinds";
import { headingLevel } from "../../../blockeditor/model";
import type { BlockShapes } from "../../../blockeditor/types";
import { noteLines } from "../noteLines";

// What the note's HTML tells that the block shapes do not: each task box's state and each table's
// rows, in the order of the note. Taken only when their counts match the blocks', else left out.
function htmlDetails(html: string): { boxes: boolean[]; tables: string[] } {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  const boxes = Array.from(body.querySelectorAll('li[data-type="taskItem"]')).map(
    (li) => li.getAttribute("data-checked") === "true",
  );
  const tables = Array.from(body.querySelectorAll("table"))
    .filter((table) => !table.parentElement?.closest("table"))
    .map((table) => noteLines(table.outerHTML));
  return { boxes, tables };
}

/**
 * The blocks' texts (as blockTexts gives them) with each table's rows as its text, which it has
 * none of its own: a change or a quote of a table's rows is then found in the note as other
 * lines are. The note's HTML is read only for a note with tables.
 */
export function blockLines(texts: readonly string[], shapes: BlockShapes, html: () => string): string[] {
  const tableCount = shapes.kinds.filter((k) => k === BlockKind.Table).length;
  if (shapes.kinds.length !== texts.length || tableCount === 0) return [...texts];
  const { tables } = htmlDetails(html());
  if (tables.length !== tableCount) return [...texts];
  let table = 0;
  return texts.map((text, i) => (shapes.kinds[i] === BlockKind.Table ? tables[table++] : text));
}

/** The lines of a note's blocks (`texts`, as blockTexts gives them) with their marks. */
export function markedLines(texts: readonly string[], shapes: BlockShapes, html: string): string[] {
  if (shapes.kinds.length !== texts.length) return [...texts];
  const count = (kind: BlockKind) => shapes.kinds.filter((k) => k === kind).length;
  const details = htmlDetails(html);
  const boxes = details.boxes.length === count(BlockKind.TaskItem) ? details.boxes : null;
  const tables = details.tables.length === count(BlockKind.Table) ? details.tables : null;
  let box = 0;
  let table = 0;
  // The next number of an ordered list at each indent; a block of another kind ends the list there.
  const numbers: number[] = [];
  return texts.map((text, i) => {
    const kind = shapes.kinds[i] as BlockKind;
    const indent = shapes.indents[i] ?? 0;
    numbers.length = Math.min(numbers.length, indent + 1);
    if (kind !== BlockKind.OrderedItem) numbers[indent] = 1;
    const pad = "  ".repeat(indent);
    const heading = headingLevel(kind);
    if (heading) return `${"#".repeat(heading)} ${text}`;
    switch (kind) {
      case BlockKind.BulletItem:
        return `${pad}- ${text}`;
      case BlockKind.OrderedItem: {
        const n = numbers[indent] ?? 1;
        numbers[indent] = n + 1;
        return `${pad}${n}. ${text}`;
      }
      case BlockKind.TaskItem: {
        const checked = boxes?.[box++];
        return checked === undefined ? `${pad}- ${text}` : `${pad}- [${checked ? "x" : " "}] ${text}`;
      }
      case BlockKind.Quote:
        return `> ${text}`;
      case BlockKind.Divider:
        return "---";
      case BlockKind.Table:
        return tables?.[table++] ?? text;
      default:
        return text;
    }
  });
}

// A link as Markdown writes it: an address without spaces or brackets, a text without brackets.
const LINK_HREF = /^[^\s()]+$/;
const LINK_TEXT = /^[^[\]\n]+$/;
const MARKS: Record<string, string> = { STRONG: "**", B: "**", EM: "*", I: "*", CODE: "`" };

// An element's inline content as Markdown, and its links' addresses.
function inlineOf(node: Node, marks: boolean, links: string[]): string {
  let out = "";
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) out += child.nodeValue ?? "";
    if (child.nodeType !== 1) continue;
    const el = child as Element;
    if (el.tagName === "BR") {
      out += "\n";
      continue;
    }
    const inner = inlineOf(el, marks, links);
    const href = el.tagName === "A" ? el.getAttribute("href") : null;
    const mark = marks ? MARKS[el.tagName] : undefined;
    if (href !== null) {
      links.push(href);
      out += LINK_HREF.test(href) && LINK_TEXT.test(inner) ? `[${inner}](${href})` : inner;
    } else if (mark && inner.trim() && !inner.includes(mark === "`" ? "`" : "\n")) out += `${mark}${inner}${mark}`;
    else out += inner;
  }
  return out;
}

// An element's text as the editor gives a block's, a line break as a line feed.
function bareText(node: Node): string {
  let out = "";
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) out += child.nodeValue ?? "";
    else if (child.nodeType === 1) out += (child as Element).tagName === "BR" ? "\n" : bareText(child);
  }
  return out;
}

/**
 * The blocks' texts (`texts`, as blockTexts gives them) with their links written as Markdown, and
 * bold, italic and code too where `marks`, read from the note's HTML; with each line's links'
 * addresses. A block whose text the HTML does not show alike keeps its bare text.
 */
export function inlineMarkdown(
  texts: readonly string[],
  html: string,
  marks: boolean,
): { lines: string[]; links: string[][] } {
  const lines = [...texts];
  const links: string[][] = texts.map(() => []);
  if (!/<(a|strong|b|em|i|code)[\s>]/i.test(html)) return { lines, links };
  // The text blocks that hold a link or a mark, by their bare text, in the order of the note.
  const found = new Map<string, { markdown: string; links: string[] }[]>();
  const body = new DOMParser().parseFromString(html, "text/html").body;
  for (const block of Array.from(body.querySelectorAll("p, h1, h2, h3, h4, h5, h6"))) {
    if (block.closest("table, pre") || !block.querySelector("a, strong, b, em, i, code")) continue;
    const own: string[] = [];
    const markdown = inlineOf(block, marks, own);
    const bare = bareText(block);
    const list = found.get(bare) ?? [];
    list.push({ markdown, links: own });
    found.set(bare, list);
  }
  texts.forEach((text, i) => {
    const next = found.get(text)?.shift();
    if (!next) return;
    lines[i] = next.markdown;
    links[i] = next.links;
  });
  return { lines, links };
}
