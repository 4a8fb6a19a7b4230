import { describe, expect, it } from "vitest";
import { createContinueWork, type ContinueWorkDb } from "../../../store/continueWork";
import { DATABASES, memoryDatabase } from "../../../store/indexedDb";
import type { Snapshot } from "../../../library/workSnapshot";
import { translate } from "../../../strings";
import { changedLines, effectiveBaseline, recapBaselineFor, type RecapBaseline, type RecapSession } from "./recapRules";
import { commitRecap, noteBaseline, openRecap, unsavedRecap } from "./recapSessions";

type Line = [id: number | undefined, text: string];

function snap(capturedAt: number, lines: Line[] = [[1, "one"]]): Snapshot {
  return {
    noteId: "n1",
    title: "plan",
    capturedAt,
    hash: `h${capturedAt}`,
    blocks: lines.map(([id, text], i) => ({
      line: i + 1,
      kind: "paragraph",
      indent: 0,
      text,
      style: "",
      task: false,
      done: false,
      heading: 0,
      table: false,
      section: "",
      ...(id !== undefined ? { id } : {}),
    })),
  };
}

function session(runId: string, over: Partial<RecapSession> = {}): RecapSession {
  return {
    runId,
    noteId: "n1",
    noteTitle: "plan",
    kind: "note",
    createdAt: 10,
    sourceHash: "h10",
    source: snap(10),
    evidence: [],
    coverage: { complete: true, lines: 1, shown: 1 },
    answer: "You added a line.",
    unsavedIncluded: false,
    openedAt: 11,
    accountKey: "local",
    ...over,
  };
}

const baseline = (kind: RecapBaseline["kind"], capturedAt: number, runId?: string): RecapBaseline => ({
  noteId: "n1",
  source: snap(capturedAt),
  kind,
  setAt: capturedAt,
  ...(runId ? { runId } : {}),
});

const memoryDb = () => createContinueWork(memoryDatabase(DATABASES.continueWork));

describe("a finished recap becomes the starting point", () => {
  it.each([
    ["an opened, complete recap that says something", {}, null, true],
    ["a recap never opened", { openedAt: undefined }, null, false],
    [
      "a recap that covers only part of the changes",
      { coverage: { complete: false, lines: 200, shown: 120 } },
      null,
      false,
    ],
    ["a blank answer", { answer: "  " }, null, false],
    ["the empty chat's English text", { answer: translate("en", "aiEmptyChat") }, null, false],
    ["the empty chat's Arabic text", { answer: translate("ar", "aiEmptyChat") }, null, false],
    ["a starting point captured before the recap's source", {}, baseline("user", 9), true],
    ["a starting point captured with the recap's source", {}, baseline("auto", 10), true],
    ["a starting point newer than the recap's source", {}, baseline("user", 12), false],
  ])("%s", (_name, over, existing, kept) => {
    const result = recapBaselineFor(session("cw-a", over), existing, 50);
    expect(result !== null).toBe(kept);
    if (result) expect(result).toMatchObject({ kind: "recap", runId: "cw-a", setAt: 50, source: { capturedAt: 10 } });
  });
});

describe("a silent recap's starting point gives way", () => {
  const silent = session("cw-silent", { answer: "", createdAt: 20, source: snap(20) });
  it.each([
    ["a user baseline stays", baseline("user", 20), [silent], "user", undefined, false],
    [
      "a recap baseline of a recap that said something stays",
      baseline("recap", 20, "cw-x"),
      [session("cw-x", { source: snap(20) })],
      "recap",
      "cw-x",
      false,
    ],
    [
      "a recap baseline whose session was pruned stays",
      baseline("recap", 20, "cw-gone"),
      [],
      "recap",
      "cw-gone",
      false,
    ],
    [
      "the newest usable older session takes over",
      baseline("recap", 20, "cw-silent"),
      [
        silent,
        session("cw-old", { createdAt: 5, source: snap(5) }),
        session("cw-mid", { createdAt: 8, source: snap(8) }),
      ],
      "recap",
      "cw-mid",
      true,
    ],
    [
      "unopened, partial, silent and newer sessions are passed over",
      baseline("recap", 20, "cw-silent"),
      [
        silent,
        session("cw-ok", { createdAt: 1, source: snap(1) }),
        session("cw-unopened", { createdAt: 9, source: snap(9), openedAt: undefined }),
        session("cw-partial", { createdAt: 9, source: snap(9), coverage: { complete: false, lines: 1, shown: 0 } }),
        session("cw-empty", { createdAt: 9, source: snap(9), answer: translate("ar", "aiEmptyChat") }),
        session("cw-newer", { createdAt: 30, source: snap(25) }),
      ],
      "recap",
      "cw-ok",
      true,
    ],
    [
      "without a usable session the note has none",
      baseline("recap", 20, "cw-silent"),
      [silent, session("cw-newer", { source: snap(25) })],
      null,
      undefined,
      true,
    ],
  ])("%s", (_name, stored, sessions, kind, runId, changed) => {
    const result = effectiveBaseline(stored, sessions as RecapSession[]);
    expect(result.changed).toBe(changed);
    expect(result.baseline?.kind ?? null).toBe(kind);
    expect(result.baseline?.runId).toBe(runId);
  });

  it("is replaced in the database too", async () => {
    const db = memoryDb();
    await db.commit(session("cw-old", { createdAt: 5, source: snap(5) }));
    await db.commit(silent, baseline("recap", 20, "cw-silent"));
    expect((await noteBaseline("n1", db))?.runId).toBe("cw-old");
    expect(((await db.loadBaseline("n1")) as RecapBaseline).source.capturedAt).toBe(5);
    await db.commit(session("cw-old", { createdAt: 5, source: snap(5), answer: "" }));
    expect(await noteBaseline("n1", db)).toBeNull();
    expect(await db.loadBaseline("n1")).toBeUndefined();
  });
});

describe("recap sessions", () => {
  it("keep the ten newest of a note, the newest opened one as the starting point", async () => {
    const db = memoryDb();
    for (let i = 1; i <= 11; i++)
      expect(await commitRecap(session(`cw-${i}`, { createdAt: i, source: snap(i) }), db, () => 100 + i)).toBe(true);
    const kept = (await db.sessionsOf("n1")).map((s) => s.runId);
    expect(kept).toHaveLength(10);
    expect(kept).not.toContain("cw-1");
    expect(await noteBaseline("n1", db)).toMatchObject({ kind: "recap", runId: "cw-11", setAt: 111 });
  });

  it("record their first opening once, and an opened recap then becomes the starting point", async () => {
    const db = memoryDb();
    await commitRecap(session("cw-daily", { openedAt: undefined }), db);
    expect(await db.loadBaseline("n1")).toBeUndefined();
    expect((await openRecap("cw-daily", db, () => 40))?.openedAt).toBe(40);
    expect((await openRecap("cw-daily", db, () => 90))?.openedAt).toBe(40);
    expect(((await db.loadSession("cw-daily")) as RecapSession).openedAt).toBe(40);
    expect(await noteBaseline("n1", db)).toMatchObject({ kind: "recap", runId: "cw-daily" });
  });

  it("are kept in memory when the commit fails, and can be committed again", async () => {
    const real = memoryDb();
    let failing = true;
    const db: ContinueWorkDb = {
      ...real,
      commit: (...args) => (failing ? Promise.reject(new Error("disk full")) : real.commit(...args)),
    };
    expect(await commitRecap(session("cw-f"), db)).toBe(false);
    expect(unsavedRecap("cw-f")?.answer).toBe("You added a line.");
    expect((await openRecap("cw-f", db))?.runId).toBe("cw-f");
    failing = false;
    expect(await commitRecap(unsavedRecap("cw-f")!, db)).toBe(true);
    expect(unsavedRecap("cw-f")).toBeNull();
    expect(((await real.loadSession("cw-f")) as RecapSession).runId).toBe("cw-f");
  });
});

describe("the lines a recap is made from", () => {
  it.each([
    [
      "without a starting point, every non-empty line",
      null,
      [
        [1, "a"],
        [2, ""],
        [3, "b"],
      ],
      [
        ["kept", 1, "a"],
        ["kept", 3, "b"],
      ],
    ],
    [
      "nothing changed",
      [
        [1, "a"],
        [2, "b"],
      ],
      [
        [1, "a"],
        [2, "b"],
      ],
      [],
    ],
    [
      "a line changed and one added",
      [
        [1, "a"],
        [2, "b"],
      ],
      [
        [1, "a!"],
        [2, "b"],
        [3, "c"],
      ],
      [
        ["changed", 1, "a!"],
        ["added", 3, "c"],
      ],
    ],
    [
      "a line removed",
      [
        [1, "a"],
        [2, "b"],
      ],
      [[2, "b"]],
      [["removed", 1, "a"]],
    ],
    [
      "lines without ids match by text",
      [
        [undefined, "a"],
        [undefined, "b"],
      ],
      [
        [undefined, "b"],
        [undefined, "c"],
      ],
      [
        ["added", 2, "c"],
        ["removed", 1, "a"],
      ],
    ],
  ])("%s", (_name, before, after, expected) => {
    const result = changedLines(before ? snap(1, before as Line[]) : null, snap(2, after as Line[]));
    expect(result.evidence.map((e) => [e.change, e.line, e.text])).toEqual(expected);
    expect(result.complete).toBe(true);
  });

  it("keep the first lines of a long change and say it is partial", () => {
    const after = Array.from({ length: 5 }, (_, i): Line => [i + 1, `line ${i}`]);
    const result = changedLines(snap(1, []), snap(2, after), 3);
    expect(result).toMatchObject({ complete: false, total: 5 });
    expect(result.evidence.map((e) => e.line)).toEqual([1, 2, 3]);
    expect(result.evidence[0].before).toBeUndefined();
    expect(changedLines(snap(1, [[1, "x"]]), snap(2, [[1, "y"]])).evidence[0].before).toBe("x");
  });
});
