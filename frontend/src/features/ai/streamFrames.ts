// A service may stream its answer in very many tiny pieces. Drawing after each one costs the page
// in proportion to the pieces, not to the text, and holds up typing in the note; so the pieces are
// gathered and handed on at most once a frame, and whatever is left when the answer ends.
import type { StreamEvents } from "./client";

type Schedule = (run: () => void) => void;

const nextFrame: Schedule = (run) => void requestAnimationFrame(run);

/** Events that gather into `events` once a frame; `flush` hands on what is gathered at once. */
export function onceAFrame(events: StreamEvents, schedule: Schedule = nextFrame): StreamEvents & { flush(): void } {
  let text = "";
  let thinking = "";
  let queued = false;
  const flush = () => {
    queued = false;
    const [t, th] = [text, thinking];
    text = thinking = "";
    if (th) events.onThinking(th);
    if (t) events.onText(t);
  };
  const queue = () => {
    if (queued) return;
    queued = true;
    schedule(() => {
      if (queued) flush();
    });
  };
  return {
    onText: (delta) => {
      text += delta;
      queue();
    },
    onThinking: (delta) => {
      thinking += delta;
      queue();
    },
    flush,
  };
}
