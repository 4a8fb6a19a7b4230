// Drawing only what is near the view. The engine holds the whole of a note of many blocks; the
// editor's document holds only the blocks in and around the viewport and those the selection's ends
// are in, and for each run of blocks between them one empty box (an `undrawn` node) as tall as they
// are (as last drawn, or estimated), which counts their lines. So a keystroke costs what the drawn
// stretch costs, whatever the note's length. As the view scrolls, the stretch follows it, the block
// at the top of the view kept in its place.
import type { Node as PmNode } from "prosemirror-model";
import {
  AllSelection,
  NodeSelection,
  Plugin,
  PluginKey,
  Selection,
  TextSelection,
  type EditorState,
} from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { FROM_ENGINE, blocksOf, engineIndexOf, isUndrawn } from "./engineSync";
import { readPageCaret } from "./browserCaret";
import { schema } from "./schema";
import { BlockKind } from "./engineLoader";
import { summariseRun, type RunBlock } from "./undrawnRuns";

/** At most this many blocks drawn when such a note opens, before the view is measured. */
export const OPENING_BLOCKS = 120;
/** No block is shorter than this: the opening draws as many as fill a window of that many lines. */
const SHORTEST_BLOCK_PX = 16;

/**
 * Blocks drawn when such a note opens: those that can show in a window `viewHeight` tall. The
 * stretch around the view is drawn once the view is measured, before the first frame is painted;
 * drawing more at once would only hold the opening up.
 */
export function openingBlocks(viewHeight = window.innerHeight): number {
  return Math.max(1, Math.min(OPENING_BLOCKS, Math.ceil(viewHeight / SHORTEST_BLOCK_PX)));
}
/** At most this many blocks drawn at once around the view, however small they are. */
const MOST_DRAWN = 1_500;
/** The drawn stretch reaches this many view heights beyond each edge of the view… */
const REACH = 1.5;
/** …and is drawn anew once the view comes closer than this to one of its ends. */
const NEAR = 0.5;
/**
 * Blocks drawn on each side of the caret, wherever the view is, and drawn anew once the caret comes
 * closer than CARET_NEAR to an end: a screen reader moving the caret line by line (or a person with
 * the arrow keys) always finds the next line drawn.
 */
const CARET_REACH = 40;
const CARET_NEAR = 10;

/** A transaction that changes only which blocks are drawn: the note itself stays as it was. */
export const DRAWN_ONLY = "be-drawn-only";

interface DrawnState {
  on: boolean;
  /** Every block drawn, whatever the view shows (for printing). */
  whole: boolean;
}

const drawnKey = new PluginKey<DrawnState>("be-drawn");

export function isWindowed(state: EditorState): boolean {
  return drawnKey.getState(state)?.on ?? false;
}

/** The whole note, as the engine holds it. */
interface NoteBlocks {
  count(): number;
  /** Block `index` as an editor node. */
  node(index: number): PmNode;
  /** Its text's length, whether it is a text block, and whether it is a numbered line. */
  shape(index: number): BlockShape;
}

export interface BlockShape {
  length: number;
  textblock: boolean;
  counted: boolean;
  /** What it does to list numbers and folds. */
  run: RunBlock;
}

// How tall each of the note's blocks is (as last drawn, else guessed from its text), by its index
// in the engine, kept in step with the engine's changes. The entries lie on either side of a gap at
// the last edit: a block split or joined there moves no entry, and one elsewhere moves only those
// between, so Enter and deletes cost what typing costs, not the note's length.
export class BlockSizes {
  private lengths = new Uint32Array(0);
  private flags = new Uint8Array(0);
  private measured = new Float64Array(0);
  private runs: RunBlock[] = [];
  // The entries [gapStart, gapEnd) of the arrays hold no block.
  private gapStart = 0;
  private gapEnd = 0;
  lineHeight = 24;
  charsPerLine = 80;
  gap = 4;

  reset(shapes: BlockShape[]): void {
    this.allocate(shapes.length + SPARE_ENTRIES);
    shapes.forEach((s, i) => this.put(i, s));
    this.gapStart = shapes.length;
    this.gapEnd = this.runs.length;
  }

  /** Blocks [from, from + removed) became `inserted` blocks, read from `blocks`. */
  splice(from: number, removed: number, inserted: number, blocks: NoteBlocks): void {
    const same = Math.min(removed, inserted);
    for (let i = 0; i < same; i++) this.put(this.at(from + i), blocks.shape(from + i));
    if (removed === inserted) return;
    this.moveGap(from + same);
    if (removed > same) {
      this.gapEnd += removed - same;
      return;
    }
    if (this.gapEnd - this.gapStart < inserted - same) this.grow(inserted - same);
    for (let i = same; i < inserted; i++) this.put(this.gapStart++, blocks.shape(from + i));
  }

  height(index: number): number {
    const at = this.at(index);
    const known = this.measured[at];
    if (known) return known;
    if (!(this.flags[at] & TEXTBLOCK)) return this.lineHeight * 2;
    const lines = Math.max(1, Math.ceil(this.lengths[at] / this.charsPerLine));
    return lines * this.lineHeight + this.gap;
  }

  set(index: number, height: number): void {
    if (index < this.count() && height > 0) this.measured[this.at(index)] = height;
  }

  /** The box standing for blocks [from, to). */
  box(from: number, to: number): PmNode {
    let height = 0;
    let lines = 0;
    for (let i = from; i < to; i++) {
      height += this.height(i);
      if (this.flags[this.at(i)] & COUNTED) lines++;
    }
    const { list, topHeading, foldAfter } = summariseRun(to - from, (i) => this.runs[this.at(from + i)]);
    return schema.nodes.undrawn.create({
      count: to - from,
      height: Math.round(height),
      lines,
      list,
      topHeading,
      foldAfter,
    });
  }

  /** Takes the text's measures from the editor's own style. */
  calibrate(editor: HTMLElement): void {
    const style = getComputedStyle(editor);
    const size = parseFloat(style.fontSize) || 15;
    const line = parseFloat(style.lineHeight);
    this.lineHeight = Number.isFinite(line) ? line : size * 1.6;
    this.charsPerLine = Math.max(20, Math.floor(editor.clientWidth / (size * 0.5)));
  }

  private count(): number {
    return this.runs.length - (this.gapEnd - this.gapStart);
  }

  // Where block `index`'s entries lie in the arrays.
  private at(index: number): number {
    return index < this.gapStart ? index : index + this.gapEnd - this.gapStart;
  }

  private put(at: number, shape: BlockShape): void {
    this.lengths[at] = shape.length;
    this.flags[at] = flagsOf(shape);
    this.measured[at] = 0;
    this.runs[at] = shape.run;
  }

  // Moves the gap to start before block `index`, moving the entries between.
  private moveGap(index: number): void {
    if (index === this.gapStart) return;
    const arrays = [this.lengths, this.flags, this.measured, this.runs];
    if (index < this.gapStart) {
      const moved = this.gapStart - index;
      for (const a of arrays) a.copyWithin(this.gapEnd - moved, index, this.gapStart);
      this.gapStart = index;
      this.gapEnd -= moved;
    } else {
      const moved = index - this.gapStart;
      for (const a of arrays) a.copyWithin(this.gapStart, this.gapEnd, this.gapEnd + moved);
      this.gapStart = index;
      this.gapEnd += moved;
    }
  }

  // Widens the gap to hold at least `needed` entries, the arrays growing by half their size or more.
  private grow(needed: number): void {
    const { lengths, flags, measured, runs, gapStart, gapEnd } = this;
    const size = runs.length + Math.max(needed, SPARE_ENTRIES, runs.length >> 1);
    this.allocate(size);
    const after = size - (runs.length - gapEnd);
    this.lengths.set(lengths.subarray(0, gapStart));
    this.lengths.set(lengths.subarray(gapEnd), after);
    this.flags.set(flags.subarray(0, gapStart));
    this.flags.set(flags.subarray(gapEnd), after);
    this.measured.set(measured.subarray(0, gapStart));
    this.measured.set(measured.subarray(gapEnd), after);
    for (let i = 0; i < gapStart; i++) this.runs[i] = runs[i];
    for (let i = gapEnd; i < runs.length; i++) this.runs[after + i - gapEnd] = runs[i];
    this.gapEnd = after;
  }

  private allocate(size: number): void {
    this.lengths = new Uint32Array(size);
    this.flags = new Uint8Array(size);
    this.measured = new Float64Array(size);
    this.runs = new Array<RunBlock>(size).fill(NO_RUN);
  }
}

// Room left for blocks to come when the sizes are made or grown.
const SPARE_ENTRIES = 1_024;
// What the gap's entries hold.
const NO_RUN: RunBlock = { kind: BlockKind.Paragraph, indent: 0, empty: true, listStart: 0, level: 0, folded: false };
const TEXTBLOCK = 1;
const COUNTED = 2;
const flagsOf = (s: BlockShape) => (s.textblock ? TEXTBLOCK : 0) | (s.counted ? COUNTED : 0);

// The box of undrawn blocks: empty, as tall as they are, adding their lines to the line numbers. A
// screen reader reads it as a button saying what it is; reaching it (focus, a click, Enter) draws
// its lines with the caret in the first (or, coming from below, the last).
class UndrawnView implements NodeView {
  dom: HTMLElement;
  constructor(node: PmNode, label: string, open: () => void) {
    this.dom = document.createElement("div");
    this.dom.className = "be-undrawn";
    this.dom.contentEditable = "false";
    this.dom.setAttribute("role", "button");
    this.dom.setAttribute("aria-label", label);
    this.dom.tabIndex = -1;
    this.dom.addEventListener("focus", open);
    this.dom.addEventListener("click", open);
    this.dom.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      open();
    });
    this.draw(node);
  }

  update(node: PmNode): boolean {
    if (!isUndrawn(node)) return false;
    this.draw(node);
    return true;
  }

  private draw(node: PmNode): void {
    this.dom.style.height = `${node.attrs.height}px`;
    this.dom.style.counterIncrement = `be-line ${node.attrs.lines}`;
  }

  ignoreMutation(): boolean {
    return true;
  }
  stopEvent(): boolean {
    return true;
  }
}

/** A place in the note that outlives redrawing: a block by its engine index, and an offset from its start. */
interface Spot {
  index: number;
  offset: number;
}
type NoteSelection = { all: true } | { node: number } | { anchor: Spot; head: Spot };

/** The start of each top-level node of `doc`, and the engine index of its first block. */
function layoutOf(doc: PmNode): { pos: number; index: number; node: PmNode }[] {
  const out: { pos: number; index: number; node: PmNode }[] = [];
  let index = 0;
  doc.forEach((node, pos) => {
    out.push({ pos, index, node });
    index += blocksOf(node);
  });
  return out;
}

function spotOf(doc: PmNode, pos: number): Spot {
  const $pos = doc.resolve(pos);
  const child = Math.min($pos.index(0), doc.childCount - 1);
  let start = 0;
  for (let i = 0; i < child; i++) start += doc.child(i).nodeSize;
  return { index: engineIndexOf(doc, child), offset: pos - start };
}

function noteSelectionOf(state: EditorState): NoteSelection {
  const selection = state.selection;
  if (selection instanceof AllSelection) return { all: true };
  if (selection instanceof NodeSelection && selection.$from.depth === 0)
    return { node: spotOf(state.doc, selection.from).index };
  return { anchor: spotOf(state.doc, selection.anchor), head: spotOf(state.doc, selection.head) };
}

/** The engine index of the block the selection's head is in, or null for the whole note selected. */
function headIndex(selection: NoteSelection): number | null {
  if ("all" in selection) return null;
  return "node" in selection ? selection.node : selection.head.index;
}

/** Engine indexes of the blocks a selection is in. */
function selectedIndexes(selection: NoteSelection): number[] {
  if ("all" in selection) return [];
  if ("node" in selection) return [selection.node];
  return [selection.anchor.index, selection.head.index];
}

/** Where block `index` starts in `doc`, or -1 when it is not drawn there. */
function startOf(doc: PmNode, index: number): number {
  for (const { pos, index: at, node } of layoutOf(doc)) if (at === index && !isUndrawn(node)) return pos;
  return -1;
}

function selectionIn(doc: PmNode, selection: NoteSelection): Selection {
  if ("all" in selection) return new AllSelection(doc);
  if ("node" in selection) {
    const start = startOf(doc, selection.node);
    if (start >= 0 && doc.nodeAt(start)?.type.spec.selectable !== false) return NodeSelection.create(doc, start);
    return Selection.near(doc.resolve(Math.max(0, start)));
  }
  const place = (spot: Spot) => {
    const start = startOf(doc, spot.index);
    if (start < 0) return doc.resolve(0);
    const size = doc.nodeAt(start)!.nodeSize;
    return doc.resolve(start + Math.max(0, Math.min(spot.offset, size - 1)));
  };
  return TextSelection.between(place(selection.anchor), place(selection.head));
}

/** Sorted, joined ranges of engine indexes. */
function joined(ranges: [number, number][]): [number, number][] {
  const sorted = ranges.filter(([a, b]) => b > a).sort((x, y) => x[0] - y[0]);
  const out: [number, number][] = [];
  for (const [a, b] of sorted) {
    const last = out[out.length - 1];
    if (last && a <= last[1]) last[1] = Math.max(last[1], b);
    else out.push([a, b]);
  }
  return out;
}

interface Drawing {
  blocks: NoteBlocks;
  sizes: BlockSizes;
}

/**
 * The document's top-level nodes with blocks `ranges` drawn and a box for each run between; a
 * block drawn already keeps its node (and so its place on the page) unless `fresh`.
 */
function piecesFor(doc: PmNode, drawing: Drawing, ranges: [number, number][], fresh: boolean): PmNode[] {
  const have = new Map<number, PmNode>();
  if (!fresh) for (const { index, node } of layoutOf(doc)) if (!isUndrawn(node)) have.set(index, node);
  const count = drawing.blocks.count();
  const pieces: PmNode[] = [];
  let at = 0;
  for (const [a, b] of ranges) {
    if (a > at) pieces.push(drawing.sizes.box(at, a));
    for (let i = a; i < b; i++) pieces.push(have.get(i) ?? drawing.blocks.node(i));
    at = b;
  }
  if (at < count) pieces.push(drawing.sizes.box(at, count));
  return pieces;
}

/** The positions of the top-level nodes [from, to) of `doc`. */
function spanOf(doc: PmNode, from: number, to: number): [number, number] {
  let start = 0;
  for (let i = 0; i < from; i++) start += doc.child(i).nodeSize;
  let end = start;
  for (let i = from; i < to; i++) end += doc.child(i).nodeSize;
  return [start, end];
}

/**
 * Puts `pieces` in place of the document's nodes, the selection kept. The nodes kept as they are go
 * untouched, the ones before them and the ones after in two updates: ProseMirror's view keeps the
 * drawing of an unchanged run only when one of its sides is unchanged.
 */
function putPieces(view: EditorView, pieces: PmNode[], selection: NoteSelection): void {
  const old: PmNode[] = [];
  view.state.doc.forEach((node) => old.push(node));
  const oldAt = new Map(old.map((node, i) => [node, i]));
  let keptNew = -1;
  let keptOld = -1;
  let length = 0;
  for (let i = 0; i < pieces.length; i++) {
    const o = oldAt.get(pieces[i]);
    if (o === undefined) continue;
    let n = 0;
    while (i + n < pieces.length && o + n < old.length && pieces[i + n] === old[o + n]) n++;
    if (n > length) [keptNew, keptOld, length] = [i, o, n];
  }
  const replace = (from: number, to: number, nodes: PmNode[]) => {
    const doc = view.state.doc;
    const [start, end] = spanOf(doc, from, to);
    const tr = view.state.tr.replaceWith(start, end, nodes);
    tr.setSelection(selectionIn(tr.doc, selection));
    view.dispatch(tr.setMeta(DRAWN_ONLY, true).setMeta(FROM_ENGINE, true).setMeta("addToHistory", false));
  };
  if (!length) return replace(0, old.length, pieces);
  if (keptOld > 0 || keptNew > 0) replace(0, keptOld, pieces.slice(0, keptNew));
  const tail = keptNew + length;
  if (tail < pieces.length || view.state.doc.childCount > tail)
    replace(tail, view.state.doc.childCount, pieces.slice(tail));
}

/** Draws blocks `around` (engine indexes) and the selection's, the rest as boxes. */
function draw(view: EditorView, drawing: Drawing, around: [number, number][], options: DrawOptions = {}): void {
  readPageCaret(view);
  const selection = options.selection ?? noteSelectionOf(view.state);
  const count = drawing.blocks.count();
  const ranges = joined([
    ...around.map(([a, b]): [number, number] => [Math.max(0, a), Math.min(count, b)]),
    ...selectedIndexes(selection).map((i): [number, number] => [Math.min(i, count - 1), Math.min(i, count - 1) + 1]),
  ]);
  putPieces(view, piecesFor(view.state.doc, drawing, ranges, !!options.fresh), selection);
}

interface DrawOptions {
  /** The selection afterwards, else the one now. */
  selection?: NoteSelection;
  /** Every block read anew from the engine, which changed them. */
  fresh?: boolean;
}

/** The engine index ranges drawn now, the selection's lone blocks included. */
function drawnRanges(doc: PmNode): [number, number][] {
  const ranges: [number, number][] = [];
  for (const { index, node } of layoutOf(doc)) if (!isUndrawn(node)) ranges.push([index, index + 1]);
  return joined(ranges);
}

/** The nearest scrolling box around `el`, or null for the page itself. */
function scrollerOf(el: HTMLElement): HTMLElement | null {
  for (let at = el.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === "auto" || overflow === "scroll") return at;
  }
  return null;
}

/** Index of the first of `count` items for which `after(i)` holds (count when none). */
function firstWhere(count: number, after: (i: number) => boolean): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (after(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

interface ViewWindow {
  plugin: Plugin<DrawnState>;
  sizes: BlockSizes;
  /** Whether the next note loaded is drawn near the view (set before its state is made). */
  windowed: boolean;
  /** The note's `first` blocks and a box for the rest, as such a note opens; `shapes` of every block. */
  opening(first: PmNode[], shapes: BlockShape[]): PmNode[];
  /**
   * Draws the blocks around block `index` (an engine index) at once, before a caret goes there, with
   * `selection` (else the one now); `fresh`: every block read anew from the engine, which changed them.
   */
  drawAround(view: EditorView, index: number, selection?: NoteSelection, fresh?: boolean): void;
  /** Draws the same blocks again, read anew from the engine, which changed them but not their number. */
  redraw(view: EditorView): void;
  /** Draws every block (for printing) until the answered call puts the drawing back around the view. */
  drawWhole(view: EditorView): () => void;
  /** The top-level index in the document of each drawn block, by engine index. */
  drawnIndexes(doc: PmNode): Map<number, number>;
  /** The node view of a box, read out as `label`. */
  boxView(label: string): (node: PmNode, view: EditorView, getPos: () => number | undefined) => NodeView;
}

/**
 * The plugin that keeps the drawn stretch around the view. `redrawn` runs after the stretch moved,
 * for what is painted over the drawn text (found words, word marks, spelling).
 */
export function viewWindow(blocks: NoteBlocks, redrawn: () => void): ViewWindow {
  const sizes = new BlockSizes();
  const drawing = { blocks, sizes };
  const window_: ViewWindow = {
    windowed: false,
    sizes,
    plugin: null as unknown as Plugin<DrawnState>,
    opening(first, shapes) {
      sizes.reset(shapes);
      return first.length < shapes.length ? [...first, sizes.box(first.length, shapes.length)] : first;
    },
    drawAround(view, index, selection, fresh) {
      if (!isWindowed(view.state)) return;
      const half = OPENING_BLOCKS / 2;
      draw(view, drawing, [[index - half, index + half]], { selection, fresh });
      redrawn();
    },
    redraw(view) {
      if (!isWindowed(view.state)) return;
      draw(view, drawing, drawnRanges(view.state.doc), { fresh: true });
      redrawn();
    },
    drawWhole(view) {
      if (!isWindowed(view.state)) return () => {};
      const ask = (whole: boolean) => view.dispatch(view.state.tr.setMeta(drawnKey, whole));
      ask(true);
      draw(view, drawing, [[0, blocks.count()]]);
      return () => {
        if (view.isDestroyed) return;
        ask(false);
        follow(view, true);
      };
    },
    drawnIndexes(doc) {
      const map = new Map<number, number>();
      layoutOf(doc).forEach(({ index, node }, i) => {
        if (!isUndrawn(node)) map.set(index, i);
      });
      return map;
    },
    boxView: (label) => (node, view, getPos) => new UndrawnView(node, label, () => openBox(view, getPos())),
  };

  // Draws the blocks a box stands for, the caret in the first of them, or in the last when the
  // caret was below the box.
  const openBox = (view: EditorView, pos: number | undefined) => {
    if (pos === undefined || view.isDestroyed) return;
    const $pos = view.state.doc.resolve(pos);
    const box = view.state.doc.nodeAt(pos);
    if (!box || !isUndrawn(box)) return;
    const start = engineIndexOf(view.state.doc, $pos.index(0));
    const head = headIndex(noteSelectionOf(view.state));
    const index = head !== null && head > start ? start + box.attrs.count - 1 : start;
    const spot: Spot = { index, offset: 1 };
    window_.drawAround(view, index, { anchor: spot, head: spot });
    view.focus();
    view.dispatch(view.state.tr.scrollIntoView());
  };

  let scroller: HTMLElement | null | undefined;
  let calibrated = false;

  // The view's edges in the page's coordinates.
  const viewport = (): { top: number; bottom: number } => {
    if (!scroller) return { top: 0, bottom: window.innerHeight };
    const box = scroller.getBoundingClientRect();
    return { top: box.top, bottom: box.bottom };
  };

  // Where each top-level node of the drawn document lies on the page, and which block is at a height.
  const placesOf = (view: EditorView) => {
    const layout = layoutOf(view.state.doc);
    const boxes = layout.map(({ pos }) => view.nodeDOM(pos) as HTMLElement | null);
    const rect = (i: number) => boxes[i]?.getBoundingClientRect() ?? null;
    const count = blocks.count();
    /** The engine index of the block at height `y` on the page. */
    const indexAt = (y: number): number => {
      const i = Math.max(
        0,
        firstWhere(layout.length, (k) => (rect(k)?.bottom ?? 0) > y),
      );
      if (i >= layout.length) return count - 1;
      const { index, node } = layout[i];
      if (!isUndrawn(node)) return index;
      let top = rect(i)?.top ?? 0;
      for (let k = index; k < index + node.attrs.count; k++) {
        top += sizes.height(k);
        if (top > y) return k;
      }
      return index + node.attrs.count - 1;
    };
    /** The height on the page of block `index`'s top: drawn, or where it lies in its box. */
    const topOf = (index: number): number | null => {
      for (let i = layout.length - 1; i >= 0; i--) {
        if (layout[i].index > index) continue;
        const box = rect(i);
        if (!box) return null;
        if (!isUndrawn(layout[i].node)) return layout[i].index === index ? box.top : null;
        let top = box.top;
        for (let k = layout[i].index; k < index; k++) top += sizes.height(k);
        return top;
      }
      return null;
    };
    return { layout, boxes, indexAt, topOf };
  };

  // Each drawn block's height is the distance from its top to the next node's.
  const measure = (view: EditorView) => {
    const { layout, boxes } = placesOf(view);
    for (let i = 0; i + 1 < layout.length; i++) {
      if (isUndrawn(layout[i].node)) continue;
      const box = boxes[i];
      const next = boxes[i + 1];
      if (box?.isConnected && next)
        sizes.set(layout[i].index, next.getBoundingClientRect().top - box.getBoundingClientRect().top);
    }
  };

  const follow = (view: EditorView, always = false) => {
    if (!view.dom.isConnected || !isWindowed(view.state) || drawnKey.getState(view.state)!.whole) return;
    if (!calibrated) {
      calibrated = true;
      sizes.calibrate(view.dom);
      // The boxes made before the measures were known are made again.
      always = true;
    }
    measure(view);
    const { top, bottom } = viewport();
    const span = Math.max(200, bottom - top);
    const places = placesOf(view);
    const nearFrom = places.indexAt(top - span * NEAR);
    const nearTo = places.indexAt(bottom + span * NEAR) + 1;
    const drawn = drawnRanges(view.state.doc);
    const reaches = (from: number, to: number) => drawn.some(([a, b]) => a <= from && b >= to);
    const count = blocks.count();
    const head = headIndex(noteSelectionOf(view.state));
    const caretNear = head === null || reaches(Math.max(0, head - CARET_NEAR), Math.min(count, head + CARET_NEAR + 1));
    let wantFrom = places.indexAt(top - span * REACH);
    let wantTo = places.indexAt(bottom + span * REACH) + 1;
    const drawnCount = drawn.reduce((n, [a, b]) => n + b - a, 0);
    const tooWide = drawnCount > 3 * (wantTo - wantFrom + (head === null ? 0 : 2 * CARET_REACH)) + 2;
    if (reaches(nearFrom, nearTo) && caretNear && !tooWide && !always) return;
    if (wantTo - wantFrom > MOST_DRAWN) {
      const middle = places.indexAt((top + bottom) / 2);
      wantFrom = Math.max(0, middle - MOST_DRAWN / 2);
      wantTo = wantFrom + MOST_DRAWN;
    }
    const around: [number, number][] = [[wantFrom, wantTo]];
    if (head !== null) around.push([head - CARET_REACH, head + CARET_REACH + 1]);
    // The block at the view's top stays where it is however the blocks above it change.
    const anchor = places.indexAt(top);
    const anchorTop = places.topOf(anchor);
    draw(view, drawing, around);
    const after = placesOf(view).topOf(anchor);
    if (anchorTop !== null && after !== null && after !== anchorTop) {
      if (scroller) scroller.scrollTop += after - anchorTop;
      else window.scrollBy(0, after - anchorTop);
    }
    redrawn();
  };

  window_.plugin = new Plugin<DrawnState>({
    key: drawnKey,
    state: {
      init: () => ({ on: window_.windowed, whole: false }),
      apply: (tr, old) => {
        const whole = tr.getMeta(drawnKey) as boolean | undefined;
        return whole === undefined ? old : { ...old, whole };
      },
    },
    // An edit may keep, move or remove a box of undrawn blocks, never make or copy one: the engine
    // would not know which blocks it stands for.
    filterTransaction(tr, state) {
      if (!tr.docChanged || tr.getMeta(DRAWN_ONLY) || !isWindowed(state)) return true;
      const before = new Set<PmNode>();
      tr.before.forEach((node) => {
        if (isUndrawn(node)) before.add(node);
      });
      let ok = true;
      tr.doc.forEach((node) => {
        if (!isUndrawn(node)) return;
        if (!before.delete(node)) ok = false;
      });
      return ok;
    },
    props: {
      handleKeyDown(view, event) {
        // The note's start and end are beyond what is drawn: draw them and put the selection there.
        if (!isWindowed(view.state) || !(event.ctrlKey || event.metaKey) || event.altKey) return false;
        if (event.key !== "Home" && event.key !== "End") return false;
        readPageCaret(view);
        const toEnd = event.key === "End";
        const index = toEnd ? blocks.count() - 1 : 0;
        const current = noteSelectionOf(view.state);
        const target: Spot = { index, offset: toEnd ? Infinity : 0 };
        const anchor = "anchor" in current ? current.anchor : target;
        window_.drawAround(view, index, { anchor: event.shiftKey ? anchor : target, head: target });
        view.dispatch(view.state.tr.scrollIntoView());
        return true;
      },
    },
    view(view) {
      let frame = 0;
      const listenOn = () => scroller ?? window;
      const schedule = () => {
        if (!isWindowed(view.state) || frame) return;
        frame = requestAnimationFrame(() => {
          frame = 0;
          if (scroller === undefined && view.dom.isConnected) {
            scroller = scrollerOf(view.dom);
            listenOn().addEventListener("scroll", schedule, { passive: true });
          }
          follow(view);
        });
      };
      window.addEventListener("resize", schedule);
      schedule();
      return {
        update: schedule,
        destroy() {
          cancelAnimationFrame(frame);
          window.removeEventListener("resize", schedule);
          if (scroller !== undefined) listenOn().removeEventListener("scroll", schedule);
        },
      };
    },
  });
  return window_;
}
