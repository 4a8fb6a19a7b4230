// Presses on the note's own controls: a heading's fold toggle, line links, a block's line tags,
// a callout's emoji, and the markers of list items.
import type { Node as PmNode } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { openEmojiFor, openMarkerFor } from "./editorActions";
import { lineLinkAt } from "./lineLinks";
import { guideOfLink } from "./linkSchemes";
import type { NoteEditorOptions } from "./types";

export function toggleFoldOnClick(
  v: EditorView,
  _pos: number,
  node: PmNode,
  nodePos: number,
  event: MouseEvent,
): boolean {
  const target = event.target as HTMLElement;
  if (node.type.name === "heading" && target.classList.contains("be-fold-toggle")) {
    v.dispatch(
      v.state.tr.setNodeMarkup(nodePos, undefined, {
        ...node.attrs,
        attr: node.attrs.attr === "folded" ? "" : "folded",
      }),
    );
    return true;
  }
  return false;
}

export function pointerHandlers(options: NoteEditorOptions, readOnly: () => boolean) {
  return {
    mousedown: (v: EditorView, event: MouseEvent) => {
      const link = event.button === 0 ? lineLinkAt(event.target) : null;
      if (link && options.onLineLink && (event.ctrlKey || event.metaKey || readOnly())) {
        event.preventDefault();
        options.onLineLink(link.title, link.line);
        return true;
      }
      // A guide link in the Getting Started note is there to be clicked: a plain click starts it.
      const guide = event.button === 0 ? guideLinkAt(event.target) : null;
      if (guide && options.onGuideLink) {
        event.preventDefault();
        // The note keeps the keyboard, to have it back when the guide ends.
        v.focus();
        options.onGuideLink(guide);
        return true;
      }
      if (readOnly() || event.button !== 0) return false;
      const target = event.target as HTMLElement;
      // A press on a block's line tags puts the caret at the end of that block and asks for the tags menu.
      const gutter = target.closest?.<HTMLElement>(".be-tag-gutter");
      if (gutter?.parentElement && options.onTagGutter) {
        event.preventDefault();
        const $pos = v.state.doc.resolve(v.posAtDOM(gutter.parentElement, 0));
        if ($pos.depth >= 1) v.dispatch(v.state.tr.setSelection(TextSelection.create(v.state.doc, $pos.end(1))));
        const box = gutter.getBoundingClientRect();
        options.onTagGutter({ x: box.left, y: box.bottom + 4 });
        return true;
      }
      const emoji = target.closest?.(".be-callout-emoji");
      if (emoji) {
        event.preventDefault();
        openEmojiFor(v, blockPosOf(v, emoji.parentElement as HTMLElement), emoji as HTMLElement, options);
        return true;
      }
      const marker = markerHit(target, event);
      if (marker && !marker.classList.contains("be-task")) {
        event.preventDefault();
        openMarkerFor(v, blockPosOf(v, marker), marker, options);
        return true;
      }
      return false;
    },
    contextmenu: (v: EditorView, event: MouseEvent) => {
      if (readOnly()) return false;
      const target = event.target as HTMLElement;
      const marker = target.closest?.(".be-check") ? target.closest<HTMLElement>(".be-task") : markerHit(target, event);
      if (!marker) return false;
      event.preventDefault();
      event.stopPropagation();
      openMarkerFor(v, blockPosOf(v, marker), marker, options);
      return true;
    },
  };
}

/** The guide id of the guide link pressed at `target`, if any. */
function guideLinkAt(target: EventTarget | null): string | null {
  const link = target instanceof Element ? target.closest("a[href]") : null;
  return link ? guideOfLink(link.getAttribute("href") ?? "") : null;
}

/** The position of the top-level block whose DOM holds `dom`, or -1. */
function blockPosOf(view: EditorView, dom: HTMLElement): number {
  try {
    const inner = dom.querySelector<HTMLElement>(".be-task-text") ?? dom;
    const $pos = view.state.doc.resolve(view.posAtDOM(inner, 0));
    return $pos.depth >= 1 ? $pos.before(1) : -1;
  } catch {
    return -1;
  }
}

// The marker of a bullet or numbered item is drawn in the item's leading padding.
const MARKER_ZONE_PX = 28;

function markerHit(target: HTMLElement, event: MouseEvent): HTMLElement | null {
  if (!target.matches?.(".be-bullet, .be-ordered")) return null;
  const box = target.getBoundingClientRect();
  const rtl = getComputedStyle(target).direction === "rtl";
  const inZone = rtl ? event.clientX >= box.right - MARKER_ZONE_PX : event.clientX <= box.left + MARKER_ZONE_PX;
  return inZone ? target : null;
}
