// Long conversions written once as generators: every `yield` is a point where the work may pause.
// Run to the end at once for small inputs (a paste), or in slices that give the page its frames
// back between them and stop when the user cancels (an import).

export type Walk<T> = Generator<void, T, void>;

export const CANCELLED = "The import was cancelled.";

/** Runs a walk to its end without pausing. */
export function runAtOnce<T>(walk: Walk<T>): T {
  for (;;) {
    const step = walk.next();
    if (step.done) return step.value;
  }
}

export interface Slicing {
  /** Longest stretch of work between two pauses, in milliseconds. */
  budgetMs?: number;
  isCancelled?: () => boolean;
  /** Gives the page a turn; by default a macrotask, so input and frames come first. */
  pause?: () => Promise<void>;
}

// A message through a channel runs after the page's pending work and, unlike a timer, is not
// held back to 4 ms or more once timers nest.
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Where the page draws no frames (a hidden window), work waiting for one goes on after this long.
const FRAME_WAIT_MS = 100;

/** Resolves once the page has drawn its next frame, so work started then does not hold that frame back. */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() => void nextTask().then(resolve));
  });
}

/** Runs a walk in slices of at most `budgetMs`; rejects with CANCELLED when cancelled. */
export async function runInSlices<T>(walk: Walk<T>, slicing: Slicing = {}): Promise<T> {
  const budget = slicing.budgetMs ?? 8;
  const pause = slicing.pause ?? nextTask;
  let start = performance.now();
  for (;;) {
    const step = walk.next();
    if (step.done) return step.value;
    if (performance.now() - start < budget) continue;
    await pause();
    if (slicing.isCancelled?.()) {
      walk.return(undefined as never);
      throw new Error(CANCELLED);
    }
    start = performance.now();
  }
}

/**
 * A piece of a walk over a document that waits for the pieces it asks for: `next` gives the next
 * one (a finished text, or a frame to run first) or null once there are none, `take` receives
 * what each gave, in order, and `end` gives the frame's own text from them.
 */
export interface Frame {
  next(): string | Frame | null;
  take(text: string): void;
  end(): string;
}

/** What a walk step gives: a finished text, or a frame whose text it waits for. */
export type Work = string | Frame;

/** A frame over pieces handed out one at a time, ending with their texts in order. */
export function frameOf(next: () => Work | null, end: (texts: string[]) => string): Frame {
  const texts: string[] = [];
  return { next, take: (text) => texts.push(text), end: () => end(texts) };
}

/** The frame for the nodes from `first` on, each turned into work by `convert`, ending with their texts joined. */
export function siblingsFrame(
  first: Node | null,
  convert: (node: Node) => Work,
  end: (html: string) => string = (html) => html,
): Frame {
  let node = first;
  return frameOf(
    () => {
      if (!node) return null;
      const at = node;
      node = node.nextSibling;
      return convert(at);
    },
    (texts) => end(texts.join("")),
  );
}

/** Work whose text `finish` turns into another, at once where it is already a text. */
export function afterWork(work: Work, finish: (text: string) => string): Work {
  if (typeof work === "string") return finish(work);
  let asked = false;
  return frameOf(
    () => (asked ? null : ((asked = true), work)),
    ([text]) => finish(text ?? ""),
  );
}

// Steps between two chances to pause: frequent enough for slices of a few milliseconds, rare
// enough that pausing costs nothing beside the steps.
const STEPS_PER_PAUSE = 64;

/**
 * Runs work to its text as one loop over its own stack of frames: nesting costs no call depth,
 * and the walk may pause every few steps, never inside one.
 */
export function* runFrames(work: Work): Walk<string> {
  if (typeof work === "string") return work;
  const stack: Frame[] = [work];
  for (let steps = 1; ; steps++) {
    const top = stack[stack.length - 1];
    const next = top.next();
    if (next === null) {
      stack.pop();
      const text = top.end();
      if (stack.length === 0) return text;
      stack[stack.length - 1].take(text);
    } else if (typeof next === "string") top.take(next);
    else stack.push(next);
    if (steps % STEPS_PER_PAUSE === 0) yield;
  }
}

/** Puts a stretch of an import on the page's performance timeline as "import:<name>", for profiles. */
export function measure(name: string, start: number): void {
  performance.measure?.(`import:${name}`, { start, end: performance.now() });
}

const CHUNK = 16 * 1024;
/**
 * Parses HTML with the page's own parser a piece at a time (an inert document written in chunks),
 * pausing between pieces; where the parser cannot be fed that way the text is parsed whole.
 */
// Whether this page's parser takes a document written in pieces as one text (an element opened in
// one piece goes on in the next), as browsers do; where it does not, documents are parsed whole.
let piecesKeepOpen: boolean | undefined;
function writesContinue(): boolean {
  if (piecesKeepOpen === undefined) {
    try {
      const probe = document.implementation.createHTMLDocument("");
      probe.open();
      probe.write("<body><b>a");
      probe.write("b</b>");
      probe.close();
      piecesKeepOpen = probe.body?.innerHTML === "<b>ab</b>";
    } catch {
      piecesKeepOpen = false;
    }
  }
  return piecesKeepOpen;
}

export function* parseInPieces(html: string, whole: (html: string) => Document): Walk<Document> {
  if (!writesContinue()) return whole(html);
  const doc = document.implementation.createHTMLDocument("");
  doc.open();
  for (let at = 0; at < html.length;) {
    let end = Math.min(html.length, at + CHUNK);
    // Pieces end before a tag, so no tag is cut in two; a surrogate pair always stays in one piece.
    if (end < html.length) {
      const tag = html.lastIndexOf("<", end);
      if (tag > at) end = tag;
      else if (/[\uD800-\uDBFF]/.test(html[end - 1])) end--;
    }
    doc.write(html.slice(at, end));
    at = end;
    yield;
  }
  doc.close();
  return doc.body ? doc : whole(html);
}

// Elements that close only where their end tag stands, so their nesting can be followed in the text.
const CONTAINERS = new Set([
  "div",
  "span",
  "section",
  "article",
  "aside",
  "main",
  "header",
  "footer",
  "nav",
  "blockquote",
  "font",
  "b",
  "i",
  "u",
  "s",
  "em",
  "strong",
  "small",
  "big",
  "sub",
  "sup",
  "mark",
  "center",
  "a",
  "ul",
  "ol",
  "dl",
]);
// Comments and the text of raw-text elements are passed over whole; any other tag is matched with its attributes.
const TAG =
  /<!--[\s\S]*?(?:-->|$)|<(script|style|textarea|title|xmp|noscript)\b[\s\S]*?(?:<\/\1\s*>|$)|<(\/?)([a-zA-Z][\w:-]*)(?:"[^"]*"|'[^']*'|[^'">])*>/g;

/**
 * Drops the tags of container elements nested deeper than `cap` in the text, keeping everything
 * between them, so the parser never builds what the clean-up would only flatten.
 */
export function* capNesting(html: string, cap: number): Walk<string> {
  const open: string[] = [];
  const dropped = new Map<string, number>();
  // Pieces are joined as they come (the engine keeps the joins cheap) rather than held as millions of parts.
  let out = "";
  let copied = 0;
  let seen = 0;
  const tags = new RegExp(TAG.source, "g");
  for (let m = tags.exec(html); m; m = tags.exec(html)) {
    if (++seen % 4096 === 0) yield;
    const name = m[3]?.toLowerCase();
    if (!name || !CONTAINERS.has(name)) continue;
    let drop = false;
    if (!m[2]) {
      if (open.length >= cap) {
        dropped.set(name, (dropped.get(name) ?? 0) + 1);
        drop = true;
      } else open.push(name);
    } else if ((dropped.get(name) ?? 0) > 0) {
      dropped.set(name, dropped.get(name)! - 1);
      drop = true;
    } else {
      const at = open.lastIndexOf(name);
      if (at >= 0) open.length = at;
    }
    if (drop) {
      if (m.index > copied) out += html.slice(copied, m.index);
      copied = m.index + m[0].length;
    }
  }
  return copied === 0 ? html : out + html.slice(copied);
}
