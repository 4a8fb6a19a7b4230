// A table cell edited in place: its lines (paragraphs, headings, list and task items, code,
// pictures, videos) as a small editor of their own, with the note's keys, typing shortcuts and
// actions. Every change goes to the table as the cell's new lines, so the note's history holds it;
// lines the user did not touch keep their records as they were read.
import { splitBlockAs } from "prosemirror-commands";
import { keymap } from "prosemirror-keymap";
import type { Node as PmNode } from "prosemirror-model";
import { EditorState, Plugin, Selection, TextSelection, type Command, type Transaction } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { enter } from "./blockCommands";
import { decorationsPlugin } from "./decorations";
import { editorActions } from "./editorActions";
import { ENGLISH_TEXTS } from "./editorTexts";
import { editorKeymap } from "./editorKeys";
import { BlockKind } from "./engineLoader";
import { blockInputRules } from "./inputRules";
import { line, type LineRecord, type Mark } from "./model";
import { AtomView, TaskItemView } from "./nodeViews";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { schema } from "./schema";
import type { CellCaret, EditorActions, NoteEditorOptions } from "./types";

/** The kinds of line a cell holds, by their node names. */
const CELL_NODES = new Set([
  "paragraph",
  "heading",
  "bullet_item",
  "ordered_item",
  "task_item",
  "code_block",
  "image",
  "video",
]);

/** Where the keyboard leaves a cell for: the cell after or before it, or the one below or above. */
export type CellExit = "next" | "previous" | "down" | "up";

interface CellEditorHost {
  /** The cell's lines changed; `typed` for text typed within its lines, which undo takes back with the typing around it. */
  changed(lines: LineRecord[], typed: boolean): void;
  leave(exit: CellExit): void;
}

/** A line whose text holds line feeds is as many lines, as the cell reads back its written form. */
function splitAtLineFeeds(r: LineRecord): LineRecord[] {
  if (!r.text.includes("\n")) return [r];
  const out: LineRecord[] = [];
  let start = 0;
  for (const piece of r.text.split("\n")) {
    const end = start + piece.length;
    const marks: Mark[] = r.marks
      .filter((m) => m.s < end && m.e > start)
      .map((m) => ({ ...m, s: Math.max(m.s, start) - start, e: Math.min(m.e, end) - start }));
    // The first line keeps everything it had; the lines after it continue its kind and direction.
    out.push(
      out.length === 0
        ? { ...r, text: piece, marks }
        : line(r.kind, piece, {
            marks,
            dir: r.dir,
            indent: r.indent,
            attr: r.kind === BlockKind.CodeBlock ? "" : r.attr,
          }),
    );
    start = end + 1;
  }
  return out;
}

function lineOfNode(node: PmNode): LineRecord {
  const { table: _table, ...record } = recordOfNode(node);
  return record;
}

// Enter in a code line starts the next code line: a cell keeps its code one line per line.
const enterInCell: Command = (state, dispatch) => {
  const { $from } = state.selection;
  if ($from.depth === 1 && $from.parent.type.spec.code)
    return splitBlockAs((parent) => ({ type: parent.type, attrs: { ...parent.attrs, id: 0, attr: "" } }))(
      state,
      dispatch,
    );
  return enter(state, dispatch);
};

/** The caret to the end or start of a cell of several lines; false there, or in a cell of one line. */
const toCellEdge =
  (end: boolean): Command =>
  (state, dispatch) => {
    const edge = end ? Selection.atEnd(state.doc) : Selection.atStart(state.doc);
    if (state.doc.childCount < 2 || state.selection.eq(edge)) return false;
    dispatch?.(state.tr.setSelection(edge));
    return true;
  };

/** Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y (Cmd on a Mac). */
function isHistoryKey(event: KeyboardEvent): boolean {
  const letter = event.key.toLowerCase();
  return (event.ctrlKey || event.metaKey) && !event.altKey && (letter === "z" || (letter === "y" && !event.shiftKey));
}

/** The document of a cell's lines; a cell without lines holds one empty paragraph. */
function cellDoc(lines: LineRecord[]): PmNode {
  const nodes = lines.map((l) => nodeOfRecord(l));
  return schema.topNodeType.create(null, nodes.length ? nodes : [schema.nodes.paragraph.create()]);
}

// Only the kinds a cell holds: a typing shortcut or an action that would make another kind does nothing.
const cellKindsOnly = new Plugin({
  filterTransaction: (tr) => {
    if (!tr.docChanged) return true;
    let fits = true;
    tr.doc.forEach((node) => (fits &&= CELL_NODES.has(node.type.name)));
    return fits;
  },
});

/** Typing within the lines as they were: no line made, joined or turned into another kind. */
function onlyTyped(before: PmNode, after: PmNode): boolean {
  if (before.childCount !== after.childCount) return false;
  for (let i = 0; i < before.childCount; i++) {
    const [a, b] = [before.child(i), after.child(i)];
    if (a.type !== b.type || !a.sameMarkup(b)) return false;
  }
  return true;
}

export class CellEditor {
  readonly view: EditorView;
  readonly actions: EditorActions;
  /** The records the cell was drawn from, by the node each became: an untouched line keeps its record. */
  private readonly drawn = new Map<PmNode, LineRecord>();

  constructor(
    place: HTMLElement,
    lines: LineRecord[],
    private readonly host: CellEditorHost,
    options: NoteEditorOptions,
  ) {
    const doc = cellDoc(lines);
    doc.forEach((node, _offset, i) => {
      if (lines[i]) this.drawn.set(node, lines[i]);
    });
    const atEdge =
      (dir: "up" | "down", exit: CellExit): Command =>
      (state) => {
        const { $head, empty } = state.selection;
        const last = dir === "down" ? state.doc.childCount - 1 : 0;
        if (!empty || $head.index(0) !== last || !this.view.endOfTextblock(dir)) return false;
        host.leave(exit);
        return true;
      };
    const leave =
      (exit: CellExit): Command =>
      () => (host.leave(exit), true);
    this.view = new EditorView(place, {
      state: EditorState.create({
        doc,
        plugins: [
          keymap({
            Tab: leave("next"),
            "Shift-Tab": leave("previous"),
            ArrowDown: atEdge("down", "down"),
            ArrowUp: atEdge("up", "up"),
            Enter: enterInCell,
            // A cell's lines are its own lines: a break inside one would read back as two.
            "Shift-Enter": enterInCell,
            // In a cell of several lines Ctrl+End and Ctrl+Home go to the cell's end and start first, as
            // in any box of lines, and from there to the note's end and start.
            "Mod-End": toCellEdge(true),
            "Mod-Home": toCellEdge(false),
          }),
          blockInputRules(true),
          // The note's own keys; undo and redo fall through to the note, whose history holds the cell.
          ...editorKeymap({ undo: () => false, redo: () => false }),
          decorationsPlugin(() => options.texts ?? ENGLISH_TEXTS),
          cellKindsOnly,
        ],
      }),
      attributes: { class: "be-cell-editor be-cell-input", spellcheck: "true" },
      nodeViews: {
        task_item: (node, v, getPos) => new TaskItemView(node, v, getPos),
        image: (node) => new AtomView(node, options),
        video: (node) => new AtomView(node, options),
      },
      // Undo and redo are the note's, whose history holds the cell's edits: the keys go on to the note
      // untouched, where the cell's own view would otherwise keep them from the page.
      handleDOMEvents: { keydown: (_view, event) => isHistoryKey(event) },
      dispatchTransaction: (tr) => this.apply(tr),
    });
    this.actions = editorActions(this.view, options);
    cellsByElement.set(this.view.dom, this);
  }

  private apply(tr: Transaction): void {
    const before = this.view.state.doc;
    this.view.updateState(this.view.state.apply(tr));
    if (tr.docChanged) this.host.changed(this.lines(), onlyTyped(before, this.view.state.doc));
  }

  /** Leaves the cell as Tab or Shift+Tab does. */
  leaveBy(exit: CellExit): void {
    this.host.leave(exit);
  }

  /** The cell's lines as the editor holds them. */
  lines(): LineRecord[] {
    const out: LineRecord[] = [];
    const used = new Set<LineRecord>();
    // An edit may give an untouched line a new node equal to the old one (Enter at a line's end).
    const kept = (node: PmNode): LineRecord | undefined => {
      const same = this.drawn.get(node);
      if (same && !used.has(same)) return same;
      for (const [drawn, record] of this.drawn) if (!used.has(record) && drawn.eq(node)) return record;
      return undefined;
    };
    this.view.state.doc.forEach((node) => {
      const record = kept(node);
      if (record) used.add(record);
      out.push(...(record ? [record] : splitAtLineFeeds(lineOfNode(node))));
    });
    return out;
  }

  /** The caret as a line and an offset in it, to be put back after the cell is drawn anew. */
  caret(): { line: number; offset: number } {
    const { $head } = this.view.state.selection;
    return { line: $head.index(0), offset: $head.depth >= 1 ? $head.parentOffset : 0 };
  }

  focus(at?: { line: number; offset: number } | "start" | "end"): void {
    const doc = this.view.state.doc;
    let selection: Selection;
    if (at === "end") selection = Selection.atEnd(doc);
    else if (!at || at === "start") selection = Selection.atStart(doc);
    else {
      const index = Math.min(at.line, doc.childCount - 1);
      let pos = 0;
      for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
      const node = doc.child(index);
      selection = node.isTextblock
        ? TextSelection.create(doc, pos + 1 + Math.min(at.offset, node.content.size))
        : Selection.near(doc.resolve(pos));
    }
    this.view.dispatch(this.view.state.tr.setSelection(selection));
    this.view.focus();
  }

  destroy(): void {
    this.view.destroy();
  }
}

// The cell whose lines have the focus, per note view: the note's actions act on it.
const focusedCells = new WeakMap<EditorView, CellEditor>();
// Each cell's editor by the element its lines are drawn in (which says its place in the table).
const cellsByElement = new WeakMap<Element, CellEditor>();

export function cellFocused(note: EditorView, cell: CellEditor | null): void {
  if (cell) focusedCells.set(note, cell);
  else focusedCells.delete(note);
}

/** The caret in the note's cell that has the focus, with the cell's element; null when none has it. */
export function cellCaret(note: EditorView): { dom: HTMLElement; place: CellCaret } | null {
  const cell = focusedCells.get(note);
  if (!cell || !cell.view.dom.isConnected || !cell.view.hasFocus()) return null;
  const index = Number(cell.view.dom.dataset.cell);
  if (!Number.isInteger(index)) return null;
  return { dom: cell.view.dom, place: { index, ...cell.caret() } };
}

/** Puts the caret at a place in a cell of the table drawn in `table`; false when there is no such cell. */
export function focusCellOf(note: EditorView, table: HTMLElement, place: CellCaret): boolean {
  const element = table.querySelector(`[data-cell="${place.index}"]`);
  const cell = element ? cellsByElement.get(element) : undefined;
  if (!cell) return false;
  cell.focus({ line: place.line, offset: place.offset });
  cellFocused(note, cell);
  return true;
}

/** Actions that act on a cell's lines as they do on the note's. */
const CELL_ACTIONS = new Set<string>([
  "setBlockKind",
  "setBullet",
  "setOrderedStyle",
  "setDirection",
  "toggleMark",
  "setMark",
  "setValueMark",
  "stepFontSize",
  "applyFormat",
  "insertText",
  "setLink",
  "clearFormatting",
  "textBeforeCaret",
  "wordAtCaret",
  "deleteBeforeCaret",
  "typeKey",
]);
const NO_CELL_FORMS = new Set(["quote", "callout"]);

/**
 * The note's actions, which act on the focused cell's lines while one has the focus: a heading, a
 * list, a mark made there. Blocks a cell cannot hold are not made there; indenting is Tab's, which
 * moves between the cells.
 */
export function cellAwareActions(note: EditorView, own: EditorActions): EditorActions {
  const routed = Object.entries(own).map(([name, action]) => [
    name,
    (...args: unknown[]) => {
      const cell = focusedCells.get(note);
      if (!cell || !cell.view.dom.isConnected) return (action as (...a: unknown[]) => unknown)(...args);
      if (name === "indent") return (cell.leaveBy(args[0] === -1 ? "previous" : "next"), true);
      if (!CELL_ACTIONS.has(name) || (name === "setBlockKind" && NO_CELL_FORMS.has(String(args[0]))))
        return name === "textBeforeCaret" || name === "wordAtCaret" ? null : false;
      return (cell.actions[name as keyof EditorActions] as (...a: unknown[]) => unknown)(...args);
    },
  ]);
  return Object.fromEntries(routed) as unknown as EditorActions;
}
