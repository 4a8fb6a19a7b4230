// Dragging an edge of a panel with the pointer: moves are followed anywhere in the window, and the
// result is kept once the button is let go.
import { useEffect, useRef } from "react";

/**
 * Answers the function that starts a drag from `start`; each move calls `onMove` with the event and
 * that start, and letting go calls `onEnd` with it. The button can come up before the last move is
 * drawn, so what a move asks for belongs in the start record, and `onEnd` keeps it from there.
 */
export function useEdgeDrag<T>(
  onMove: (e: PointerEvent, start: T) => void,
  onEnd: (start: T) => void,
): (start: T) => void {
  const drag = useRef<T | null>(null);
  const handlers = useRef({ onMove, onEnd });
  handlers.current = { onMove, onEnd };
  useEffect(() => {
    const move = (e: PointerEvent) => {
      if (drag.current !== null) handlers.current.onMove(e, drag.current);
    };
    const up = () => {
      const start = drag.current;
      if (start === null) return;
      drag.current = null;
      document.body.classList.remove("resizing");
      handlers.current.onEnd(start);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
  }, []);
  return (start) => {
    drag.current = start;
    document.body.classList.add("resizing");
  };
}
