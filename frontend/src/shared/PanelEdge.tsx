// The handle on a panel's edge: the pointer drags it, the arrow keys move it (see panelEdge.ts).
import { useEdgeDrag } from "./edgeDrag";
import { widthAfterDrag, widthAfterKey, type Edge } from "./panelEdge";

const rtl = () => document.documentElement.dir === "rtl";

// How many of the window's pixels one of the element's takes up: its zoom and every ancestor's.
function zoomOf(element: Element): number {
  let zoom = 1;
  for (let e: Element | null = element; e; e = e.parentElement) zoom *= parseFloat(getComputedStyle(e).zoom) || 1;
  return zoom;
}

/** `onResize` follows the edge; `onSettle` keeps where it came to rest (the end of a drag, a key). */
export function PanelEdge(props: {
  edge: Edge;
  width: number;
  label: string;
  action: string;
  onResize(width: number): void;
  onSettle?(width: number): void;
}) {
  const { edge, width, label } = props;
  // Where the pointer went down, the width then, the zoom the panel is drawn at and the width the
  // last move asked for.
  const startDrag = useEdgeDrag(
    (e: PointerEvent, from: { x: number; width: number; zoom: number; last: number }) => {
      from.last = widthAfterDrag(edge, from.width, from.x, e.clientX, from.zoom, rtl());
      props.onResize(from.last);
    },
    (from) => props.onSettle?.(from.last),
  );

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
        startDrag({ x: e.clientX, width, zoom: zoomOf(e.currentTarget), last: width });
        e.preventDefault();
      }}
    />
  );
}
