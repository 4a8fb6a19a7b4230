// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { EditorState } from "prosemirror-state";
import { BlockKind } from "./engineLoader";
import { findText, replaceText } from "./findText";
import { line, MarkKind } from "./model";
import { createNoteEditor } from "./noteEditor";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { recordsReader } from "./recordsReader";
import { schema } from "./schema";
import { normaliseTasksData, parseTasksData } from "./tasksData";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";
import { writeNoteHtml } from "./writer";

const cell = (text: string) => ({ attr: "", lines: [line(BlockKind.Paragraph, text)] });
const tasks = normaliseTasksData({
  v: 1,
  title: "cat plans",
  tasks: [
    {
      id: "task1",
      title: "feed the cat",
      description: "",
      done: false,
      titleFormat: { marks: [{ k: MarkKind.Italic, s: 9, e: 12 }] },
      steps: [{ id: "step1", text: "buy cat food", done: false }],
    },
  ],
});
const records = () => [
  line(BlockKind.Paragraph, "A cat\nand a Cat", { id: 1, marks: [{ k: MarkKind.Italic, s: 12, e: 15, v: "" }] }),
  line(BlockKind.Table, "", { id: 2, table: { rows: 1, cols: 2, cells: [cell("cat"), cell("dog")] } }),
  line(BlockKind.Tasks, "", { id: 3, attr: JSON.stringify(tasks) }),
  line(BlockKind.Callout, "no cats here? one", { id: 4 }),
];
const docOf = () => schema.nodes.doc.create(null, records().map(nodeOfRecord));

describe("find and replace over a note's texts", () => {
  it("finds in block text (past line breaks), table cells and Tasks fields, in reading order", () => {
    expect(findText(docOf(), "cat", false).map((m) => `${m.block}/${m.field}/${m.start}`)).toEqual([
      "0//2",
      "0//12",
      "1/cell:0:0/0",
      "2/title/0",
      "2/task:0/9",
      "2/step:0:0/4",
      "3//3",
    ]);
    expect(findText(docOf(), "Cat", true).map((m) => m.block)).toEqual([0]);
    expect(findText(docOf(), "", false)).toEqual([]);
  });

  it("replaces every match in the document data, keeping marks over the same words", () => {
    const state = EditorState.create({ doc: docOf() });
    const tr = state.tr;
    expect(replaceText(tr, findText(tr.doc, "cat", false), "lion")).toBe(7);
    const [para, table, block, callout] = Array.from({ length: 4 }, (_, i) => recordOfNode(tr.doc.child(i)));
    expect(para.text).toBe("A lion\nand a lion");
    expect(para.marks.map((m) => [m.s, m.e])).toEqual([[13, 17]]);
    expect(table.table?.cells.map((c) => c.lines[0].text)).toEqual(["lion", "dog"]);
    const data = parseTasksData(block.attr);
    expect([data.title, data.tasks[0].title, data.tasks[0].steps[0].text]).toEqual([
      "lion plans",
      "feed the lion",
      "buy lion food",
    ]);
    expect(data.tasks[0].titleFormat?.marks).toEqual([{ k: MarkKind.Italic, s: 9, e: 13 }]);
    expect(callout.text).toBe("no lions here? one");
    expect(findText(tr.doc, "cat", false)).toEqual([]);
  });

  it("replaces only the matches it is given", () => {
    const tr = EditorState.create({ doc: docOf() }).tr;
    const found = findText(tr.doc, "cat", false);
    expect(replaceText(tr, [found[4]], "")).toBe(1);
    expect(parseTasksData(recordOfNode(tr.doc.child(2)).attr).tasks[0].title).toBe("feed the ");
    expect(findText(tr.doc, "cat", false)).toHaveLength(6);
  });
});

describe.skipIf(!engineBuilt)("replacing in the editor", () => {
  beforeAll(loadTestEngine);

  it("writes the change to the note's text and undoes it in one step", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: writeNoteHtml(recordsReader(records())) });
    const before = editor.getText();
    expect(editor.replace(editor.find("cat", false), "dog")).toBe(7);
    // The file's text read again holds every replacement (the table had a dog already), the Tasks block's data too.
    const reread = await createNoteEditor(document.createElement("div"), { text: editor.getText() });
    expect([reread.find("cat", false).length, reread.find("dog", false).length]).toEqual([0, 8]);
    reread.destroy();
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).toBe(before);
    expect(editor.undo()).toBe(false);
    editor.destroy();
  });
});
