// Drawing only what is near the view. In a note of many blocks, the editor's document still holds
// every block, but the page draws in full only the blocks in and around the viewport, plus the
// blocks the selection's ends are in; every other block is an empty box of the height it had when
// last drawn (or an estimate), so the scroll bar and positions stay right, named by its text for
// the screen reader. As the view scrolls, the
// drawn stretch follows it, the block at the top of the view kept in its place.
import { DOMSerializer, type Node as PmNode } from "prosemirror-model";
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView, type NodeView, type NodeViewConstructor } from "prosemirror-view";
import { decorationTree } from "./decorationTree";

/** Blocks drawn when such a note opens, before the view is measured. */
const OPENING_BLOCKS = 120;
/** At most this many blocks drawn at once, however small they are. */
const MOST_DRAWN = 1_500;
/** The drawn stretch reaches this many view heights beyond each edge of the view… */
const REACH = 1.5;
/** …and is drawn anew once the view comes closer than this to one of its ends. */
const NEAR = 0.5;

interface DrawnState {
  on: boolean;
  /** Start and end of the stretch of blocks drawn around the view. */
  from: number;
  to: number;
  /** Every block drawn, whatever the view shows (for printing). */
  whole: boolean;
  decorations: DecorationSet;
}

/** What a transaction asks of the stretch: to move it, or to draw every block (or stop doing so). */
type StretchMeta = { from: number; to: number } | { whole: boolean };

const drawnKey = new PluginKey<DrawnState>("be-drawn");
const DRAWN_SPEC = { drawn: true };

export function isWindowed(state: EditorState): boolean {
  return drawnKey.getState(state)?.on ?? false;
}

/** The stretch of blocks drawn around the view, or null when the note is drawn whole. */
export function drawnStretch(state: EditorState): { from: number; to: number } | null {
  const drawn = drawnKey.getState(state);
  return drawn?.on ? { from: drawn.from, to: drawn.to } : null;
}

function isDrawn(outer: readonly Decoration[]): boolean {
  return outer.some((d) => d.spec === DRAWN_SPEC);
}

/** The start of the top-level block at or around `pos`, clamped into the document. */
function blockStart(doc: PmNode, pos: number): number {
  const $pos = doc.resolve(Math.max(0, Math.min(pos, doc.content.size)));
  if ($pos.depth > 0) return $pos.before(1);
  if ($pos.nodeAfter) return pos;
  return $pos.nodeBefore ? pos - $pos.nodeBefore.nodeSize : 0;
}

/** Starts of the blocks to draw: the stretch [from, to) and those the selection's ends are in. */
function wantedStarts(state: EditorState, from: number, to: number, most: number): number[] {
  const doc = state.doc;
  const starts: number[] = [];
  doc.nodesBetween(from, Math.max(from + 1, to), (_node, pos) => {
    if (starts.length < most) starts.push(pos);
    return false;
  });
  const { anchor, head } = state.selection;
  for (const end of [anchor, head]) {
    const start = blockStart(doc, end);
    if (!starts.includes(start)) starts.push(start);
  }
  return starts.sort((a, b) => a - b);
}

function drawnDecoration(doc: PmNode, start: number): Decoration | null {
  const node = doc.nodeAt(start);
  return node ? Decoration.node(start, start + node.nodeSize, {}, DRAWN_SPEC) : null;
}

/** The drawn blocks' decorations, changed only where the wanted blocks differ from `from`'s. */
function decorationsFor(doc: PmNode, from: DecorationSet, starts: number[]): DecorationSet {
  const have = from.find();
  const wanted = new Set(starts);
  const gone = have.filter((d) => !wanted.has(d.from) || d.to !== d.from + (doc.nodeAt(d.from)?.nodeSize ?? -1));
  const goneSet = new Set(gone);
  const stay = have.filter((d) => !goneSet.has(d));
  const kept = new Set(stay.map((d) => d.from));
  const added: Decoration[] = [];
  for (const start of starts) {
    if (kept.has(start)) continue;
    const decoration = drawnDecoration(doc, start);
    if (decoration) added.push(decoration);
  }
  if (!gone.length && !added.length) return from;
  // A fresh set when most blocks change (a jump), else the few changes on the old one.
  if (added.length > 64) return decorationTree(doc, [...stay, ...added]);
  return from.remove(gone).add(doc, added);
}

function stretchState(
  state: EditorState,
  on: boolean,
  from: number,
  to: number,
  old: DecorationSet,
  whole = false,
): DrawnState {
  if (!on) return { on, from: 0, to: 0, whole: false, decorations: DecorationSet.empty };
  const doc = state.doc;
  from = blockStart(doc, from);
  to = Math.max(from, Math.min(to, doc.content.size));
  // Drawn whole, the stretch around the view is still kept, to go back to.
  const starts = whole ? wantedStarts(state, 0, doc.content.size, Infinity) : wantedStarts(state, from, to, MOST_DRAWN);
  return { on, from, to, whole, decorations: decorationsFor(doc, old, starts) };
}

/** The end of the first `count` blocks of `doc`. */
function endOfBlocks(doc: PmNode, count: number): number {
  let pos = 0;
  for (let i = 0; i < count && i < doc.childCount; i++) pos += doc.child(i).nodeSize;
  return pos;
}

// Heights of blocks as last drawn, by block id, and how tall a block not drawn yet is guessed to be.
class BlockHeights {
  private readonly measured = new Map<number, number>();
  lineHeight = 24;
  charsPerLine = 80;
  gap = 4;

  height(node: PmNode): number {
    const known = this.measured.get(node.attrs.id);
    if (known !== undefined) return known;
    if (!node.isTextblock) return this.lineHeight * 2;
    const lines = Math.max(1, Math.ceil(node.content.size / this.charsPerLine));
    return lines * this.lineHeight + this.gap;
  }

  set(id: number, height: number): void {
    if (id > 0 && height > 0) this.measured.set(id, height);
  }

  /** Takes the text's measures from the editor's own style. */
  calibrate(editor: HTMLElement): void {
    const style = getComputedStyle(editor);
    const size = parseFloat(style.fontSize) || 15;
    const line = parseFloat(style.lineHeight);
    this.lineHeight = Number.isFinite(line) ? line : size * 1.6;
    this.charsPerLine = Math.max(20, Math.floor(editor.clientWidth / (size * 0.5)));
  }
}

// A block away from the view: its outer element as the block draws it (so line numbers and indents
// still apply), empty and of a fixed height, its text its accessible name. (Text inside, even
// hidden from layout with "content-visibility", costs WebKit work on every frame for every block.)
class UndrawnView implements NodeView {
  dom: HTMLElement;
  constructor(
    private node: PmNode,
    heights: BlockHeights,
  ) {
    const toDOM = node.type.spec.toDOM;
    const outer = toDOM ? DOMSerializer.renderSpec(document, toDOM(node)).dom : null;
    this.dom = outer instanceof HTMLElement ? outer : document.createElement("div");
    this.dom.replaceChildren();
    this.name(node);
    this.dom.classList.add("be-undrawn");
    this.dom.contentEditable = "false";
    this.dom.style.height = `${heights.height(node)}px`;
  }

  update(node: PmNode, outer: readonly Decoration[]): boolean {
    if (isDrawn(outer) || !node.sameMarkup(this.node)) return false;
    if (!node.content.eq(this.node.content)) this.name(node);
    this.node = node;
    return true;
  }

  private name(node: PmNode): void {
    const text = node.textContent;
    if (text) this.dom.setAttribute("aria-label", text);
    else this.dom.removeAttribute("aria-label");
  }

  ignoreMutation(): boolean {
    return true;
  }
}

/** Drawn blocks by their element, so they can be measured. */
type DrawnBlocks = Map<HTMLElement, PmNode>;

/** A drawn block's view: `base`'s or the block's own drawing, given up once it goes out of the stretch. */
function drawnView(
  base: NodeViewConstructor | undefined,
  drawn: DrawnBlocks,
  ...args: Parameters<NodeViewConstructor>
): NodeView {
  const [node] = args;
  let current = node;
  let view: NodeView;
  if (base) {
    view = base(...args);
  } else {
    const { dom, contentDOM } = DOMSerializer.renderSpec(document, node.type.spec.toDOM!(node));
    view = { dom, contentDOM: contentDOM ?? undefined };
  }
  const own = view.update?.bind(view);
  const hasContent = !!view.contentDOM;
  view.update = (next, outer, inner) => {
    if (!isDrawn(outer)) return false;
    const kept = own ? own(next, outer, inner) : next.sameMarkup(current) && (hasContent || next.isLeaf);
    if (kept) drawn.set(view.dom as HTMLElement, (current = next));
    return kept;
  };
  const ownDestroy = view.destroy?.bind(view);
  view.destroy = () => {
    drawn.delete(view.dom as HTMLElement);
    ownDestroy?.();
  };
  drawn.set(view.dom as HTMLElement, node);
  return view;
}

/**
 * Node views that draw a windowed note's top-level blocks near the view only; for any other note
 * each type gets `base`'s view, or ProseMirror's own drawing where `base` has none.
 */
export function windowedNodeViews(
  base: Record<string, NodeViewConstructor>,
  top: readonly string[],
  heights: BlockHeights,
  drawn: DrawnBlocks,
): Record<string, NodeViewConstructor> {
  const views: Record<string, NodeViewConstructor> = { ...base };
  for (const name of top) {
    views[name] = (...args) => {
      const [node, view, , outer] = args;
      if (!isWindowed(view.state)) return base[name]?.(...args) ?? (undefined as unknown as NodeView);
      if (!isDrawn(outer)) return new UndrawnView(node, heights);
      return drawnView(base[name], drawn, ...args);
    };
  }
  return views;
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

/** The stretch after a transaction: moved where the view asked, else following the document's changes. */
function applyStretch(tr: Transaction, old: DrawnState, state: EditorState): DrawnState {
  if (!old.on) return old;
  const asked = tr.getMeta(drawnKey) as StretchMeta | undefined;
  if (!asked && !tr.docChanged && !tr.selectionSet) return old;
  const mapped = tr.docChanged ? old.decorations.map(tr.mapping, state.doc) : old.decorations;
  const moved = asked && "from" in asked ? asked : null;
  const whole = asked && "whole" in asked ? asked.whole : old.whole;
  const from = moved ? moved.from : tr.mapping.map(old.from, -1);
  const to = moved ? moved.to : tr.mapping.map(old.to, 1);
  return stretchState(state, true, from, to, mapped, whole);
}

interface ViewWindow {
  plugin: Plugin<DrawnState>;
  heights: BlockHeights;
  drawn: DrawnBlocks;
}

/**
 * The plugin that keeps the drawn stretch around the view. `redrawn` runs after the stretch moved,
 * for what is painted over the drawn text (found words, word marks).
 */
export function viewWindow(windowedAbove: number, redrawn: () => void): ViewWindow {
  const heights = new BlockHeights();
  const drawn: DrawnBlocks = new Map();

  const plugin: Plugin<DrawnState> = new Plugin<DrawnState>({
    key: drawnKey,
    state: {
      init: (_config, state) => {
        const on = state.doc.childCount > windowedAbove;
        return stretchState(state, on, 0, endOfBlocks(state.doc, OPENING_BLOCKS), DecorationSet.empty);
      },
      apply: (tr, old, _before, state) => applyStretch(tr, old, state),
    },
    props: {
      decorations: (state) => drawnKey.getState(state)?.decorations,
      handleKeyDown(view, event) {
        // The note's start and end are beyond what is drawn: put the selection there ourselves.
        if (!isWindowed(view.state) || !(event.ctrlKey || event.metaKey) || event.altKey) return false;
        if (event.key !== "Home" && event.key !== "End") return false;
        const doc = view.state.doc;
        const target = event.key === "End" ? Selection.atEnd(doc) : Selection.atStart(doc);
        const selection = event.shiftKey ? TextSelection.between(view.state.selection.$anchor, target.$head) : target;
        view.dispatch(view.state.tr.setSelection(selection).scrollIntoView());
        return true;
      },
    },
    view(view) {
      let frame = 0;
      let scroller: HTMLElement | null | undefined;
      const listenOn = () => scroller ?? window;
      const schedule = () => {
        if (!isWindowed(view.state) || frame) return;
        frame = requestAnimationFrame(() => {
          frame = 0;
          follow(view);
        });
      };

      // The view's edges in the page's coordinates.
      const viewport = (): { top: number; bottom: number } => {
        if (!scroller) return { top: 0, bottom: window.innerHeight };
        const box = scroller.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom };
      };

      const follow = (v: EditorView) => {
        if (!v.dom.isConnected) return;
        if (scroller === undefined) {
          scroller = scrollerOf(v.dom);
          listenOn().addEventListener("scroll", schedule, { passive: true });
          heights.calibrate(v.dom);
        }
        measure();
        const state = drawnKey.getState(v.state)!;
        if (state.whole) return;
        const kids = v.dom.children;
        const count = kids.length;
        if (!count) return;
        const { top, bottom } = viewport();
        const span = Math.max(200, bottom - top);
        const rect = (i: number) => kids[i].getBoundingClientRect();
        const firstBelow = (y: number) => firstWhere(count, (i) => rect(i).bottom > y);
        const lastAbove = (y: number) => Math.max(0, firstWhere(count, (i) => rect(i).top >= y) - 1);
        const posBefore = (i: number) => v.posAtDOM(v.dom, Math.min(i, count));
        const nearFrom = posBefore(firstBelow(top - span * NEAR));
        const nearTo = posBefore(lastAbove(bottom + span * NEAR) + 1);
        const firstIn = firstBelow(top);
        const wantFrom = posBefore(firstBelow(top - span * REACH));
        const wantTo = posBefore(lastAbove(bottom + span * REACH) + 1);
        const covered = nearFrom >= state.from && nearTo <= state.to;
        const tooWide = state.to - state.from > 3 * (wantTo - wantFrom);
        if (covered && !tooWide) return;
        // The block at the view's top stays where it is however the blocks above it change.
        const anchorIndex = Math.min(firstIn, count - 1);
        const anchorPos = posBefore(anchorIndex);
        const anchorTop = rect(anchorIndex).top;
        v.dispatch(v.state.tr.setMeta(drawnKey, { from: wantFrom, to: wantTo }).setMeta("addToHistory", false));
        const anchor = v.nodeDOM(anchorPos);
        if (anchor instanceof HTMLElement) {
          const shift = anchor.getBoundingClientRect().top - anchorTop;
          if (shift) {
            if (scroller) scroller.scrollTop += shift;
            else window.scrollBy(0, shift);
          }
        }
        redrawn();
      };

      // Each drawn block's height is the distance from its top to the next block's.
      const measure = () => {
        for (const [dom, node] of drawn) {
          const next = dom.nextElementSibling;
          if (!next || !dom.isConnected) continue;
          heights.set(node.attrs.id, next.getBoundingClientRect().top - dom.getBoundingClientRect().top);
        }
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
  return { plugin, heights, drawn };
}

/** Draws the stretch of blocks around `pos` at once (before scrolling to it). */
export function drawAround(view: EditorView, pos: number): void {
  if (!isWindowed(view.state)) return;
  const doc = view.state.doc;
  const $pos = doc.resolve(blockStart(doc, pos));
  const index = $pos.index(0);
  const first = Math.max(0, index - OPENING_BLOCKS / 2);
  const from = endOfBlocks(doc, first);
  const to = endOfBlocks(doc, Math.min(doc.childCount, index + OPENING_BLOCKS / 2));
  const state = drawnKey.getState(view.state)!;
  if (from >= state.from && to <= state.to) return;
  view.dispatch(view.state.tr.setMeta(drawnKey, { from, to }).setMeta("addToHistory", false));
}

/**
 * Draws every block of a note drawn near the view, as printing needs, until the answered call puts
 * the drawing back around the view.
 */
export function drawWhole(view: EditorView): () => void {
  if (!isWindowed(view.state)) return () => {};
  const ask = (whole: boolean) =>
    view.dispatch(view.state.tr.setMeta(drawnKey, { whole }).setMeta("addToHistory", false));
  ask(true);
  return () => {
    if (!view.isDestroyed) ask(false);
  };
}
