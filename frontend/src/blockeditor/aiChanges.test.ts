// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "./noteEditor";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";

const NOTE =
  '<h1 data-pemro-block-id="1">Plan</h1><ul><li data-pemro-block-id="2"><p>buy mlik</p></li></ul>' +
  '<p data-pemro-block-id="3">call Sam</p><p data-pemro-block-id="4">end</p>';
const LABELS = { accept: "Accept", reject: "Reject", removed: "Removed", details: true };

async function open(text = NOTE) {
  const host = document.createElement("div");
  document.body.append(host);
  const editor = await createNoteEditor(host, { text });
  return {
    editor,
    host,
    done: () => {
      editor.destroy();
      host.remove();
    },
  };
}

describe.skipIf(!engineBuilt)("proposed AI changes in the note", () => {
  beforeAll(loadTestEngine);

  it("strikes the old blocks and marks the new text beneath them, changing nothing", async () => {
    const { editor, host, done } = await open();
    const acted: string[] = [];
    editor.showAiChanges(
      [{ id: "m:h", from: 1, to: 3, html: "<p>buy <strong>milk</strong></p>", reason: "spelling", current: true }],
      LABELS,
      (id, action) => acted.push(`${id} ${action}`),
    );
    expect(Array.from(host.querySelectorAll(".be-ai-old")).map((el) => el.textContent)).toEqual([
      "buy mlik",
      "call Sam",
    ]);
    const widget = host.querySelector(".be-ai-new")!;
    expect(widget.querySelector(".be-ai-text")!.innerHTML).toBe("<p>buy <strong>milk</strong></p>");
    expect(widget.querySelector(".be-ai-reason")!.textContent).toBe("spelling");
    (widget.querySelector(".be-ai-reject") as HTMLButtonElement).click();
    expect(acted).toEqual(["m:h reject"]);
    expect(editor.getText()).not.toContain("milk");
    editor.showAiChanges([], LABELS, () => undefined);
    expect(host.querySelector(".be-ai-old, .be-ai-new")).toBeNull();
    done();
  });

  it.each([
    [
      "a rewritten line keeps its kind and id",
      1,
      2,
      "<p>buy milk</p>",
      ["Plan", "buy milk", "call Sam", "end"],
      /<ul><li data-pemro-block-id="2">buy milk<\/li><\/ul>/,
    ],
    ["lines removed", 1, 3, "", ["Plan", "end"], /<h1 data-pemro-block-id="1">Plan<\/h1><p data-pemro-block-id="4">/],
    [
      "one line becoming two",
      2,
      3,
      "<p>call Sam</p><p>call Ann</p>",
      ["Plan", "buy mlik", "call Sam", "call Ann", "end"],
      /call Ann/,
    ],
  ])("%s, and undo takes the change back in one step", async (_name, from, to, html, lines, written) => {
    const { editor, done } = await open();
    const before = editor.getText();
    expect(editor.applyAiChange(from, to, html)).toBe(true);
    expect(editor.blockTexts()).toEqual(lines);
    expect(editor.getText()).toMatch(written);
    expect(editor.undo()).toBe(true);
    expect(editor.getText()).toBe(before);
    done();
  });

  it("keeps one empty block when every line goes", async () => {
    const { editor, done } = await open("<p>only</p>");
    expect(editor.applyAiChange(0, 1, "")).toBe(true);
    expect(editor.blockTexts()).toEqual([""]);
    done();
  });
});
