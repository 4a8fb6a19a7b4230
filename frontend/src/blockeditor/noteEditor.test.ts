// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "./noteEditor";
import { engineBuilt, loadTestEngine } from "./testEngine";

describe.skipIf(!engineBuilt)("the note editor's life", () => {
  beforeAll(loadTestEngine);

  it("hands over text typed just before it closes", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const changes: string[] = [];
    const editor = await createNoteEditor(host, { text: "<p>first</p>", onChange: (text) => changes.push(text) });
    expect(editor.command("text: and last words")).toBe(true);
    editor.destroy();
    expect(changes).toHaveLength(1);
    expect(changes[0]).toContain("and last words");
    host.remove();
  });
});
