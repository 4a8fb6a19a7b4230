// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "../../blockeditor/noteEditor";
import type { NoteEditorHandle } from "../../blockeditor/types";
import { engineBuilt, loadTestEngine } from "../../../test/testEngine";
import { caretPlace } from "./typingPlace";

describe.skipIf(!engineBuilt)("the caret's place as a read of the note's text has it", () => {
  beforeAll(loadTestEngine);

  const text =
    '<div data-pemro-video-provider="youtube" data-pemro-video-id="abc" data-pemro-block-id="9"></div>' +
    [1, 2, 3, 4, 5].map((id) => `<p data-pemro-block-id="${id}">line ${id}</p>`).join("");
  const enter = (host: HTMLElement) =>
    host.querySelector(".be-editor")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));

  // What happens between the read and the shell asking where the keys after it go.
  it.each([
    ["nothing", () => {}],
    [
      "a line put in above the caret",
      (editor: NoteEditorHandle, host: HTMLElement) => {
        editor.setCaret({ blockId: 1, offset: 0 });
        enter(host);
      },
    ],
    ["the note given another text", (editor: NoteEditorHandle) => editor.setText("<p>other</p>")],
  ])("stays where the read found it after %s", async (_name, after) => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    editor.setCaret({ blockId: 4, offset: 2 });
    const place = caretPlace(editor);
    after(editor, host);
    // The video counts no line.
    expect(place).toEqual({ line: 4, offset: 2 });
    editor.destroy();
    host.remove();
  });
});
