// The editor sandbox (editor-sandbox.html): the editor on a scratch document beside the note file
// text it writes, live. A place to try every block kind and mark without touching any note.
import { BlockDocument } from "../src/blockeditor/engineLoader";
import { convertForeignHtml, convertText } from "../src/blockeditor/importConvert";
import { encodeImportText, type BlockRecord } from "../src/blockeditor/model";
import { mountNoteEditor } from "../src/blockeditor/mount";
import type { NoteEditorHandle } from "../src/blockeditor/types";
import { notePieces, parseHtml, readNoteHtml } from "../src/blockeditor/reader";
import { generateDocument, generateNote } from "./roundTrip";
import { writeNoteHtml } from "../src/blockeditor/writer";
import { LARGEST_EDITABLE_NOTE_CHARS, WINDOWED_BLOCKS, editingSize } from "../src/blockeditor/largeNotes";

function writeRecords(records: BlockRecord[]): string {
  const doc = new BlockDocument();
  try {
    doc.import_text(encodeImportText(records));
    return writeNoteHtml(doc);
  } finally {
    doc.free();
  }
}

/** Checks that need the web view's own HTML parser and style serialisation run through these. */
const checks = {
  roundTrip(seed: number): [string, string] {
    const first = writeRecords(generateDocument(seed));
    return [first, writeRecords(readNoteHtml(first))];
  },
  read: (html: string) => readNoteHtml(html),
  /** The records of `html` read in pieces of `size` characters or more, joined. */
  readInPieces(html: string, size: number) {
    let records: BlockRecord[] = [];
    for (const piece of notePieces(html, parseHtml, size))
      records = piece.first ? piece.records : records.concat(piece.records);
    return records;
  },
  rewrite: (html: string) => writeRecords(readNoteHtml(html)),
  convertForeignHtml,
  /** Plain text as the note a text file becomes (benchmarks). */
  convertText,
  /** A generated note of about `blocks` blocks, as note HTML (benchmarks). */
  bigNote: (blocks: number) => writeRecords(generateNote(blocks)),
  mount: mountNoteEditor,
  largestEditable: LARGEST_EDITABLE_NOTE_CHARS,
  editingSize,
  windowedBlocks: WINDOWED_BLOCKS,
  /** The steps of opening a note one by one, to weigh each (benchmarks). */
  stages: { parse: parseHtml, records: readNoteHtml, encode: encodeImportText, document: () => new BlockDocument() },
};

const IMAGE =
  "data:image/svg+xml;base64," +
  btoa(
    '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120"><rect width="240" height="120" rx="8" fill="#c2703d"/>' +
      '<circle cx="60" cy="60" r="30" fill="#f6efe2"/><path d="M110 95 L150 40 L190 95 Z" fill="#f6efe2"/></svg>',
  );

const TASKS = JSON.stringify({
  v: 1,
  title: "This week",
  tasks: [
    { id: "task0001", title: "Draft the outline", description: "", done: true, steps: [] },
    { id: "task0002", title: "Review with Sam", description: "", done: false, steps: [] },
  ],
});

const SCRATCH_NOTE = [
  "<h1>Block editor sandbox</h1>",
  "<p>Plain, <strong>bold</strong>, <em>italic</em>, <u>underline</u>, <s>strike</s>, <code>code</code>, ",
  '<a href="https://example.com">a link</a>, <span style="color:rgb(194, 112, 61)">colour</span>, ',
  '<span style="background-color:rgb(255, 243, 163)">highlight</span>, <span style="font-size:20px">size</span> and ',
  `<span style="font-family:'JetBrains Mono', 'Segoe UI', system-ui, -apple-system, sans-serif">font</span>.</p>`,
  "<h2>Lists</h2>",
  '<ul><li>Bullet<ul><li data-indent="1">Nested bullet</li></ul></li></ul>',
  '<ol><li>First<ol type="a"><li data-indent="1">Lettered</li></ol></li><li>Second</li></ol>',
  '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Done task</p></li>',
  '<li data-type="taskItem" data-checked="false"><p>Open task</p></li></ul>',
  "<h3>Quote and callout</h3>",
  "<blockquote><p>A quote.</p></blockquote>",
  '<blockquote data-callout="true"><p>A callout.</p></blockquote>',
  "<hr>",
  '<pre><code class="language-javascript">const answer = 42; // highlighted\nconsole.log(answer);</code></pre>',
  `<p><img src="${IMAGE}" alt="Shapes" width="240" height="120"></p>`,
  '<div data-pemro-video-placeholder="true" data-pemro-video-provider="youtube" data-pemro-video-id="dQw4w9WgXcQ" data-pemro-video-caption="A video"></div>',
  '<table data-table-attr="header=1"><thead><tr><th scope="col">Name</th><th scope="col">Count</th></tr></thead>',
  "<tbody><tr><td>Apples</td><td>3</td></tr></tbody></table>",
  `<div data-pemro-tasks="${TASKS.replace(/"/g, "&quot;")}"></div>`,
  "<h4>Heading 4</h4><h5>Heading 5</h5><h6>Heading 6</h6>",
  '<p dir="rtl">مرحبا بالعالم، هذه فقرة عربية تُكتب من اليمين إلى اليسار.</p>',
].join("");

const BUTTONS: [string, string][] = [
  ["P", "paragraph"],
  ["H1", "heading:1"],
  ["H2", "heading:2"],
  ["H3", "heading:3"],
  ["•", "bullet"],
  ["1.", "ordered"],
  ["☐", "task"],
  ["❝", "quote"],
  ["💡", "callout"],
  ["{}", "code"],
  ["→", "indent"],
  ["←", "outdent"],
  ["B", "mark:bold"],
  ["I", "mark:italic"],
  ["U", "mark:underline"],
  ["S", "mark:strike"],
  ["`", "mark:code"],
  ["Link", "mark:link:https://example.com"],
  ["Colour", "mark:color:rgb(194, 112, 61)"],
  ["Highlight", "mark:highlight:rgb(255, 243, 163)"],
  ["Size", "mark:fontSize:20px"],
  ["Mono", "mark:fontFamily:jetbrains"],
  ["⇤", "align:1"],
  ["↔", "align:2"],
  ["⇥", "align:3"],
  ["LTR", "dir:1"],
  ["RTL", "dir:2"],
  ["—", "divider"],
  ["Table", "table"],
  ["Tasks", "tasks"],
  ["Image", `image:${IMAGE}`],
  ["Video", "video:youtube:dQw4w9WgXcQ"],
  ["Emoji", "emoji"],
  ["Marker", "marker-style"],
];

export async function mountSandbox(root: HTMLElement): Promise<NoteEditorHandle> {
  const page = document.createElement("div");
  page.className = "be-sandbox";
  const style = document.createElement("style");
  style.textContent = `
    .be-sandbox { display: grid; grid-template-columns: minmax(0, 1fr) minmax(0, 0.8fr); height: 100vh; }
    .be-sandbox-main { overflow: auto; padding: 12px 32px; }
    .be-sandbox-bar { display: flex; flex-wrap: wrap; gap: 4px; position: sticky; top: 0; z-index: 1; padding: 6px 0;
      background: var(--ui-app-background, #faf8f3); }
    :root.dark .be-sandbox-bar { background: var(--ui-app-background, #1a1917); }
    .be-sandbox-bar button { font: inherit; font-size: 12px; min-width: 28px; padding: 3px 6px; border-radius: 5px;
      border: 1px solid #8a867c55; background: transparent; color: inherit; cursor: pointer; }
    .be-sandbox pre#note-file-text { margin: 0; padding: 12px; overflow: auto; font-size: 11px; white-space: pre-wrap;
      word-break: break-all; border-inline-start: 1px solid #8a867c55; color: #8a867c; }
    :root.dark .be-sandbox { color: #e9e6df; }`;
  const main = document.createElement("div");
  main.className = "be-sandbox-main";
  const bar = document.createElement("div");
  bar.className = "be-sandbox-bar";
  const editorHost = document.createElement("div");
  editorHost.id = "note-editor";
  const fileText = document.createElement("pre");
  fileText.id = "note-file-text";
  main.append(bar, editorHost);
  page.append(style, main, fileText);
  root.replaceChildren(page);

  const editor = await mountNoteEditor(editorHost, {
    text: SCRATCH_NOTE,
    onChange: (text) => (fileText.textContent = text),
  });
  fileText.textContent = editor.getText();
  for (const [label, command] of BUTTONS) {
    const button = document.createElement("button");
    button.textContent = label;
    button.dataset.command = command;
    button.addEventListener("mousedown", (event) => {
      event.preventDefault();
      editor.command(command);
    });
    bar.append(button);
  }
  const extra: [string, () => void][] = [
    ["Undo", () => editor.undo()],
    ["Redo", () => editor.redo()],
    ["Theme", () => document.documentElement.classList.toggle("dark")],
    [
      "Clear",
      () => {
        editor.setText("<p></p>");
        fileText.textContent = editor.getText();
      },
    ],
  ];
  for (const [label, run] of extra) {
    const button = document.createElement("button");
    button.textContent = label;
    button.dataset.command = label.toLowerCase();
    button.addEventListener("mousedown", (event) => {
      event.preventDefault();
      run();
      fileText.textContent = editor.getText();
    });
    bar.append(button);
  }
  Object.assign(window, { __noteEditor: editor, __blockeditorChecks: checks });
  editor.focus();
  return editor;
}
