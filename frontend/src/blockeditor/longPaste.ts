// Pastes as a person makes them: the clipboard may answer late (the shell reads it) and a paste may
// be long, so from the paste on, the keys typed into the note wait and go in after it, in the order
// they were typed. A long paste is read a piece at a time as a long note opens, its progress shown
// from the start.
import type { Node as PmNode } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { nodeOfRecord } from "./pmConvert";
import { notePieces } from "./reader";

/** Pasted note HTML longer than this is read a piece at a time. */
export const LONG_PASTE_CHARS = 100_000;
// How long a task reads on before the page gets a turn to draw and take keys.
const READING_MS = 40;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * The blocks of pasted note HTML, read a piece at a time between tasks, with fresh ids to come;
 * `share` hears how much is read. Null when `stopped` says the editor went meanwhile.
 */
export async function readPasted(
  noteHtml: string,
  share: (read: number) => void,
  stopped: () => boolean,
): Promise<PmNode[] | null> {
  const nodes: PmNode[] = [];
  let until = performance.now() + READING_MS;
  for (const { records, first, end } of notePieces(noteHtml)) {
    if (first) nodes.length = 0;
    for (const r of records) {
      r.id = 0;
      nodes.push(nodeOfRecord(r));
    }
    if (performance.now() < until) continue;
    share(end / noteHtml.length);
    await nextTask();
    if (stopped()) return null;
    until = performance.now() + READING_MS;
  }
  return nodes;
}

/** How long the clipboard may take to answer a paste before the note says it is pasting. */
export const PASTE_STATUS_DELAY_MS = 150;

/** A paste's progress line: how far it is, until it is done. */
export interface PasteProgress {
  set(read: number): void;
  done(): void;
}

/**
 * A line over the note saying how far a paste is: the clipboard's text and its reading take a while
 * before the first piece is in. Shown at once, or after `delayMs` unless it is done by then (a short
 * paste comes without the line showing for a moment); `set` shows it at once.
 */
export function pasteProgress(host: HTMLElement, label: string, delayMs = 0): PasteProgress {
  const line = document.createElement("div");
  line.className = "be-paste-status";
  line.setAttribute("role", "status");
  const percent = new Intl.NumberFormat(document.documentElement.lang || undefined, { style: "percent" });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let finished = false;
  const put = () => {
    clearTimeout(timer);
    if (!finished && !line.isConnected) host.prepend(line);
  };
  const show = (read: number) => {
    line.textContent = `${label} ${percent.format(read)}`;
    put();
  };
  line.textContent = `${label} ${percent.format(0)}`;
  if (delayMs > 0) timer = setTimeout(put, delayMs);
  else put();
  return {
    set: show,
    done: () => {
      finished = true;
      clearTimeout(timer);
      line.remove();
    },
  };
}

/**
 * A line over the note saying why nothing was pasted, until the next click in the note: keys typed
 * right after the paste leave it to be read.
 */
export function pasteRefused(host: HTMLElement, text: string): void {
  host.querySelector(":scope > .be-paste-status")?.remove();
  const line = document.createElement("div");
  line.className = "be-paste-status";
  line.setAttribute("role", "alert");
  line.textContent = text;
  host.prepend(line);
  const gone = () => {
    line.remove();
    host.removeEventListener("pointerdown", gone, true);
  };
  host.addEventListener("pointerdown", gone, true);
}

const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock"]);

// A held key as the editor takes it: its own key bindings first, else the character typed.
function replayKey(view: EditorView, key: KeyboardEvent): void {
  const event = new KeyboardEvent("keydown", {
    key: key.key,
    code: key.code,
    ctrlKey: key.ctrlKey,
    shiftKey: key.shiftKey,
    altKey: key.altKey,
    metaKey: key.metaKey,
    cancelable: true,
  });
  if (view.someProp("handleKeyDown", (f) => f(view, event))) return;
  if ([...key.key].length !== 1 || key.ctrlKey || key.metaKey || key.altKey) return;
  const { from, to } = view.state.selection;
  const typed = () => view.state.tr.insertText(key.key, from, to);
  if (view.someProp("handleTextInput", (f) => f(view, from, to, key.key, typed))) return;
  view.dispatch(typed().scrollIntoView());
}

/**
 * The pastes of one editor, one after another, with the keys typed since the first held until each
 * paste before them is in. `run` puts one paste's content in.
 */
export function pasteQueue(view: () => EditorView) {
  // Keys and pastes waiting, in the order they came.
  const waiting: (KeyboardEvent | (() => Promise<void>))[] = [];
  let busy = false;
  // When the person pressed the pointer outside the note while a paste went in. A busy page may be
  // handed that press before keys typed ahead of it: those still belong here, whatever has the
  // focus by the time they come. Event times are when the keys were made, not when they arrive.
  let leftAt = -Infinity;
  const typedHere = (event: Event) => view().dom.contains(event.target as Node) || event.timeStamp < leftAt;
  const hold = (event: KeyboardEvent) => {
    if (event.isComposing || MODIFIERS.has(event.key) || !typedHere(event)) return;
    // A paste's own chord goes on: its paste comes to the queue in its turn.
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "v") return;
    event.preventDefault();
    event.stopPropagation();
    waiting.push(event);
  };
  const left = (event: PointerEvent) => {
    if (!view().dom.contains(event.target as Node)) leftAt = Math.max(leftAt, event.timeStamp);
  };
  let drained = Promise.resolve();
  const drain = async () => {
    while (waiting.length) {
      const next = waiting.shift()!;
      if (next instanceof KeyboardEvent) replayKey(view(), next);
      else await next().catch((error) => console.error("Could not paste:", error));
    }
    busy = false;
    leftAt = -Infinity;
    window.removeEventListener("keydown", hold, true);
    window.removeEventListener("pointerdown", left, true);
  };
  return {
    get busy() {
      return busy;
    },
    /** Queues a paste; the answer settles once it and everything queued behind it are in. */
    add(run: () => Promise<void>): Promise<void> {
      waiting.push(run);
      if (!busy) {
        busy = true;
        // On the window: the note may be left, and taken off the page, while its keys come in.
        window.addEventListener("keydown", hold, true);
        window.addEventListener("pointerdown", left, true);
        drained = drain();
      }
      return drained;
    },
    /** Settles once the pastes queued so far and the keys held behind them are in. */
    settled: (): Promise<void> => (busy ? drained : Promise.resolve()),
  };
}
