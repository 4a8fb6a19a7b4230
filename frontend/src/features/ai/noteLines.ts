// A note's text as the AI reads it: its lines as Markdown would write them, so that headings, lists,
// task boxes, quotes, code and tables keep their shape (a text of words alone hides the order and
// grouping a question about a list or a table needs).

const HEADINGS: Record<string, string> = { H1: "#", H2: "##", H3: "###", H4: "####", H5: "#####", H6: "######" };

/** The words of an element on one line (its line breaks kept), leaving out nested lists and tables. */
function inline(node: Node): string {
  let text = "";
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) text += (child.nodeValue ?? "").replace(/\s+/g, " ");
    else if (child.nodeType === 1) {
      const el = child as Element;
      if (el.tagName === "BR") text += "\n";
      else if (!["UL", "OL", "TABLE", "SCRIPT", "STYLE"].includes(el.tagName)) text += inline(el);
    }
  }
  return text;
}

const cleanLines = (text: string) =>
  text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");

function listLines(list: Element, depth: number, out: string[]): void {
  const ordered = list.tagName === "OL";
  let number = Number(list.getAttribute("start") ?? "1") || 1;
  const indent = "  ".repeat(depth);
  for (const item of Array.from(list.children)) {
    if (item.tagName !== "LI") continue;
    const checked = item.getAttribute("data-checked");
    const mark =
      item.getAttribute("data-type") === "taskItem" || checked !== null
        ? `- [${checked === "true" ? "x" : " "}] `
        : ordered
          ? `${number++}. `
          : "- ";
    const [first = "", ...rest] = cleanLines(inline(item));
    out.push(`${indent}${mark}${first}`.trimEnd());
    for (const line of rest) out.push(`${indent}  ${line}`);
    for (const nested of Array.from(item.children))
      if (nested.tagName === "UL" || nested.tagName === "OL") listLines(nested, depth + 1, out);
  }
}

// A table's rows, a rule under its first only when that is a header row (so that rows written
// back keep the table as it was).
function tableLines(table: Element, out: string[]): void {
  const rows = Array.from(table.querySelectorAll("tr")).filter((tr) => tr.closest("table") === table);
  rows.forEach((row, i) => {
    const cellElements = Array.from(row.children).filter((c) => c.tagName === "TD" || c.tagName === "TH");
    const cells = cellElements.map((c) => cleanLines(inline(c)).join(" ").replace(/\|/g, "\\|"));
    out.push(`| ${cells.join(" | ")} |`);
    if (i === 0 && cellElements.length > 0 && cellElements.every((c) => c.tagName === "TH"))
      out.push(`|${cells.map(() => " --- ").join("|")}|`);
  });
}

function blockLines(node: Element, out: string[]): void {
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) {
      out.push(...cleanLines((child.nodeValue ?? "").replace(/\s+/g, " ")));
      continue;
    }
    if (child.nodeType !== 1) continue;
    const el = child as Element;
    const tag = el.tagName;
    if (HEADINGS[tag]) out.push(...cleanLines(inline(el)).map((line) => `${HEADINGS[tag]} ${line}`));
    else if (tag === "UL" || tag === "OL") listLines(el, 0, out);
    else if (tag === "TABLE") tableLines(el, out);
    else if (tag === "PRE") out.push("```", ...(el.textContent ?? "").replace(/\n$/, "").split("\n"), "```");
    else if (tag === "HR") out.push("---");
    else if (tag === "BLOCKQUOTE") {
      const inner: string[] = [];
      blockLines(el, inner);
      out.push(...inner.map((line) => `> ${line}`));
    } else if (tag === "SCRIPT" || tag === "STYLE") continue;
    else if (tag === "P" || tag === "FIGCAPTION") out.push(...cleanLines(inline(el)));
    else if (Array.from(el.children).some((c) => /^(P|H[1-6]|UL|OL|TABLE|PRE|BLOCKQUOTE|DIV|HR)$/.test(c.tagName)))
      blockLines(el, out);
    else out.push(...cleanLines(inline(el)));
  }
}

/** The note's HTML as Markdown lines, joined by line feeds. */
export function noteLines(html: string): string {
  const doc = new DOMParser().parseFromString(html, "text/html");
  const out: string[] = [];
  blockLines(doc.body, out);
  return out.join("\n");
}
