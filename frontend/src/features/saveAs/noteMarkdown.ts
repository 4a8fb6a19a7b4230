// A note as Markdown, for "Save as". Turndown does the common HTML; the rule table below covers the
// note format's own blocks: task items and task blocks, callouts, tables, code with its language,
// pictures by their asset address and embedded videos by their page address (see videoLink).
import TurndownService from "turndown";

type Rule = TurndownService.Rule;
type Options = TurndownService.Options;

// Continuation lines of a list item line up under its text.
function listItem(marker: string, content: string, node: HTMLElement): string {
  const trimmed = content.replace(/^\n+/, "").replace(/\n+$/, "");
  const body = trimmed.replace(/\n/g, `\n${" ".repeat(marker.length)}`);
  return marker + body + (node.nextSibling ? "\n" : "");
}

// A table cell on one line: line breaks become <br>, pipes are escaped.
function cellText(content: string): string {
  return content
    .trim()
    .replace(/\s*\n+\s*/g, "<br>")
    .replace(/\|/g, "\\|");
}

function tableRows(table: HTMLElement): string[][] {
  return Array.from(table.querySelectorAll("tr"))
    .filter((row) => row.closest("table") === table)
    .map((row) => Array.from(row.children).map((cell) => cell.getAttribute("data-md") ?? ""));
}

// The calling service converts each cell first (the cell rule stores its Markdown on the node), so
// the table rule only lays the rows out.
const tableCell: Rule = {
  filter: ["th", "td"],
  replacement: (content, node) => {
    (node as HTMLElement).setAttribute("data-md", cellText(content));
    return "";
  },
};

const table: Rule = {
  filter: "table",
  replacement: (_content, node) => {
    const rows = tableRows(node as HTMLElement);
    if (!rows.length) return "";
    const width = Math.max(...rows.map((r) => r.length));
    const line = (cells: string[]) => `| ${Array.from({ length: width }, (_, i) => cells[i] ?? "").join(" | ")} |`;
    const [head, ...body] = rows;
    const divider = `| ${Array.from({ length: width }, () => "---").join(" | ")} |`;
    return `\n\n${[line(head), divider, ...body.map(line)].join("\n")}\n\n`;
  },
};

const taskItem: Rule = {
  filter: (node) => node.nodeName === "LI" && node.getAttribute("data-type") === "taskItem",
  replacement: (content, node) => {
    const done = (node as HTMLElement).getAttribute("data-checked") === "true";
    return listItem(`- [${done ? "x" : " "}] `, content, node as HTMLElement);
  },
};

const listItemRule: Rule = {
  filter: "li",
  replacement: (content, node) => {
    const parent = node.parentNode as HTMLElement | null;
    let marker = "- ";
    if (parent?.nodeName === "OL") {
      const start = Number(parent.getAttribute("start") ?? "1") || 1;
      marker = `${start + Array.prototype.indexOf.call(parent.children, node)}. `;
    }
    return listItem(marker, content, node as HTMLElement);
  },
};

const callout: Rule = {
  filter: (node) => node.nodeName === "BLOCKQUOTE" && node.getAttribute("data-callout") === "true",
  replacement: (content, node) => {
    const emoji = (node as HTMLElement).getAttribute("data-pemro-callout-emoji") ?? "";
    const text = (emoji ? `${emoji} ` : "") + content.trim();
    return `\n\n> [!NOTE]\n${text
      .split("\n")
      .map((l) => (l ? `> ${l}` : ">"))
      .join("\n")}\n\n`;
  },
};

const codeBlock: Rule = {
  filter: (node) => node.nodeName === "PRE",
  replacement: (_content, node) => {
    const code = (node as HTMLElement).querySelector("code") ?? node;
    const language = /(?:^|\s)language-(\S+)/.exec((code as HTMLElement).getAttribute?.("class") ?? "")?.[1] ?? "";
    const text = (code.textContent ?? "").replace(/\n$/, "");
    const longest = Math.max(2, ...Array.from(text.matchAll(/^`{3,}/gm), (m) => m[0].length));
    const fence = "`".repeat(longest + 1);
    return `\n\n${fence}${language}\n${text}\n${fence}\n\n`;
  },
};

// Pictures keep the address the note stores (an "asset://" reference into the notes folder).
const image: Rule = {
  filter: "img",
  replacement: (_content, node) => {
    const img = node as HTMLElement;
    const src = img.getAttribute("src") ?? "";
    if (!src) return "";
    const alt = (img.getAttribute("alt") ?? "").replace(/([[\]\\])/g, "\\$1");
    const caption = img.getAttribute("data-caption");
    const title = caption ? ` "${caption.replace(/"/g, '\\"')}"` : "";
    return `![${alt}](${src.replace(/([()\s])/g, (c) => encodeURIComponent(c))}${title})`;
  },
};

// An embedded video has no content of its own, so Turndown hands it to the blank replacement.
function videoLink(node: HTMLElement): string | null {
  if (node.getAttribute?.("data-pemro-video-placeholder") !== "true") return null;
  const url = node.getAttribute("data-pemro-video-url") ?? "";
  if (!url) return "";
  const caption = node.getAttribute("data-pemro-video-caption") ?? url;
  return `\n\n[${caption}](${url})\n\n`;
}

const strike: Rule = {
  filter: ["s", "del", "strike"] as TurndownService.Filter,
  replacement: (content) => (content.trim() ? `~~${content}~~` : content),
};

/** The rules for the note format's own blocks, by name; later rules win over earlier ones. */
const MARKDOWN_RULES: ReadonlyArray<[string, Rule]> = [
  ["listItem", listItemRule],
  ["taskItem", taskItem],
  ["callout", callout],
  ["tableCell", tableCell],
  ["table", table],
  ["codeBlock", codeBlock],
  ["image", image],
  ["strike", strike],
];

const OPTIONS: Options = {
  headingStyle: "atx",
  hr: "---",
  bulletListMarker: "-",
  codeBlockStyle: "fenced",
  emDelimiter: "*",
  strongDelimiter: "**",
  blankReplacement: (_content, node) =>
    videoLink(node as HTMLElement) ?? ((node as { isBlock?: boolean }).isBlock ? "\n\n" : ""),
};

function service(): TurndownService {
  const turndown = new TurndownService(OPTIONS);
  for (const [name, rule] of MARKDOWN_RULES) turndown.addRule(name, rule);
  return turndown;
}

/** The Markdown of a note: the title as the first heading, then its content. */
export function noteMarkdown(title: string, html: string): string {
  const body = service().turndown(html).trim();
  const heading = title.trim() ? `# ${title.trim()}\n\n` : "";
  return `${heading}${body}\n`;
}
