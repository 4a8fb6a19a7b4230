// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { noteEdgeKeymap } from "./editorKeys";
import { schema } from "./schema";

const { nodes } = schema;

// "one", a picture, "two" and another picture, the caret in "two".
function viewInNote(): EditorView {
  const line = (text: string) => nodes.paragraph.create(null, schema.text(text));
  const picture = () => nodes.image.create();
  const doc = nodes.doc.create(null, [picture(), line("one"), line("two"), picture()]);
  const state = EditorState.create({
    doc,
    selection: TextSelection.create(doc, 8),
    plugins: [noteEdgeKeymap()],
  });
  const view = new EditorView(document.createElement("div"), { state });
  // As the note's text has the keyboard when the keys come.
  view.hasFocus = () => true;
  return view;
}

function press(view: EditorView, key: string, shiftKey: boolean): boolean {
  const event = new KeyboardEvent("keydown", { key, ctrlKey: true, shiftKey });
  return view.someProp("handleKeyDown", (f) => f(view, event)) ?? false;
}

describe("Ctrl+Home and Ctrl+End", () => {
  it.each([
    // The note starts and ends with a picture, where no caret goes: the caret goes to the first and
    // the last line of text, and so does a selection.
    ["Home", false, 2, 2],
    ["End", false, 10, 10],
    ["Home", true, 8, 2],
    ["End", true, 8, 10],
  ])("Ctrl%s (with Shift: %s) selects from %i to %i", (key, shift, anchor, head) => {
    const view = viewInNote();
    expect(press(view, key, shift)).toBe(true);
    expect([view.state.selection.anchor, view.state.selection.head]).toEqual([anchor, head]);
    view.destroy();
  });
});
