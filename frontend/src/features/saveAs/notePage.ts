// A note as a standalone HTML page, for "Save as": the note's own HTML under its title, with the
// styles its blocks need (task boxes, callouts, tables, code, pictures) so it reads the same in a
// browser without the application.
import { escapeText } from "../../blockeditor/html";

const PAGE_STYLE = `
body { margin: 0; background: #fff; color: #1f2328; font: 16px/1.6 system-ui, "Segoe UI", sans-serif; }
main { max-width: 46rem; margin: 0 auto; padding: 2.5rem 1.5rem 4rem; }
h1, h2, h3, h4, h5, h6 { line-height: 1.25; margin: 1.4em 0 0.5em; }
p { margin: 0.4em 0; }
a { color: #0b62c4; }
img { max-width: 100%; height: auto; }
hr { border: 0; border-top: 1px solid #d0d7de; margin: 1.5em 0; }
blockquote { margin: 0.8em 0; padding: 0.2em 1em; border-inline-start: 3px solid #d0d7de; color: #57606a; }
blockquote[data-callout="true"] { display: flex; gap: 0.6em; border: 1px solid #e3d9a6; border-radius: 8px; background: #fbf7e4; color: inherit; padding: 0.6em 1em; }
blockquote[data-callout="true"][data-pemro-callout-emoji]::before { content: attr(data-pemro-callout-emoji); }
code { font-family: ui-monospace, "JetBrains Mono", Consolas, monospace; font-size: 0.92em; background: #f3f4f6; border-radius: 4px; padding: 0.1em 0.3em; }
pre { background: #f6f8fa; border-radius: 8px; padding: 0.9em 1em; overflow-x: auto; }
pre code { background: none; padding: 0; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #d0d7de; padding: 0.35em 0.7em; vertical-align: top; text-align: start; }
th { background: #f6f8fa; }
ul[data-type="taskList"] { list-style: none; padding-inline-start: 0.2em; }
ul[data-type="taskList"] ul[data-type="taskList"] { padding-inline-start: 1.6em; }
li[data-type="taskItem"] > p:first-child::before { content: "☐"; display: inline-block; width: 1.5em; }
li[data-type="taskItem"][data-checked="true"] > p:first-child::before { content: "☑"; }
li[data-type="taskItem"][data-checked="true"] > p:first-child { color: #6e7781; text-decoration: line-through; }
p[data-pemro-task-description] { color: #57606a; padding-inline-start: 1.5em; }
li[data-bullet] { list-style-type: "• "; }
[data-pemro-indent="1"] { margin-inline-start: 2em; } [data-pemro-indent="2"] { margin-inline-start: 4em; }
[data-pemro-indent="3"] { margin-inline-start: 6em; } [data-pemro-indent="4"] { margin-inline-start: 8em; }
`;

interface NotePageOptions {
  title: string;
  html: string;
  direction?: "ltr" | "rtl";
  language?: string;
}

/** The whole page: a document of its own, styled in its head, the title as its first heading. */
export function notePageHtml({ title, html, direction = "ltr", language = "en" }: NotePageOptions): string {
  const name = escapeText(title.trim());
  return `<!doctype html>
<html lang="${escapeText(language)}" dir="${direction}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${name}</title>
<style>${PAGE_STYLE}</style>
</head>
<body>
<main>
${name ? `<h1>${name}</h1>\n` : ""}${html}
</main>
</body>
</html>
`;
}
