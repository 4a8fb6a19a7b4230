// A service may stream its answer in very many tiny pieces. Drawing after each one costs the page
// in proportion to the pieces, not to the text, and holds up typing in the note; so the pieces are
// gathered and handed on at most once a frame, and whatever is left when the answer ends.
import type { StreamEvents } from "./client";

type Schedule = (run: (now: number) => void) => void;

const nextFrame: Schedule = (run) => void requestAnimationFrame(run);

/** Events that gather into `events` once a frame; `flush` hands on what is gathered at once. */
export function onceAFrame(events: StreamEvents, schedule: Schedule = nextFrame): StreamEvents & { flush(): void } {
  let text = "";
  let thinking = "";
  let asked = false;
  let drawnAt: number | null = null;
  let notBefore = 0;
  const flush = () => {
    const [t, th] = [text, thinking];
    text = thinking = "";
    if (th) events.onThinking(th);
    if (t) events.onText(t);
  };
  const frame = (now: number) => {
    asked = false;
    if (drawnAt !== null) {
      // A long answer may take the page more than a frame to draw: the time since the last draw is
      // what it cost, and as much again is left to everything else (the note, the keys) before the next.
      notBefore = now + (now - drawnAt);
      drawnAt = null;
    }
    if (!text && !thinking) return;
    if (now >= notBefore) {
      flush();
      drawnAt = now;
    }
    ask();
  };
  const ask = () => {
    if (asked) return;
    asked = true;
    schedule(frame);
  };
  return {
    onText: (delta) => {
      text += delta;
      ask();
    },
    onThinking: (delta) => {
      thinking += delta;
      ask();
    },
    flush,
  };
}
