import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import { DATABASES, memoryDatabase } from "../store/indexedDb";
import { createNoteJournal } from "../store/noteJournal";
import { createNoteSaver } from "./noteSaver";
import { createSaveQueue, type SaveQueue } from "./saveQueue";

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

describe("save queue", () => {
  it("runs works of one key one after another, also after a failure, and others alongside", async () => {
    const log: string[] = [];
    const queue = createSaveQueue(async () => undefined);
    const first = deferred();
    const a1 = queue.enqueueFileWork("note:a", async () => {
      log.push("a1 start");
      await first.promise;
    });
    const a2 = queue.enqueueFileWork("note:a", async () => void log.push("a2"));
    const b1 = queue.enqueueFileWork("note:b", async () => void log.push("b1"));
    await flush();
    expect(log).toEqual(["a1 start", "b1"]);
    first.reject("disk gone");
    await expect(a1).rejects.toBe("disk gone");
    await a2;
    await b1;
    expect(log).toEqual(["a1 start", "b1", "a2"]);
    await expect(queue.settleFileWork("note:a")).resolves.toBeUndefined();
  });

  it("raises the last failure of a key when settling it", async () => {
    const queue = createSaveQueue(async () => Promise.reject("Failed to commit note file"));
    const save = queue.saveNoteQueued("note:a", "/r/a.md", "x");
    await expect(queue.settleFileWork("note:a")).rejects.toBe("Failed to commit note file");
    await expect(save).rejects.toBe("Failed to commit note file");
    await expect(queue.settleFileWork("note:a")).rejects.toBe("Failed to commit note file");
    await queue.saveNoteQueued("note:a", "/r/a.md", "x").catch(() => undefined);
    const ok = createSaveQueue(async () => undefined);
    await ok.saveNoteQueued("note:a", "/r/a.md", "x");
    await expect(ok.settleFileWork("note:a")).resolves.toBeUndefined();
  });

  it("writes saves queued behind a running one once, with the newest text, and only then answers them", async () => {
    const written: string[] = [];
    const gate = deferred();
    const queue = createSaveQueue(async (path, content) => {
      written.push(`${path} ${content}`);
      if (content === "1") await gate.promise;
    });
    const answered: string[] = [];
    const save = (path: string, content: string) =>
      queue.saveNoteQueued("note:a", path, content).then(() => void answered.push(content));
    const running = save("/r/a.md", "1");
    const waiting = [save("/r/a.md", "2"), save("/r/b.md", "3")];
    // Work of another kind queued behind a waiting save keeps its place: the saves after it wait for it.
    const moved = queue.enqueueFileWork("note:a", async () => void written.push("move"));
    const after = [save("/r/b.md", "4"), save("/r/b.md", "5")];
    await flush();
    expect(written).toEqual(["/r/a.md 1"]);
    expect(answered).toEqual([]);
    gate.resolve();
    await Promise.all([running, ...waiting, moved, ...after]);
    expect(written).toEqual(["/r/a.md 1", "/r/b.md 3", "move", "/r/b.md 5"]);
    expect(answered).toEqual(["1", "2", "3", "4", "5"]);
    await expect(queue.settleFileWork("note:a")).resolves.toBeUndefined();
  });

  it("fails every save a failed write stood for, and writes a save queued after it anew", async () => {
    const written: string[] = [];
    const gate = deferred();
    const queue = createSaveQueue(async (_path, content) => {
      written.push(content);
      if (content === "1") await gate.promise;
      if (content === "3") throw new Error("disk full");
    });
    const first = queue.saveNoteQueued("note:a", "/r/a.md", "1");
    const waiting = [queue.saveNoteQueued("note:a", "/r/a.md", "2"), queue.saveNoteQueued("note:a", "/r/a.md", "3")];
    gate.resolve();
    await first;
    for (const save of waiting) await expect(save).rejects.toThrow("disk full");
    await queue.saveNoteQueued("note:a", "/r/a.md", "4");
    expect(written).toEqual(["1", "3", "4"]);
  });

  // Saves queued before the move, the move, saves queued after; where each save went.
  it.each([
    [
      "a folder move",
      ["/r/Work/2025-01-01/a.md"],
      (queue: SaveQueue) => queue.recordFolderMove("/r/work", "/r/Jobs"),
      ["/r/Work/2025-01-01/b.md", "/r/Workshop/c.md"],
      ["/r/Jobs/2025-01-01/a.md", "/r/Work/2025-01-01/b.md", "/r/Workshop/c.md"],
    ],
    [
      "a note's file renamed",
      ["/r/Work/2025-01-01/Alpha.md", "/r/Work/2025-01-01/alpha.md.md"],
      (queue: SaveQueue) => queue.recordFileMove("/r/Work/2025-01-01/alpha.md", "/r/Work/2025-01-01/alpha renamed.md"),
      ["/r/Work/2025-01-01/alpha.md"],
      ["/r/Work/2025-01-01/alpha renamed.md", "/r/Work/2025-01-01/alpha.md", "/r/Work/2025-01-01/alpha.md.md"],
    ],
  ] as [string, string[], (queue: SaveQueue) => void, string[], string[]][])(
    "rewrites the path of a save queued before %s, no other path and not one queued after",
    async (_name, before, move, after, expected) => {
      const saved: string[] = [];
      const queue = createSaveQueue(async (path) => void saved.push(path));
      const gate = deferred();
      // Each held behind the gate under a key of its own (two saves of one key would be written once),
      // so that they run after the move.
      const saves = before.map((path, i) => {
        queue.enqueueFileWork(`note:before${i}`, () => gate.promise);
        return queue.saveNoteQueued(`note:before${i}`, path, "1");
      });
      move(queue);
      saves.push(...after.map((path, i) => queue.saveNoteQueued(`note:after${i}`, path, "2")));
      gate.resolve();
      await Promise.all(saves);
      expect(saved.sort()).toEqual(expected);
    },
  );

  it("holds new saves while a folder run holds the barrier, after the running ones settle", async () => {
    const log: string[] = [];
    const queue = createSaveQueue(async (path) => void log.push(`save ${path}`));
    const running = deferred();
    queue.enqueueFileWork("note:a", async () => {
      await running.promise;
      log.push("a done");
    });
    const inside = deferred();
    const held = queue.runWithSavesHeld(async () => {
      log.push("run start");
      await inside.promise;
      log.push("run end");
    });
    await flush();
    expect(log).toEqual([]);
    running.resolve();
    await flush();
    expect(log).toEqual(["a done", "run start"]);
    const save = queue.saveNoteQueued("note:b", "/b.md", "");
    await flush();
    expect(log).toEqual(["a done", "run start"]);
    inside.resolve();
    await held;
    await save;
    expect(log).toEqual(["a done", "run start", "run end", "save /b.md"]);
  });
});

describe("saving with retries", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    noticeStore.setState({ notices: [] });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function setup(saveNote: (path: string, content: string) => Promise<void>, maxNoteBytes?: number) {
    const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
    const note = { title: "Plan", content: "v1" };
    const saver = createNoteSaver({
      queue: createSaveQueue(saveNote),
      journal,
      noteInfo: () => note,
      notePath: async () => "/r/renamed.md",
      maxNoteBytes,
    });
    return { journal, note, saver };
  }

  it("never sends a note larger than the core keeps, says so at once and keeps its text", async () => {
    const sent: string[] = [];
    const { journal, saver } = setup(async (_path, content) => void sent.push(content), 8);
    // Counted as UTF-8: four two-byte letters fit, five do not.
    expect(await saver.saveNoteWithRetry("n1", "/r/plan.md", "\u00e9".repeat(4))).toBe("saved");
    expect(await saver.saveNoteWithRetry("n1", "/r/plan.md", "\u00e9".repeat(5))).toBe("failed");
    expect(await saver.saveNoteWithRetry("n2", "/r/other.md", "\u{1F600}\u{1F600}a")).toBe("failed");
    expect(sent).toEqual(["\u00e9".repeat(4)]);
    expect(currentNotices().map((n) => [n.title, n.params])).toEqual([
      ["noticeNoteTooLargeTitle", { title: "Plan" }],
      ["noticeNoteTooLargeTitle", { title: "Plan" }],
    ]);
    expect((await journal.readAll()).map((r) => [r.noteId, r.content])).toEqual([
      ["n1", "\u00e9".repeat(5)],
      ["n2", "\u{1F600}\u{1F600}a"],
    ]);
    // Made small enough again, it is saved and the notice goes.
    expect(await saver.saveNoteWithRetry("n1", "/r/plan.md", "short")).toBe("saved");
    expect(currentNotices().map((n) => n.title)).toEqual(["noticeNoteTooLargeTitle"]);
  });

  it("tries four times, 2, 5 and 15 s apart, then reports and keeps the journal record", async () => {
    const attempts: [number, string][] = [];
    const start = Date.now();
    const { journal, saver } = setup(async (path) => {
      attempts.push([Date.now() - start, path]);
      throw "Failed to write temporary note file: No space left on device (os error 28)";
    });
    const outcome = saver.saveNoteWithRetry("n1", "/r/plan.md", "v1");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await outcome).toBe("failed");
    expect(attempts).toEqual([
      [0, "/r/plan.md"],
      [2000, "/r/renamed.md"],
      [7000, "/r/renamed.md"],
      [22000, "/r/renamed.md"],
    ]);
    const notices = currentNotices();
    expect(notices.map((n) => n.title)).toEqual(["noticeSaveFailedTitle"]);
    // The notice shows the failure without the system's error number, which goes to the log.
    expect(notices[0].params).toEqual({
      title: "Plan",
      error: "Failed to write temporary note file: No space left on device",
    });
    expect((await journal.readAll()).map((r) => [r.noteId, r.content])).toEqual([["n1", "v1"]]);
  });

  it("takes its failure notice away once a later save of the note succeeds", async () => {
    let failing = true;
    const { saver } = setup(async () => {
      if (failing) throw "Failed to write temporary note file: Operation not permitted (os error 1)";
    });
    const first = saver.saveNoteWithRetry("n1", "/r/plan.md", "v1");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await first).toBe("failed");
    expect(currentNotices().map((n) => n.title)).toEqual(["noticeSaveFailedTitle"]);
    failing = false;
    expect(await saver.saveNoteWithRetry("n1", "/r/plan.md", "v1")).toBe("saved");
    expect(currentNotices()).toEqual([]);
  });

  it("drops a retry when the text changed meanwhile", async () => {
    let calls = 0;
    const { note, saver } = setup(async () => {
      calls++;
      throw "boom";
    });
    const outcome = saver.saveNoteWithRetry("n1", "/r/plan.md", "v1");
    await vi.advanceTimersByTimeAsync(0);
    note.content = "v2";
    await vi.advanceTimersByTimeAsync(2000);
    expect(await outcome).toBe("superseded");
    expect(calls).toBe(1);
  });

  // What a save does in turn (the journal's writes, the file's, the keys reported kept), and what
  // the journal holds after. A text of 13 characters or more goes to its file first.
  it.each([
    {
      what: "a short text: journal, then file",
      text: "<p>short</p>",
      writes: ["ok"],
      log: ["journal <p>short</p>", "kept 7", "file <p>short</p>", "kept 7", "clear"],
      left: [],
    },
    {
      what: "a long text: file only",
      text: "<p>long text</p>",
      writes: ["ok"],
      log: ["drawn", "file <p>long text</p>", "kept 7", "drop"],
      left: [],
    },
    {
      what: "a long text whose write fails: file, journal, file again",
      text: "<p>long text</p>",
      writes: ["fail", "ok"],
      log: [
        "drawn",
        "file <p>long text</p>",
        "journal <p>long text</p>",
        "kept 7",
        "file <p>long text</p>",
        "kept 7",
        "drop",
      ],
      left: [],
    },
    {
      what: "a long text whose writes all fail: kept in the journal",
      text: "<p>long text</p>",
      writes: ["fail", "fail", "fail", "fail"],
      log: [
        "drawn",
        "file <p>long text</p>",
        "journal <p>long text</p>",
        "kept 7",
        ...Array(3).fill("file <p>long text</p>"),
      ],
      left: ["<p>long text</p>"],
    },
    {
      what: "a long text with typing put back into it: journal first, with the typing's mark",
      text: "<p>long text</p>",
      putBack: true,
      writes: ["ok"],
      log: ["journal <p>long text</p>", "kept 7", "file <p>long text</p>", "kept 7", "clear"],
      left: [],
    },
    {
      what: "a long text after an earlier text's record: the record goes",
      text: "<p>long text</p>",
      recorded: "<p>older</p>",
      writes: ["ok"],
      log: ["drawn", "file <p>long text</p>", "kept 7", "drop"],
      left: [],
    },
  ])("$what", async ({ text, putBack, recorded, writes, log, left }) => {
    const events: string[] = [];
    const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
    if (recorded) await journal.record("n1", recorded);
    if (putBack) journal.takeWithRecord("n1", text, ["t1"]);
    const saver = createNoteSaver({
      queue: createSaveQueue(async (_path, content) => {
        events.push(`file ${content}`);
        if (writes[events.filter((e) => e.startsWith("file")).length - 1] !== "ok") throw "disk failing";
      }),
      journal: {
        ...journal,
        record: (noteId, content) => (events.push(`journal ${content}`), journal.record(noteId, content)),
        clear: (noteId, content) => (events.push("clear"), journal.clear(noteId, content)),
        drop: (noteId) => (events.push("drop"), journal.drop(noteId)),
      },
      noteInfo: () => ({ title: "Plan", content: text }),
      notePath: async () => "/r/plan.md",
      keysKept: async (_noteId, through) => void events.push(`kept ${through}`),
      afterPaint: async () => void events.push("drawn"),
      fileFirstChars: 13,
    });
    const outcome = saver.saveNoteWithRetry("n1", "/r/plan.md", text, undefined, 7);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await outcome).toBe(writes.at(-1) === "ok" ? "saved" : "failed");
    expect(events).toEqual(log);
    expect((await journal.readAll()).map((r) => r.content)).toEqual(left);
    expect((await journal.readTaken()).map((t) => t.id)).toEqual(putBack ? ["t1"] : []);
  });

  it("leaves a newer text's record when a long text's write fails", async () => {
    const journal = createNoteJournal(memoryDatabase(DATABASES.noteJournal));
    const note = { title: "Plan", content: "<p>long text</p>" };
    const writing = deferred();
    const saver = createNoteSaver({
      queue: createSaveQueue(async () => {
        await writing.promise;
        throw "disk failing";
      }),
      journal,
      noteInfo: () => note,
      notePath: async () => "/r/plan.md",
      fileFirstChars: 13,
    });
    const long = saver.saveNoteWithRetry("n1", "/r/plan.md", note.content);
    // Typed on meanwhile: the shorter text goes to the journal, and its write waits behind the first.
    note.content = "<p>short</p>";
    const short = saver.saveNoteWithRetry("n1", "/r/plan.md", note.content);
    await vi.advanceTimersByTimeAsync(0);
    writing.resolve();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await long).toBe("superseded");
    expect(await short).toBe("failed");
    expect((await journal.readAll()).map((r) => r.content)).toEqual(["<p>short</p>"]);
  });

  it("clears the journal on success and warns about a save slower than 20 s", async () => {
    const slow = deferred();
    const { journal, saver } = setup(() => slow.promise);
    let saved = false;
    const outcome = saver.saveNoteWithRetry("n1", "/r/plan.md", "v1", () => (saved = true));
    await vi.advanceTimersByTimeAsync(19_999);
    expect(currentNotices()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(currentNotices().map((n) => [n.title, n.params])).toEqual([["noticeSlowSaveTitle", { title: "Plan" }]]);
    slow.resolve();
    expect(await outcome).toBe("saved");
    expect(saved).toBe(true);
    expect(await journal.readAll()).toEqual([]);
  });
});
