// The note's keys: the engine's undo and redo, block kinds and marks, and Tab, which indents until
// Escape is pressed and then leaves the note as it does everywhere else; and Ctrl+Home and Ctrl+End.
import { baseKeymap } from "prosemirror-commands";
import { keymap } from "prosemirror-keymap";
import { Plugin, Selection, TextSelection, type Command, type EditorState, type Transaction } from "prosemirror-state";
import { backspace, changeIndent, enter, mark, setKind, softBreak, toggleFold } from "./blockCommands";
import { isWindowed } from "./viewWindow";

/**
 * The caret to the note's first or last place of text (`end`), or with `extend` the selection's
 * head. The web view's own move does nothing when the note starts with a heading, a list, a picture
 * or a table; a note drawn near the view only is left to its window, which draws that line first,
 * and a table's cell (which has the focus then) to its own keys.
 */
const toNoteEdge =
  (end: boolean, extend: boolean): Command =>
  (state, dispatch, view) => {
    if (isWindowed(state) || (view && !view.hasFocus())) return false;
    const { doc } = state;
    const text = Selection.findFrom(doc.resolve(end ? doc.content.size : 0), end ? -1 : 1, true);
    const edge = text ?? (end ? Selection.atEnd(doc) : Selection.atStart(doc));
    const selection = extend ? TextSelection.between(state.selection.$anchor, edge.$head) : edge;
    dispatch?.(state.tr.setSelection(selection).scrollIntoView());
    return true;
  };

export function editorKeymap({ undo, redo }: { undo: Command; redo: Command }): Plugin[] {
  let escaped = false;
  const tabIndent = (by: number) => (state: EditorState, dispatch?: (tr: Transaction) => void) => {
    if (escaped) return false;
    return changeIndent(by)(state, dispatch);
  };
  return [
    new Plugin({
      props: {
        handleKeyDown(_view, event) {
          if (event.key === "Escape") escaped = true;
          else if (event.key !== "Tab" && event.key !== "Shift") escaped = false;
          return false;
        },
      },
    }),
    keymap({
      "Mod-z": undo,
      "Mod-y": redo,
      "Shift-Mod-z": redo,
      Enter: enter,
      "Shift-Enter": softBreak,
      Backspace: backspace,
      Tab: tabIndent(1),
      "Shift-Tab": tabIndent(-1),
      "Mod-b": mark("bold"),
      "Mod-i": mark("italic"),
      "Mod-u": mark("underline"),
      "Mod-Shift-x": mark("strike"),
      "Mod-e": mark("code"),
      "Mod-Alt-0": setKind("paragraph"),
      "Mod-Alt-1": setKind("heading", 1),
      "Mod-Alt-2": setKind("heading", 2),
      "Mod-Alt-3": setKind("heading", 3),
      "Mod-Alt-4": setKind("heading", 4),
      "Mod-Alt-5": setKind("heading", 5),
      "Mod-Alt-6": setKind("heading", 6),
      "Mod-Shift-7": setKind("ordered_item"),
      "Mod-Shift-8": setKind("bullet_item"),
      "Mod-Shift-9": setKind("task_item"),
      "Mod-.": toggleFold(),
    }),
    keymap(baseKeymap),
  ];
}

/** Ctrl+Home and Ctrl+End of the note's own text (a table's cells keep theirs). */
export function noteEdgeKeymap(): Plugin {
  return keymap({
    "Mod-Home": toNoteEdge(false, false),
    "Mod-End": toNoteEdge(true, false),
    "Shift-Mod-Home": toNoteEdge(false, true),
    "Shift-Mod-End": toNoteEdge(true, true),
  });
}
