// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { ENGLISH_TEXTS, type EditorTexts } from "./editorTexts";
import { createNoteEditor } from "./noteEditor";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";

// Every text marked, so a control still showing an English text is seen.
const marked = Object.fromEntries(
  Object.entries(ENGLISH_TEXTS).map(([name, text]) => [name, `«${text}»`]),
) as EditorTexts;

function shown(root: HTMLElement): string[] {
  const controls = [
    ...root.querySelectorAll<HTMLElement>(".be-table button, .be-tasks button, .be-tasks input, .be-callout-emoji"),
  ];
  return controls
    .flatMap((c) => [c.textContent ?? "", c.title, (c as HTMLInputElement).placeholder ?? ""])
    .filter((t) => /\p{L}/u.test(t));
}

describe.skipIf(!engineBuilt)("the editor's own texts", () => {
  beforeAll(loadTestEngine);

  it("change in the blocks and the callout's emoji without touching the note", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: "", texts: ENGLISH_TEXTS });
    expect(editor.command("callout")).toBe(true);
    expect(editor.command("table")).toBe(true);
    expect(editor.command("tasks")).toBe(true);
    const text = editor.getText();
    const before = shown(host);
    expect(before).toEqual(
      expect.arrayContaining(["+ Row", "Header row on or off", "+ Task", "Title", "YYYY-MM-DD", "Callout emoji"]),
    );

    editor.setTexts(marked);
    const after = shown(host);
    expect(after.length).toBe(before.length);
    expect(after.filter((t) => !t.startsWith("«"))).toEqual([]);
    expect(editor.getText()).toBe(text);
    editor.destroy();
  });
});
