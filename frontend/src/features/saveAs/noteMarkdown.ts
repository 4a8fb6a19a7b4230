// A note as Markdown, for "Save as". Turndown does the common HTML; the rule table below covers the
// note format's own blocks: task items and Tasks blocks (with their due dates), callouts, tables,
// code with its language, pictures by the link the caller gives (else their asset address) and
// embedded videos by their page address (see videoLink). Every text is escaped so that a Markdown
// reader shows it as typed: "<b>" stays text, "1." at a line start stays no list.
import TurndownService from "turndown";
import { parseTasksData, type TasksData } from "../../blockeditor/tasksData";

type Rule = TurndownService.Rule;
type Options = TurndownService.Options;

// Characters that open markup wherever they stand: emphasis, code, links, HTML and entities,
// strikethrough. A backslash before any ASCII punctuation shows it as itself.
const INLINE_MARKUP = /[\\*_`[\]<&~]/g;
// What opens a block at a line's start: headings, quotes, list markers, setext underlines.
const LINE_START_MARKUP = /^([#>+=-]|\d{1,9}(?=[.)]))/;

/** A text as Markdown that reads back as that same text. */
function escapeMarkdown(text: string): string {
  const inline = text.replace(INLINE_MARKUP, "\\$&");
  return inline.replace(LINE_START_MARKUP, (m) => (/\d/.test(m) ? `${m}\\` : `\\${m}`));
}

// Continuation lines of a list item line up under its text: past the list marker ("- ", "3. "),
// not past a task box, which is the item's text to a Markdown reader.
function listItem(marker: string, content: string, node: HTMLElement, indent = marker.length): string {
  const trimmed = content.replace(/^\n+/, "").replace(/\n+$/, "");
  const body = trimmed.replace(/\n(?=[^\n])/g, `\n${" ".repeat(indent)}`);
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
    return listItem(`- [${done ? "x" : " "}] `, content, node as HTMLElement, 2);
  },
};

const taskBox = (done: boolean) => `- [${done ? "x" : " "}] `;
const indented = (lines: string[]) => lines.map((line) => (line ? `  ${line}` : line));

// A Tasks block from its data, which holds what its HTML leaves out: each task's due date, written
// after the task as "📅 YYYY-MM-DD" as task-list tools read it. Descriptions and steps sit inside
// their task's item.
function tasksMarkdown(data: TasksData): string {
  const blocks: string[] = [];
  if (data.title.trim()) blocks.push(`### ${escapeMarkdown(data.title.trim())}`);
  const items = data.tasks.map((task) => {
    const head = taskBox(task.done) + escapeMarkdown(task.title) + (task.due ? ` 📅 ${task.due}` : "");
    const parts = task.description
      .split("\n")
      .filter((line) => line.trim())
      .map((line) => escapeMarkdown(line.trim()));
    if (task.steps.length)
      parts.push(task.steps.map((step) => taskBox(step.done) + escapeMarkdown(step.text)).join("\n"));
    return [head, ...parts.map((part) => indented(part.split("\n")).join("\n"))].join("\n\n");
  });
  if (items.length) blocks.push(items.join("\n"));
  return `\n\n${blocks.join("\n\n")}\n\n`;
}

const isTasksBlock = (node: HTMLElement) => node.nodeName === "DIV" && node.hasAttribute("data-pemro-tasks");
const tasksBlockMarkdown = (node: HTMLElement) =>
  tasksMarkdown(parseTasksData(node.getAttribute("data-pemro-tasks") ?? ""));

const tasksBlock: Rule = {
  filter: (node) => isTasksBlock(node),
  replacement: (_content, node) => tasksBlockMarkdown(node as HTMLElement),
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

// A picture links to where the caller put its file (a path relative to the Markdown file, already
// percent-encoded); without one it keeps the address the note stores.
const image = (links: ReadonlyMap<string, string>): Rule => ({
  filter: "img",
  replacement: (_content, node) => {
    const img = node as HTMLElement;
    const stored = img.getAttribute("src") ?? "";
    const src = links.get(stored) ?? stored;
    if (!src) return "";
    const alt = (img.getAttribute("alt") ?? "").replace(/([[\]\\])/g, "\\$1");
    const caption = img.getAttribute("data-caption");
    const title = caption ? ` "${caption.replace(/"/g, '\\"')}"` : "";
    return `![${alt}](${src.replace(/([()\s])/g, (c) => encodeURIComponent(c))}${title})`;
  },
});

// An embedded video has no content of its own, and a Tasks block of untitled tasks none that
// Turndown sees, so both come to the blank replacement.
function blankBlock(node: HTMLElement): string | null {
  return isTasksBlock(node) ? tasksBlockMarkdown(node) : videoLink(node);
}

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
const markdownRules = (links: ReadonlyMap<string, string>): ReadonlyArray<[string, Rule]> => [
  ["listItem", listItemRule],
  ["taskItem", taskItem],
  ["tasksBlock", tasksBlock],
  ["callout", callout],
  ["tableCell", tableCell],
  ["table", table],
  ["codeBlock", codeBlock],
  ["image", image(links)],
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
    blankBlock(node as HTMLElement) ?? ((node as { isBlock?: boolean }).isBlock ? "\n\n" : ""),
};

function service(links: ReadonlyMap<string, string>): TurndownService {
  const turndown = new TurndownService(OPTIONS);
  turndown.escape = escapeMarkdown;
  for (const [name, rule] of markdownRules(links)) turndown.addRule(name, rule);
  return turndown;
}

/**
 * The Markdown of a note: the title as the first heading, then its content. `pictureLinks` maps a
 * picture's stored address to the link to write in its place.
 */
export function noteMarkdown(
  title: string,
  html: string,
  pictureLinks: ReadonlyMap<string, string> = new Map(),
): string {
  const body = service(pictureLinks).turndown(html).trim();
  const heading = title.trim() ? `# ${escapeMarkdown(title.trim())}\n\n` : "";
  return `${heading}${body}\n`;
}
