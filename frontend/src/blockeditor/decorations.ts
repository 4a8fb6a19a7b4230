// What the editor shows beside the text: list markers, folded sections and code highlighting.
import type { Node as PmNode } from "prosemirror-model";
import { Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import hljs from "highlight.js/lib/core";
import { BlockKind } from "./engineLoader";
import { calloutEmojiOf } from "./calloutEmoji";
import { ENGLISH_TEXTS, type EditorTexts } from "./editorTexts";
import { FONT_FAMILIES, fontFamilyValue } from "./fonts";
import { letters, orderedMarkerText, parseOrderedStyle } from "./listMarkers";
import { splitAttr } from "./markerStyle";
import { kindOfNode } from "./schema";
import { registerLanguages } from "./highlightLanguages";
import { tagsOfNode } from "./blockCommands";
import type { LineTagLook } from "./types";
import { lineLinkDecorations } from "./lineLinks";
import { isUndrawn, posOfIndex } from "./engineSync";
import { decorationTree } from "./decorationTree";
import { passRun, runBlock, summariseRun, type RunBlock } from "./undrawnRuns";

registerLanguages(hljs);

const DEFAULT_BULLETS = ["•", "◦", "▪"];

function markerStyleCss(attr: string): string {
  const { style } = splitAttr(attr);
  const css: string[] = [];
  if (style.c) css.push(`--be-marker-color:${style.c}`);
  if (style.h) css.push(`--be-marker-bg:${style.h}`);
  if (style.f && FONT_FAMILIES[style.f]) css.push(`--be-marker-font:${fontFamilyValue(style.f)}`);
  if (style.s) css.push(`--be-marker-size:${style.s}px`);
  if (style.b) css.push("--be-marker-weight:700");
  if (style.i) css.push("--be-marker-style:italic");
  const lines = [style.u ? "underline" : "", style.x ? "line-through" : ""].filter(Boolean).join(" ");
  if (lines) css.push(`--be-marker-decoration:${lines}`);
  return css.join(";");
}

// Marks the code highlighting's decorations, which follow a block's text.
const CODE_SPEC = { code: true };

function codeDecorations(node: PmNode, pos: number, out: Decoration[]): void {
  const language = splitAttr(node.attrs.attr).base;
  const text = node.textContent;
  if (!language || language === "plaintext" || !text || !hljs.getLanguage(language)) return;
  const html = hljs.highlight(text, { language, ignoreIllegals: true }).value;
  // Walk the highlighter's spans, turning each into an inline decoration over the same text.
  const holder = document.createElement("div");
  holder.innerHTML = html;
  let offset = 0;
  const walk = (el: Node, classes: string[]) => {
    for (const child of Array.from(el.childNodes)) {
      if (child.nodeType === 3) {
        const length = (child.nodeValue ?? "").length;
        if (classes.length && length) {
          out.push(
            Decoration.inline(pos + 1 + offset, pos + 1 + offset + length, { class: classes.join(" ") }, CODE_SPEC),
          );
        }
        offset += length;
      } else if (child.nodeType === 1) {
        walk(child, [...classes, ...Array.from((child as Element).classList)]);
      }
    }
  };
  walk(holder, []);
}

// The glyph each line-tag icon shows in the gutter.
const TAG_GLYPHS: Record<string, string> = {
  check: "✓",
  bullet: "•",
  speech: "❝",
  link: "↗",
  star: "★",
  question: "?",
  idea: "✦",
  heart: "♥",
  flag: "⚑",
  "arrow-right": "→",
  bookmark: "▮",
  calendar: "▦",
  bell: "◔",
  pin: "◉",
  sparkle: "✧",
  study: "✎",
};

// The tags of a block as marks in the margin before it; a tag with no known look shows as a dot.
function tagGutter(node: PmNode, pos: number, looks: Map<string, LineTagLook>, out: Decoration[]): void {
  const tags = tagsOfNode(node);
  if (!tags.length || !node.isTextblock) return;
  out.push(
    Decoration.widget(
      pos + 1,
      () => {
        const gutter = document.createElement("span");
        gutter.className = "be-tag-gutter";
        gutter.contentEditable = "false";
        gutter.dataset.tags = tags.join(",");
        for (const id of tags) {
          const look = looks.get(id);
          const mark = document.createElement("span");
          mark.className = "be-line-tag";
          mark.dataset.tag = id;
          mark.title = look?.name ?? id;
          mark.textContent = TAG_GLYPHS[look?.icon ?? ""] ?? "•";
          if (look?.color) mark.style.setProperty("--be-tag-color", look.color);
          gutter.append(mark);
        }
        return gutter;
      },
      { side: -1, key: `tags-${tags.join(",")}`, ignoreSelection: true },
    ),
  );
}

function calloutEmojiWidget(emoji: string, label: string): HTMLElement {
  const button = document.createElement("span");
  button.className = "be-callout-emoji";
  button.textContent = emoji;
  button.contentEditable = "false";
  button.setAttribute("role", "button");
  button.setAttribute("aria-label", label);
  button.title = label;
  return button;
}

type PlacedBlock = { node: PmNode; pos: number; kind: BlockKind };

export function buildDecorations(
  doc: PmNode,
  texts: EditorTexts = ENGLISH_TEXTS,
  looks: Map<string, LineTagLook> = new Map(),
): DecorationSet {
  const blocks: PlacedBlock[] = [];
  doc.forEach((node, pos) => blocks.push({ node, pos, kind: kindOfNode(node) }));
  return decorationTree(doc, blockDecorations(blocks, texts, looks));
}

function runBlockOf(node: PmNode, kind: BlockKind): RunBlock {
  return runBlock(kind, node.attrs.indent ?? 0, node.content.size, node.attrs.listStart ?? 0, () => node.attrs.attr);
}

// The number of each ordered item, counted through the boxes of undrawn blocks as the engine counts.
function itemNumbers(blocks: PlacedBlock[]): number[] {
  if (!blocks.some((b) => b.kind === BlockKind.OrderedItem)) return [];
  const last = new Array<number>(9).fill(0);
  return blocks.map(({ node, kind }) => {
    const own = !isUndrawn(node);
    passRun(last, own ? summariseRun(1, () => runBlockOf(node, kind)).list : node.attrs.list);
    return own && kind === BlockKind.OrderedItem ? last[Math.min(node.attrs.indent, 8)] : 0;
  });
}

function blockDecorations(blocks: PlacedBlock[], texts: EditorTexts, looks: Map<string, LineTagLook>): Decoration[] {
  const decorations: Decoration[] = [];
  const numbers = itemNumbers(blocks);
  let foldLevel = 0; // level of the folded heading whose section is hidden, 0 when none
  blocks.forEach(({ node, pos }, i) => {
    if (isUndrawn(node)) {
      // A box has nothing to show beside it; it goes with a fold that reaches past all of it.
      if (foldLevel && node.attrs.topHeading > foldLevel)
        decorations.push(Decoration.node(pos, pos + node.nodeSize, { class: "be-folded-away" }));
      else foldLevel = node.attrs.foldAfter;
      return;
    }
    const name = node.type.name;
    lineLinkDecorations(node, pos, decorations);
    if (!foldLevel || (name === "heading" && node.attrs.level <= foldLevel)) tagGutter(node, pos, looks, decorations);
    if (name === "heading") {
      if (foldLevel && node.attrs.level <= foldLevel) foldLevel = 0;
    }
    if (foldLevel) {
      decorations.push(Decoration.node(pos, pos + node.nodeSize, { class: "be-folded-away" }));
      return;
    }
    if (name === "heading") {
      const folded = node.attrs.attr === "folded";
      decorations.push(
        Decoration.widget(
          pos + 1,
          () => {
            const button = document.createElement("span");
            button.className = "be-fold-toggle";
            button.dataset.folded = String(folded);
            button.contentEditable = "false";
            return button;
          },
          { side: -1, key: `fold-${folded}`, ignoreSelection: true },
        ),
      );
      if (folded) foldLevel = node.attrs.level;
      return;
    }
    if (name === "ordered_item" || name === "bullet_item" || name === "task_item") {
      const { base } = splitAttr(node.attrs.attr);
      let marker = "";
      if (name === "ordered_item") {
        marker = orderedMarkerText(numbers[i], node.attrs.indent, parseOrderedStyle(base));
      } else if (name === "bullet_item") {
        if (base === "alpha:upper" || base === "alpha:lower") {
          let n = 1;
          for (let j = i - 1; j >= 0; j--) {
            const b = blocks[j];
            if (b.kind === BlockKind.Paragraph && b.node.content.size === 0) continue;
            if (b.node.attrs.indent > node.attrs.indent) continue;
            if (
              b.node.attrs.indent < node.attrs.indent ||
              b.kind !== BlockKind.BulletItem ||
              b.node.attrs.attr !== node.attrs.attr
            )
              break;
            n++;
          }
          marker = `${letters(n, base === "alpha:upper")}.`;
        } else {
          marker = base || DEFAULT_BULLETS[node.attrs.indent % 3];
        }
      }
      const attrs: Record<string, string> = { "data-marker": marker };
      if (name === "task_item") attrs["data-checked"] = String(base === "1");
      const css = markerStyleCss(node.attrs.attr);
      if (css) attrs.style = css;
      decorations.push(Decoration.node(pos, pos + node.nodeSize, attrs));
      return;
    }
    if (name === "callout") {
      const emoji = calloutEmojiOf(node.attrs.attr);
      decorations.push(
        Decoration.widget(pos + 1, () => calloutEmojiWidget(emoji, texts.calloutEmoji), {
          side: -1,
          key: `emoji-${emoji}-${texts.calloutEmoji}`,
          ignoreSelection: true,
        }),
      );
      return;
    }
    if (name === "code_block") codeDecorations(node, pos, decorations);
  });
  return decorations;
}

export const decorationsKey = new PluginKey<DecorationSet>("be-decorations");

/** Rebuilds the decorations when blocks change shape; typing inside one block only maps them. */
export function decorationsPlugin(
  texts: () => EditorTexts = () => ENGLISH_TEXTS,
  lineTags: LineTagLook[] = [],
): Plugin<DecorationSet> {
  const looks = new Map(lineTags.map((look) => [look.id, look]));
  return new Plugin<DecorationSet>({
    key: decorationsKey,
    state: {
      init: (_config, state) => buildDecorations(state.doc, texts(), looks),
      apply: (tr, old, before, after) => {
        const rebuild = () => buildDecorations(after.doc, texts(), looks);
        // The interface language changed: the widgets take the new texts.
        if (tr.getMeta(decorationsKey) === "texts") return rebuild();
        if (!tr.docChanged) return old;
        const a = before.doc;
        const b = after.doc;
        if (a.childCount === b.childCount) {
          let changed = -1;
          let many = false;
          for (let i = 0; i < a.childCount; i++) {
            if (a.child(i) !== b.child(i)) {
              if (changed >= 0) many = true;
              changed = i;
            }
          }
          if (!many && changed >= 0) {
            const x = a.child(changed);
            const y = b.child(changed);
            // The same kind and settings, empty or not as before: list numbers, folds and markers
            // stay; only what follows the block's own text is read again.
            const typing =
              x.type === y.type && x.attrs === y.attrs && (x.content.size === 0) === (y.content.size === 0);
            if (typing) {
              const mapped = old.map(tr.mapping, b);
              const from = posOfIndex(b, changed);
              const to = from + y.nodeSize;
              const own: Decoration[] = [];
              lineLinkDecorations(y, from, own);
              if (y.type.name === "code_block") codeDecorations(y, from, own);
              const stale = mapped.find(from, to, (spec) => spec.lineLink === true || spec === CODE_SPEC);
              return mapped.remove(stale).add(b, own);
            }
          }
        }
        return rebuild();
      },
    },
    props: {
      decorations: (state) => decorationsKey.getState(state),
    },
  });
}
