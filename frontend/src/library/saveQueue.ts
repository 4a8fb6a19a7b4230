// The page's ordering of note-file work: one queue per note or quick note, a barrier that holds
// every save while folders move, and path rewriting for saves queued before a folder or a note's
// file moved. A save queued behind another save of the same key that has not started yet takes its
// place: the file is written once, with the newest text, and both callers hear of that one write.

type PathRewriter = (path: string) => string;
type FileWork<T> = (rewrite: PathRewriter) => Promise<T>;

interface QueueEntry {
  tail: Promise<unknown>;
  revision: number;
}

// A save queued last under its key that has not started: a newer save of the key replaces its text.
interface WaitingSave {
  revision: number;
  path: string;
  content: string;
  // What the key's ticket was when the text was asked to be saved.
  ticket: unknown;
  snapshot: number;
  started: boolean;
  done: Promise<void>;
}

interface PathMove {
  after: number;
  from: string;
  to: string;
  // A folder moves every path below it; a file only its own path.
  folder: boolean;
}

export interface SaveQueue {
  enqueueFileWork<T>(key: string, work: FileWork<T>): Promise<T>;
  // `ticket`: the key's ticket when the text was made, when that was before this call.
  saveNoteQueued(key: string, path: string, content: string, ticket?: unknown): Promise<void>;
  settleFileWork(key: string): Promise<void>;
  runWithSavesHeld<T>(work: () => Promise<T>): Promise<T>;
  recordFolderMove(from: string, to: string): void;
  recordFileMove(from: string, to: string): void;
  // The keys with queued work (a note's file may still be to be written).
  pendingKeys(): string[];
}

const settled = (promise: Promise<unknown>) =>
  promise.then(
    () => undefined,
    () => undefined,
  );

const withSlash = (path: string) => (path.endsWith("/") ? path : `${path}/`);

// Writes one text; `ticket` is what `ticketOf(key)` answered when the save was asked for, so
// that the writer can tell a text made before something changed under the key.
type SaveNote = (path: string, content: string, key: string, ticket: unknown) => Promise<void>;

export function createSaveQueue(saveNote: SaveNote, ticketOf: (key: string) => unknown = () => undefined): SaveQueue {
  const entries = new Map<string, QueueEntry>();
  const lastFailures = new Map<string, unknown>();
  const running = new Set<Promise<unknown>>();
  let barrier: Promise<unknown> | null = null;
  const moves: PathMove[] = [];
  let moveCounter = 0;
  const waitingSaves = new Map<string, WaitingSave>();

  const rewriterFor =
    (snapshot: number): PathRewriter =>
    (path) => {
      let result = path;
      for (const move of moves) {
        if (move.after <= snapshot) continue;
        if (move.folder && result.toLowerCase().startsWith(move.from.toLowerCase())) {
          result = move.to + result.slice(move.from.length);
        } else if (!move.folder && result.toLowerCase() === move.from.toLowerCase()) {
          result = move.to;
        }
      }
      return result;
    };

  const enqueueFileWork = <T>(key: string, work: FileWork<T>): Promise<T> => {
    // Work queued behind a waiting save keeps it where it is: a later save must not jump the work.
    waitingSaves.delete(key);
    const previous = entries.get(key);
    const revision = (previous?.revision ?? 0) + 1;
    const snapshot = moveCounter;
    const tail = (async () => {
      if (previous) await settled(previous.tail);
      while (barrier) await settled(barrier);
      const started = work(rewriterFor(snapshot));
      running.add(started);
      try {
        return await started;
      } finally {
        running.delete(started);
      }
    })();
    entries.set(key, { tail, revision });
    tail.then(
      () => {
        if (entries.get(key)?.revision === revision) {
          entries.delete(key);
          lastFailures.delete(key);
        }
      },
      (error) => {
        if (entries.get(key)?.revision === revision) {
          entries.delete(key);
          lastFailures.set(key, error);
        }
      },
    );
    return tail;
  };

  const saveNoteQueued = (key: string, path: string, content: string, ticket = ticketOf(key)): Promise<void> => {
    const waiting = waitingSaves.get(key);
    // Texts of two tickets are two saves: the writer may keep one and not the other.
    if (waiting && entries.get(key)?.revision === waiting.revision && waiting.ticket === ticket) {
      // The newer save's path is rewritten only for the moves recorded after it was asked for.
      Object.assign(waiting, { path, content, snapshot: moveCounter });
      return waiting.done;
    }
    const save: WaitingSave = {
      path,
      content,
      ticket,
      snapshot: moveCounter,
      started: false,
      revision: 0,
      done: Promise.resolve(),
    };
    save.done = enqueueFileWork(key, () => {
      save.started = true;
      if (waitingSaves.get(key) === save) waitingSaves.delete(key);
      return saveNote(rewriterFor(save.snapshot)(save.path), save.content, key, save.ticket);
    });
    // A save that started at once (nothing queued before it) takes no newer text.
    if (save.started) return save.done;
    save.revision = entries.get(key)!.revision;
    waitingSaves.set(key, save);
    return save.done;
  };

  return {
    enqueueFileWork,
    saveNoteQueued,
    async settleFileWork(key) {
      for (;;) {
        const entry = entries.get(key);
        if (!entry) break;
        await entry.tail;
        const after = entries.get(key);
        if (!after || after === entry) break;
      }
      if (!entries.has(key) && lastFailures.has(key)) throw lastFailures.get(key);
    },
    async runWithSavesHeld<T>(work: () => Promise<T>): Promise<T> {
      while (barrier) await settled(barrier);
      let release: () => void = () => undefined;
      barrier = new Promise<void>((resolve) => (release = resolve));
      try {
        await Promise.all([...running].map(settled));
        return await work();
      } finally {
        barrier = null;
        release();
      }
    },
    recordFolderMove(from, to) {
      moveCounter += 1;
      moves.push({ after: moveCounter, from: withSlash(from), to: withSlash(to), folder: true });
    },
    recordFileMove(from, to) {
      moveCounter += 1;
      moves.push({ after: moveCounter, from, to, folder: false });
    },
    pendingKeys: () => [...entries.keys()],
  };
}
