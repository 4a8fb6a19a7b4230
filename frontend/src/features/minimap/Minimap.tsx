// The minimap beside a note: a narrow picture of the whole note with the part in view marked;
// pressing on it or dragging along it scrolls the note there.
import { useCallback, useEffect, useRef } from "react";
import { useStore } from "../../store";
import { findNote } from "../../library/tree";
import type { BlockShapes } from "../../blockeditor/types";
import { lineHeight, minimapLayout, scrollTopFor, viewSpan, type BarStyle, type MinimapLayout } from "./minimap";
import "./minimap.css";

// The note's text settles for this long before the picture is drawn again: typing stays cheap.
const REDRAW_DELAY_MS = 250;
const INDENT_PX = 4;
const PAD_PX = 6;

function colours(element: HTMLElement): Record<BarStyle | "view", string> {
  const style = getComputedStyle(element);
  const token = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    text: token("--text-faint", "#888"),
    heading: token("--accent", "#7c6cf0"),
    object: token("--border", "#555"),
    view: token("--text", "#ddd"),
  };
}

function draw(canvas: HTMLCanvasElement, layout: MinimapLayout | null, scroller: HTMLElement | null): void {
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  const ratio = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  const context = canvas.getContext("2d");
  if (!context) return;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, width, height);
  if (!layout) return;
  const colour = colours(canvas);
  const line = lineHeight(layout.totalLines, height);
  const rtl = getComputedStyle(canvas).direction === "rtl";
  const room = width - 2 * PAD_PX;
  context.globalAlpha = 0.75;
  for (let i = 0; i < layout.tops.length; i++) {
    const indent = Math.min(layout.indents[i] * INDENT_PX, room / 2);
    const barWidth = Math.max(2, (room - indent) * layout.widths[i]);
    const x = rtl ? width - PAD_PX - indent - barWidth : PAD_PX + indent;
    const barHeight = Math.max(line < 1 ? line : 1, layout.lines[i] * line - (line >= 1 ? 1 : 0));
    context.fillStyle = colour[layout.styles[i]];
    context.fillRect(x, layout.tops[i] * line, barWidth, barHeight);
  }
  if (!scroller) return;
  const drawn = layout.totalLines * line;
  const span = viewSpan(scroller.scrollTop, scroller.clientHeight, scroller.scrollHeight);
  context.globalAlpha = 0.12;
  context.fillStyle = colour.view;
  context.fillRect(0, span.start * drawn, width, Math.max(6, span.size * drawn));
  context.globalAlpha = 1;
}

export function Minimap({
  noteId,
  shapes,
  scroller,
  ready,
}: {
  noteId: string;
  /** The note's blocks as its editor holds them; null while it has none. */
  shapes: () => BlockShapes | null;
  scroller: React.RefObject<HTMLElement>;
  /** Changes whenever the note's editor has (again) mounted. */
  ready: number;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const layout = useRef<MinimapLayout | null>(null);
  const frame = useRef(0);
  const content = useStore((s) => findNote(s.notebooks, noteId)?.note.content);

  const redraw = useCallback(() => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      if (canvas.current) draw(canvas.current, layout.current, scroller.current);
    });
  }, [scroller]);

  // The blocks are read again once the note's text has settled.
  useEffect(() => {
    const read = () => {
      const blocks = shapes();
      if (!blocks || !canvas.current) return;
      layout.current = minimapLayout(blocks);
      canvas.current.dataset.blocks = String(layout.current.tops.length);
      canvas.current.dataset.lines = String(layout.current.totalLines);
      redraw();
    };
    const timer = setTimeout(read, layout.current ? REDRAW_DELAY_MS : 0);
    return () => clearTimeout(timer);
  }, [content, ready, shapes, redraw]);

  useEffect(() => {
    const scrolling = scroller.current;
    const shown = canvas.current;
    if (!scrolling || !shown) return;
    scrolling.addEventListener("scroll", redraw, { passive: true });
    const sizes = new ResizeObserver(redraw);
    sizes.observe(shown);
    sizes.observe(scrolling);
    return () => {
      scrolling.removeEventListener("scroll", redraw);
      sizes.disconnect();
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [scroller, redraw]);

  const scrollTo = (event: React.PointerEvent<HTMLCanvasElement>) => {
    const scrolling = scroller.current;
    const map = layout.current;
    if (!scrolling || !map) return;
    const box = event.currentTarget.getBoundingClientRect();
    const drawn = map.totalLines * lineHeight(map.totalLines, box.height);
    scrolling.scrollTop = scrollTopFor(event.clientY - box.top, drawn, scrolling.clientHeight, scrolling.scrollHeight);
  };

  return (
    <canvas
      ref={canvas}
      className="minimap"
      aria-hidden="true"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.currentTarget.setPointerCapture(event.pointerId);
        scrollTo(event);
      }}
      onPointerMove={(event) => {
        if (event.currentTarget.hasPointerCapture(event.pointerId)) scrollTo(event);
      }}
    />
  );
}
