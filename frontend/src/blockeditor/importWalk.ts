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

const CHUNK = 64 * 1024;

/**
 * Parses HTML with the page's own parser a piece at a time (an inert document written in chunks),
 * pausing between pieces; where the parser cannot be fed that way the text is parsed whole.
 */
export function* parseInPieces(html: string, whole: (html: string) => Document): Walk<Document> {
  let doc: Document | null = null;
  try {
    doc = document.implementation.createHTMLDocument("");
    doc.open();
  } catch {
    doc = null;
  }
  if (!doc || typeof doc.write !== "function") return whole(html);
  for (let at = 0; at < html.length;) {
    let end = Math.min(html.length, at + CHUNK);
    // A surrogate pair stays in one piece.
    if (end < html.length && /[\uD800-\uDBFF]/.test(html[end - 1])) end--;
    doc.write(html.slice(at, end));
    at = end;
    yield;
  }
  doc.close();
  return doc.body ? doc : whole(html);
}
