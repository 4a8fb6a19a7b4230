// The handle on a panel's edge: the pointer drags it, the arrow keys move it (see panelEdge.ts).
import { useEffect, useRef, type RefObject } from "react";
import { widthAfterKey, widthAtPointer, type Edge } from "./panelEdge";

const rtl = () => document.documentElement.dir === "rtl";

/** `onResize` follows the edge; `onSettle` keeps where it came to rest (the end of a drag, a key). */
export function PanelEdge(props: {
  edge: Edge;
  panel: RefObject<HTMLElement>;
  width: number;
  label: string;
  action: string;
  onResize(width: number): void;
  onSettle?(width: number): void;
}) {
  const { edge, panel, width, label } = props;
  const dragging = useRef(false);
  // The listeners stay for the handle's life and read the latest width and callbacks.
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    const move = (e: PointerEvent) => {
      const box = panel.current;
      if (!dragging.current || !box) return;
      latest.current.onResize(widthAtPointer(edge, box.getBoundingClientRect(), box.offsetWidth, e.clientX, rtl()));
    };
    const up = () => {
      if (!dragging.current) return;
      dragging.current = false;
      document.body.classList.remove("resizing");
      latest.current.onSettle?.(latest.current.width);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
  }, [edge, panel]);

  return (
    <div
      className="resize-handle"
      data-side={edge.side}
      role="separator"
      tabIndex={0}
      aria-orientation="vertical"
      aria-label={label}
      title={label}
      aria-valuemin={edge.min}
      aria-valuemax={edge.max}
      aria-valuenow={width}
      data-action={props.action}
      onKeyDown={(e) => {
        const next = widthAfterKey(edge, width, e.key, e.shiftKey, rtl());
        if (next === null) return;
        e.preventDefault();
        props.onResize(next);
        props.onSettle?.(next);
      }}
      onPointerDown={(e) => {
        e.currentTarget.focus();
        dragging.current = true;
        document.body.classList.add("resizing");
        e.preventDefault();
      }}
    />
  );
}
