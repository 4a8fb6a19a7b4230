// Links to a line of a note, written in the text as "[Note title#3]": found in a block's text,
// shown as links, and followed with Ctrl+click (a plain click in a read-only note).
import type { Node as PmNode } from "prosemirror-model";
import { Decoration } from "prosemirror-view";

interface LineLink {
  /** Offsets in the block's text (leaves count one). */
  from: number;
  to: number;
  title: string;
  line: number;
}

const LINE_LINK = /\[([^[\]#\n]+)#(\d{1,9})\]/g;
// Inline leaves (breaks) stand for one character, so offsets stay document offsets.
const LEAF = "\ufffc";

/** The line links written in `text`. */
export function lineLinksIn(text: string): LineLink[] {
  const links: LineLink[] = [];
  for (const m of text.matchAll(LINE_LINK)) {
    const title = m[1].trim();
    const line = Number(m[2]);
    if (title && line >= 1) links.push({ from: m.index, to: m.index + m[0].length, title, line });
  }
  return links;
}

/** The link decorations of one text block at `pos` (code keeps its brackets as written). */
export function lineLinkDecorations(node: PmNode, pos: number, out: Decoration[]): void {
  if (!node.isTextblock || node.type.spec.code || !node.textContent.includes("#")) return;
  const text = node.textBetween(0, node.content.size, undefined, LEAF);
  for (const link of lineLinksIn(text)) {
    out.push(
      Decoration.inline(
        pos + 1 + link.from,
        pos + 1 + link.to,
        { class: "be-line-link", "data-link-title": link.title, "data-link-line": String(link.line) },
        { lineLink: true },
      ),
    );
  }
}

/** The line link under a clicked element, if it is one. */
export function lineLinkAt(target: EventTarget | null): { title: string; line: number } | null {
  const el = target instanceof Element ? target.closest<HTMLElement>(".be-line-link") : null;
  const title = el?.dataset.linkTitle;
  const line = Number(el?.dataset.linkLine);
  return title && line >= 1 ? { title, line } : null;
}
