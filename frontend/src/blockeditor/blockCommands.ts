// Editing commands of the note editor: block kinds, indent, marks, Enter and Backspace.
import {
  chainCommands,
  joinBackward,
  selectNodeBackward,
  splitBlockAs,
  toggleMark,
  deleteSelection,
} from "prosemirror-commands";
import type { Node as PmNode, NodeType } from "prosemirror-model";
import { TextSelection, type Command, type EditorState, type Transaction } from "prosemirror-state";
import { allowedLink } from "./linkSchemes";
import { schema } from "./schema";
import { splitAttr, joinAttr } from "./markerStyle";
import { TAG_SEPARATOR } from "./model";
import { normaliseTags } from "./tags";
import type { OrderedLabel } from "./listMarkers";

const LIST_TYPES = ["bullet_item", "ordered_item", "task_item"];
const CONTINUING_TYPES = [...LIST_TYPES, "quote", "callout"];

/** Each top-level block the selection touches, with its position. */
export function selectedBlocks(state: EditorState): { node: PmNode; pos: number }[] {
  const { from, to } = state.selection;
  const out: { node: PmNode; pos: number }[] = [];
  state.doc.forEach((node, pos) => {
    if (pos + node.nodeSize > from && pos <= to) out.push({ node, pos });
  });
  if (out.length === 0) {
    const $from = state.doc.resolve(from);
    if ($from.depth > 0) out.push({ node: $from.node(1), pos: $from.before(1) });
  }
  return out;
}

/** Turns the selected text blocks into `typeName` (a heading when `level` is given), keeping their fields. */
export function setKind(typeName: string, level?: number): Command {
  return (state, dispatch) => {
    const type: NodeType = schema.nodes[typeName];
    const blocks = selectedBlocks(state).filter((b) => b.node.isTextblock);
    if (blocks.length === 0) return false;
    if (dispatch) {
      const tr = state.tr;
      for (const { node, pos } of blocks) {
        const attrs: Record<string, unknown> = { ...node.attrs };
        // A checked state or glyph belongs to its own kind.
        if (type !== node.type)
          attrs.attr = joinAttr(typeName === "code_block" ? "" : "", splitAttr(node.attrs.attr).style);
        if (typeName === "heading") attrs.level = level ?? 1;
        if (type.spec.code) {
          tr.setNodeMarkup(pos, type, attrs);
          tr.removeMark(pos, pos + node.nodeSize);
        } else {
          tr.setNodeMarkup(pos, type, attrs);
        }
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** Turns the selected text lines into items of `type` with `base` as their attr, keeping a marker's style. */
function relabelLines(type: NodeType, base: string): Command {
  return (state, dispatch) => {
    const blocks = selectedBlocks(state).filter((b) => b.node.isTextblock && !b.node.type.spec.code);
    if (blocks.length === 0) return false;
    if (dispatch) {
      const tr = state.tr;
      for (const { node, pos } of blocks) {
        tr.setNodeMarkup(pos, type, { ...node.attrs, attr: joinAttr(base, splitAttr(node.attrs.attr).style) });
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** Turns the selected text blocks into bullet items showing `glyph`, keeping their marker style. */
export function setBulletGlyph(glyph: string): Command {
  return relabelLines(schema.nodes.bullet_item, glyph);
}

/** Numbered lines labelled in the `label` style ("period" is the plain "1."). */
export function setOrderedStyle(label: OrderedLabel): Command {
  return relabelLines(schema.nodes.ordered_item, label === "period" ? "" : `ordered-style:${label}`);
}

export function changeIndent(delta: number): Command {
  return (state, dispatch) => {
    const blocks = selectedBlocks(state);
    if (blocks.length === 0) return false;
    if (dispatch) {
      const tr = state.tr;
      for (const { node, pos } of blocks) {
        const indent = Math.min(8, Math.max(0, node.attrs.indent + delta));
        if (indent !== node.attrs.indent) tr.setNodeMarkup(pos, undefined, { ...node.attrs, indent });
      }
      dispatch(tr);
    }
    return true;
  };
}

export function setBlockAttrs(change: (node: PmNode) => Record<string, unknown>): Command {
  return (state, dispatch) => {
    const blocks = selectedBlocks(state);
    if (blocks.length === 0) return false;
    if (dispatch) {
      const tr = state.tr;
      for (const { node, pos } of blocks) tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...change(node) });
      dispatch(tr);
    }
    return true;
  };
}

export const tagsOfNode = (node: PmNode): string[] =>
  node.attrs.tags ? String(node.attrs.tags).split(TAG_SEPARATOR) : [];

/** Puts a line tag on every selected block, or takes it off when they all carry it already. */
export function toggleLineTag(tag: string): Command {
  return (state, dispatch) => {
    const blocks = selectedBlocks(state);
    if (blocks.length === 0 || normaliseTags([tag]).length === 0) return false;
    const all = blocks.every(({ node }) => tagsOfNode(node).includes(tag));
    return setBlockAttrs((node) => {
      const tags = tagsOfNode(node).filter((t) => t !== tag);
      return { tags: normaliseTags(all ? tags : [...tags, tag]).join(TAG_SEPARATOR) };
    })(state, dispatch);
  };
}

export function toggleTask(pos: number): (state: EditorState, dispatch?: (tr: Transaction) => void) => boolean {
  return (state, dispatch) => {
    const node = state.doc.nodeAt(pos);
    if (!node || node.type.name !== "task_item") return false;
    const { base, style } = splitAttr(node.attrs.attr);
    if (dispatch)
      dispatch(
        state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, attr: joinAttr(base === "1" ? "" : "1", style) }),
      );
    return true;
  };
}

/** Enter: lists, quotes and callouts go on with an item of their kind; an empty one steps out. */
export const enter: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  if ($from.depth !== 1) return false;
  const node = $from.parent;
  if (node.type.spec.code) {
    if (dispatch) dispatch(state.tr.insertText("\n").scrollIntoView());
    return true;
  }
  if (empty && node.content.size === 0 && CONTINUING_TYPES.includes(node.type.name)) {
    const attrs: Record<string, unknown> = { ...node.attrs, attr: "" };
    if (node.attrs.indent > 0) attrs.indent = node.attrs.indent - 1;
    const type = node.attrs.indent > 0 ? node.type : schema.nodes.paragraph;
    if (dispatch)
      dispatch(
        state.tr.setNodeMarkup($from.before(1), type, type === node.type ? { ...attrs, attr: node.attrs.attr } : attrs),
      );
    return true;
  }
  return splitBlockAs((parent, atEnd) => {
    const attrs: Record<string, unknown> = { ...parent.attrs, id: 0, listStart: 0 };
    if (CONTINUING_TYPES.includes(parent.type.name)) {
      const { base, style } = splitAttr(parent.attrs.attr);
      attrs.attr = joinAttr(parent.type.name === "task_item" ? "" : base, style);
      return { type: parent.type, attrs };
    }
    if (atEnd) return { type: schema.nodes.paragraph, attrs: { ...attrs, attr: "", indent: parent.attrs.indent } };
    return { type: parent.type, attrs };
  })(state, dispatch);
};

/** Backspace at the start of a block: first back to a paragraph, then out of its indent, then join. */
export const backspace: Command = chainCommands(
  deleteSelection,
  (state, dispatch) => {
    const { $from, empty } = state.selection;
    if (!empty || $from.depth !== 1 || $from.parentOffset > 0) return false;
    const node = $from.parent;
    const pos = $from.before(1);
    if (node.type !== schema.nodes.paragraph) {
      if (dispatch) dispatch(state.tr.setNodeMarkup(pos, schema.nodes.paragraph, { ...node.attrs, attr: "" }));
      return true;
    }
    if (node.attrs.indent > 0) {
      if (dispatch) dispatch(state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, indent: node.attrs.indent - 1 }));
      return true;
    }
    return false;
  },
  joinBackward,
  selectNodeBackward,
);

export const softBreak: Command = (state, dispatch) => {
  const { $from } = state.selection;
  if ($from.parent.type.spec.code) {
    if (dispatch) dispatch(state.tr.insertText("\n").scrollIntoView());
    return true;
  }
  if (dispatch) dispatch(state.tr.replaceSelectionWith(schema.nodes.hard_break.create()).scrollIntoView());
  return true;
};

export function mark(name: string, attrs?: Record<string, unknown>): Command {
  return toggleMark(schema.marks[name], attrs);
}

/** Inserts an atom block (divider, image, …) after the block holding the selection, or in place of an empty paragraph. */
export function insertBlock(node: PmNode): Command {
  return (state, dispatch) => {
    const { $to } = state.selection;
    const emptyParagraph = $to.depth > 0 && $to.parent.type === schema.nodes.paragraph && $to.parent.content.size === 0;
    const at = emptyParagraph ? $to.before(1) : $to.depth > 0 ? $to.after(1) : state.doc.content.size;
    if (dispatch) {
      const tr = emptyParagraph ? state.tr.replaceWith(at, $to.after(1), node) : state.tr.insert(at, node);
      const after = at + node.nodeSize;
      if (after >= tr.doc.content.size) tr.insert(after, schema.nodes.paragraph.create());
      dispatch(
        tr.setSelection(TextSelection.near(tr.doc.resolve(Math.min(after + 1, tr.doc.content.size)))).scrollIntoView(),
      );
    }
    return true;
  };
}

export function toggleFold(): Command {
  return (state, dispatch) => {
    const heading = selectedBlocks(state).find((b) => b.node.type.name === "heading");
    if (!heading) return false;
    if (dispatch) {
      const folded = heading.node.attrs.attr === "folded";
      dispatch(state.tr.setNodeMarkup(heading.pos, undefined, { ...heading.node.attrs, attr: folded ? "" : "folded" }));
    }
    return true;
  };
}

/** Links the selection to `href` (a blank or refused one unlinks it); with nothing selected, the address itself is inserted as a link. */
export function setLink(href: string): Command {
  return (state, dispatch) => {
    const type = schema.marks.link;
    const { from, to, empty, $from } = state.selection;
    const address = href.trim();
    if (!$from.parent.isTextblock || $from.parent.type.spec.code) return false;
    if (empty && !address) return false;
    if (dispatch) {
      const tr = state.tr;
      // An address a note may not keep as a link goes in as plain text.
      const linkable = allowedLink(address);
      if (empty) {
        tr.insert(from, schema.text(address, linkable ? [type.create({ href: address })] : []));
      } else {
        tr.removeMark(from, to, type);
        if (linkable) tr.addMark(from, to, type.create({ href: address }));
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** Removes every mark from the selection; with `blocks`, the selected text blocks also become plain paragraphs. */
export function clearFormatting(blocks: boolean): Command {
  return (state, dispatch) => {
    const selected = selectedBlocks(state).filter((b) => b.node.isTextblock);
    if (selected.length === 0) return false;
    if (dispatch) {
      const tr = state.tr;
      const { from, to, empty } = state.selection;
      if (empty) tr.setStoredMarks([]);
      else tr.removeMark(from, to);
      if (blocks) {
        for (const { node, pos } of selected) {
          tr.setNodeMarkup(pos, schema.nodes.paragraph, { ...node.attrs, attr: "", align: 0, indent: 0 });
        }
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}
