// Keys and clicks move the page's caret at once (Home, End, arrows, a click), but the view reads the
// move only at the page's "selectionchange", which comes a task later. Any update of the view before
// that (spelling underlines arriving, the drawn stretch following the view, blocks drawn anew) writes
// the state's caret, the one from before, back over the page's, and the next keys land there.
// Every update reads the page's caret first, as its "selectionchange" would.
//
// The view also takes a caret at the note's very start, read within a moment of gaining the focus,
// for the page resetting its selection on focus, and puts its own back: a click then Home (or
// Ctrl+Home) at once, as a busy page delivers them, would lose the Home. After a key it never is.
import { Plugin, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";

// What the view keeps of the page's selection and of the changes it has yet to read (ProseMirror's own).
interface ViewInternals {
  input: { lastFocus: number };
  domSel: { synced: boolean; range: { eq(other: unknown): boolean }; readRange(): unknown };
  domObserver: { flush(): void; pendingRecords(): readonly unknown[] };
}

const internals = (view: EditorView) => view as unknown as ViewInternals;

/**
 * Whether the page's caret moved in the view since the view last put it there or read it. Never while
 * the view is reading the page itself (typing, composing), whose changes it reads along with the caret.
 */
function caretUnread(view: EditorView): boolean {
  const { domSel, domObserver } = internals(view);
  if (view.composing || !view.hasFocus() || !domSel.synced) return false;
  return !domSel.range.eq(domSel.readRange()) && domObserver.pendingRecords().length === 0;
}

/** Reads a caret the page moved into the view's state now (a selection transaction), if it moved. */
export function readPageCaret(view: EditorView): void {
  if (caretUnread(view)) internals(view).domObserver.flush();
}

/**
 * `tr` carrying the caret the page moved meanwhile, read first: a transaction that leaves the
 * selection alone would otherwise put the old one back. Called as the view's transactions arrive.
 */
export function withPageCaret(view: EditorView, tr: Transaction): Transaction {
  if (tr.selectionSet) return tr;
  const held = view.state;
  readPageCaret(view);
  const read = view.state;
  if (read === held || read.doc !== tr.before) return tr;
  return tr.setSelection(read.selection.map(tr.doc, tr.mapping));
}

/** Keys pressed in the view move its caret themselves: what they move is never a reset by the page. */
export function pageCaretPlugin(): Plugin {
  return new Plugin({
    props: {
      handleDOMEvents: {
        keydown(view) {
          internals(view).input.lastFocus = 0;
          return false;
        },
      },
    },
  });
}
