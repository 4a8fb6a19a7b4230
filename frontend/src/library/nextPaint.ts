// Waiting for the frame the current changes are drawn in, so that work of lower priority follows
// what the user sees.

// Runs `then` once the next frame has been painted, or after 200 ms in a window that paints none
// (hidden or minimised); answers what cancels it.
export function afterNextPaint(then: () => void): () => void {
  let timer = setTimeout(then, 200);
  const frame = requestAnimationFrame(() => {
    clearTimeout(timer);
    timer = setTimeout(then, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
