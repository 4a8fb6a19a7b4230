// The editor's ProseMirror schema: flat, one top-level node per engine block, named after the
// block kinds. Every block carries the engine's block fields as attrs.
import { Schema, type DOMOutputSpec, type Mark as PmMark, type Node as PmNode, type NodeSpec } from "prosemirror-model";
import { BlockKind } from "./engineLoader";
import { calloutEmojiOf } from "./calloutEmoji";
import { HEADING_KINDS } from "./model";
import { FONT_FAMILIES, fontFamilyValue } from "./fonts";
import { boldWeight } from "./writer";

const BLOCK_ATTRS = {
  id: { default: 0 },
  indent: { default: 0 },
  align: { default: 0 },
  dir: { default: 0 },
  attr: { default: "" },
  tags: { default: "" },
  listStart: { default: 0 },
  // Table blocks keep their whole grid as one import-text line; the view shows it read-only.
  record: { default: "" },
};

const ALIGN = ["", "left", "center", "right", "justify"];

function blockDomAttrs(node: PmNode, extra: Record<string, string> = {}): Record<string, string> {
  const a = node.attrs;
  const out: Record<string, string> = { ...extra };
  if (a.indent > 0) out["data-indent"] = String(a.indent);
  if (a.align > 0) out.style = `text-align:${ALIGN[a.align]}`;
  if (a.dir === 1) out.dir = "ltr";
  else if (a.dir === 2) out.dir = "rtl";
  else out.dir = "auto";
  if (a.id > 0) out["data-block-id"] = String(a.id);
  return out;
}

function textBlock(tag: string, kindClass: string, extra: Partial<NodeSpec> = {}): NodeSpec {
  return {
    group: "block",
    content: "inline*",
    attrs: BLOCK_ATTRS,
    defining: true,
    toDOM: (node): DOMOutputSpec => [tag, blockDomAttrs(node, { class: `be-block ${kindClass}` }), 0],
    ...extra,
  };
}

function atomBlock(kindClass: string, draggable = false): NodeSpec {
  return {
    group: "block",
    atom: true,
    selectable: true,
    draggable,
    attrs: BLOCK_ATTRS,
    toDOM: (node): DOMOutputSpec => [
      "div",
      blockDomAttrs(node, { class: `be-block ${kindClass}`, contenteditable: "false" }),
    ],
  };
}

export const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: textBlock("p", "be-paragraph"),
    heading: textBlock("div", "be-heading", {
      attrs: { ...BLOCK_ATTRS, level: { default: 1 } },
      toDOM: (node) => [`h${node.attrs.level}`, blockDomAttrs(node, { class: "be-block be-heading" }), 0],
    }),
    bullet_item: textBlock("div", "be-list be-bullet"),
    ordered_item: textBlock("div", "be-list be-ordered"),
    task_item: textBlock("div", "be-list be-task"),
    quote: textBlock("blockquote", "be-quote"),
    callout: textBlock("div", "be-callout", {
      toDOM: (node) => [
        "div",
        blockDomAttrs(node, { class: "be-block be-callout", "data-emoji": calloutEmojiOf(node.attrs.attr) }),
        0,
      ],
    }),
    code_block: textBlock("pre", "be-code", { content: "text*", marks: "", code: true }),
    divider: atomBlock("be-divider"),
    // A picture is moved by dragging it to its new place.
    image: atomBlock("be-image", true),
    video: atomBlock("be-video"),
    table_block: atomBlock("be-table"),
    tasks_block: atomBlock("be-tasks"),
    text: { group: "inline" },
    // A run of blocks of a long note away from the view (the engine holds them): one empty box as tall
    // as they are, standing for `count` blocks of which `lines` are numbered lines. Never parsed, so
    // nothing pasted or dropped makes one.
    undrawn: {
      group: "block",
      atom: true,
      selectable: false,
      // `list`, `topHeading`, `foldAfter`: what its blocks do to the list numbers and folds after it.
      attrs: {
        count: { default: 1 },
        height: { default: 0 },
        lines: { default: 0 },
        list: { default: [] },
        // Above every heading's level: no heading.
        topHeading: { default: 7 },
        foldAfter: { default: 0 },
      },
      toDOM: (): DOMOutputSpec => ["div", { class: "be-undrawn", contenteditable: "false" }],
    },
    hard_break: {
      inline: true,
      group: "inline",
      selectable: false,
      toDOM: () => ["br"],
    },
  },
  marks: {
    bold: {
      attrs: { weight: { default: "" } },
      toDOM: (mark: PmMark): DOMOutputSpec => {
        const w = mark.attrs.weight as string;
        if (!w) return ["strong", 0];
        const weight = boldWeight(w);
        return [weight >= 600 ? "strong" : "span", { style: `font-weight:${weight}` }, 0];
      },
    },
    italic: { toDOM: () => ["em", 0] },
    underline: { toDOM: () => ["u", 0] },
    strike: { toDOM: () => ["s", 0] },
    code: { toDOM: () => ["code", 0] },
    link: {
      attrs: { href: {} },
      inclusive: false,
      toDOM: (mark) => ["a", { href: mark.attrs.href, title: mark.attrs.href, rel: "noopener noreferrer" }, 0],
    },
    color: { attrs: { value: {} }, toDOM: (mark) => ["span", { style: `color:${mark.attrs.value}` }, 0] },
    highlight: {
      attrs: { value: {} },
      toDOM: (mark) => ["span", { style: `background-color:${mark.attrs.value}` }, 0],
    },
    fontSize: { attrs: { value: {} }, toDOM: (mark) => ["span", { style: `font-size:${mark.attrs.value}` }, 0] },
    fontFamily: {
      attrs: { value: {} },
      toDOM: (mark) => [
        "span",
        { style: FONT_FAMILIES[mark.attrs.value] ? `font-family:${fontFamilyValue(mark.attrs.value)}` : "" },
        0,
      ],
    },
  },
});

export const MARK_NAMES = [
  "bold",
  "italic",
  "underline",
  "strike",
  "code",
  "link",
  "color",
  "highlight",
  "fontSize",
  "fontFamily",
] as const;

const KIND_TO_NODE: Partial<Record<BlockKind, string>> = {
  [BlockKind.Paragraph]: "paragraph",
  [BlockKind.BulletItem]: "bullet_item",
  [BlockKind.OrderedItem]: "ordered_item",
  [BlockKind.TaskItem]: "task_item",
  [BlockKind.Quote]: "quote",
  [BlockKind.Callout]: "callout",
  [BlockKind.CodeBlock]: "code_block",
  [BlockKind.Divider]: "divider",
  [BlockKind.Image]: "image",
  [BlockKind.Video]: "video",
  [BlockKind.Table]: "table_block",
  [BlockKind.Tasks]: "tasks_block",
};

export const HEADING_KIND_BY_LEVEL = [BlockKind.Paragraph, ...HEADING_KINDS];

export function nodeNameOfKind(kind: BlockKind): string {
  return KIND_TO_NODE[kind] ?? "heading";
}

const NODE_TO_KIND = new Map<string, BlockKind>(
  Object.entries(KIND_TO_NODE).map(([kind, name]) => [name, Number(kind) as BlockKind]),
);

export function kindOfNode(node: PmNode): BlockKind {
  if (node.type.name === "heading") return HEADING_KIND_BY_LEVEL[node.attrs.level] ?? BlockKind.Heading1;
  return NODE_TO_KIND.get(node.type.name) ?? BlockKind.Paragraph;
}
