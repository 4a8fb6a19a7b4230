// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { DATABASES, memoryDatabase } from "../store/indexedDb";
import { createContinueWork } from "../store/continueWork";
import type { EditorCaret } from "../blockeditor/types";
import { readNoteHtml } from "../blockeditor/reader";
import { storedNoteLines } from "../blockeditor/storedNotes";
import { clearContinueWork } from "./continueWork";
import { testLibrary } from "../../test/testLibrary";
import {
  LONGEST_AUTO_BASELINE_CHARS,
  WORK_WRITE_DELAY_MS,
  flushWork,
  lastPlace,
  quoteAround,
  setUserBaseline,
  wireWorkTracking,
  type WorkLocation,
} from "./workTracking";
import type { Snapshot } from "./workSnapshot";

const TEXT =
  '<p data-pemro-block-id="1">alpha</p><p data-pemro-block-id="2">beta gamma</p>' +
  '<div data-pemro-video-provider="youtube" data-pemro-video-id="v" data-pemro-block-id="6"></div>' +
  '<p data-pemro-block-id="3">three</p><p data-pemro-block-id="4">four</p><p data-pemro-block-id="5">five</p>';

// An editor holding TEXT, its caret at `at`.
function fakeEditor() {
  const editor = { at: { blockId: 1, offset: 0 } as EditorCaret | null };
  const lines = storedNoteLines(TEXT);
  return {
    editor,
    tracked: {
      caret: () => editor.at,
      lineOf: (id: number) => (lines.ok ? (lines.lines.find((l) => l.id === id)?.line ?? null) : null),
      drawnBlock: (id: number) => readNoteHtml(TEXT).find((r) => r.id === id) ?? null,
    },
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("the quote around a place", () => {
  it.each([
    ["short text", 3, "short text"],
    [`${"word ".repeat(30)}end`, 150, `${"word ".repeat(16)}end`],
    ["  spaced \n\t out  ", 4, "spaced out"],
  ])("quotes %j at %i", (text, offset, quote) => expect(quoteAround(text, offset)).toBe(quote));

  it("cuts both ends back to whole words within 80 characters a side", () => {
    const text = `${"abcdefghij ".repeat(20)}`;
    const quote = quoteAround(text, 110);
    expect(quote.length).toBeLessThanOrEqual(160);
    expect(quote.split(" ").every((w) => w === "abcdefghij")).toBe(true);
  });
});

describe("tracking where the user left off", () => {
  it("keeps the note as it was at its first edit of the run as the auto baseline, once", async () => {
    vi.useFakeTimers();
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    const { tracked } = fakeEditor();
    const work = wireWorkTracking("n", tracked, db);
    work.edited(TEXT, "Title");
    work.edited(TEXT.replace("alpha", "alpha!"), "Title");
    await vi.advanceTimersByTimeAsync(WORK_WRITE_DELAY_MS);
    const baseline = await db.loadBaseline("n");
    expect(baseline?.kind).toBe("auto");
    expect((baseline?.source as Snapshot).blocks[0].text).toBe("alpha");
    // A note that has a baseline keeps it.
    await db.saveBaseline({ noteId: "m", kind: "user", setAt: 1 });
    const next = wireWorkTracking("m", tracked, db);
    next.edited(TEXT, "Other");
    await vi.advanceTimersByTimeAsync(WORK_WRITE_DELAY_MS);
    expect((await db.loadBaseline("m"))?.kind).toBe("user");
    work.dispose();
    next.dispose();
  });

  it("keeps no automatic baseline of a note too long to store without holding the page", async () => {
    vi.useFakeTimers();
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    const { tracked } = fakeEditor();
    const long = `<p>${"x".repeat(LONGEST_AUTO_BASELINE_CHARS)}</p>`;
    const work = wireWorkTracking("n", tracked, db);
    work.edited(long, "Title");
    await vi.advanceTimersByTimeAsync(WORK_WRITE_DELAY_MS);
    expect(await db.loadBaseline("n")).toBeUndefined();
    // Its places are kept as any note's.
    expect(await db.loadLocation("n")).toMatchObject({ blockId: 1 });
    work.dispose();
  });

  it("writes the place with its line and keeps earlier places of other blocks, newest first, four at most", async () => {
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    const { editor, tracked } = fakeEditor();
    let clock = 100;
    const work = wireWorkTracking("n", tracked, db, () => clock++);
    for (const [blockId, offset] of [
      [1, 2],
      [2, 4],
      [2, 7],
      [3, 0],
      [4, 1],
      [5, 2],
      [1, 0],
    ]) {
      editor.at = { blockId, offset };
      work.edited(TEXT, "T");
      await flushWork(db);
    }
    const place = (await db.loadLocation("n")) as WorkLocation;
    expect(place).toMatchObject({ blockId: 1, line: 1, offset: 0, quote: "alpha", table: false });
    expect(place.recent.map((p) => [p.blockId, p.line])).toEqual([
      [5, 5],
      [4, 4],
      [3, 3],
      [2, 2],
    ]);
    work.dispose();
  });

  it("merges the stored place of an earlier run into the first place of this one", async () => {
    const memory = memoryDatabase(DATABASES.continueWork);
    const first = createContinueWork(memory);
    const { editor, tracked } = fakeEditor();
    editor.at = { blockId: 2, offset: 5 };
    const before = wireWorkTracking("n", tracked, first);
    before.edited(TEXT, "T");
    before.dispose();
    await flushWork(first);
    // A new run: nothing in memory yet.
    const second = createContinueWork(memory);
    editor.at = { blockId: 3, offset: 1 };
    const work = wireWorkTracking("n", tracked, second);
    work.edited(TEXT, "T");
    await flushWork(second);
    const place = (await lastPlace("n", second)) as WorkLocation;
    expect(place).toMatchObject({ blockId: 3, line: 3, quote: "three" });
    expect(place.recent.map((p) => p.blockId)).toEqual([2]);
    work.dispose();
  });

  it("forgets the places it knows when the stores are cleared", async () => {
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    const { editor, tracked } = fakeEditor();
    const work = wireWorkTracking("n", tracked, db);
    work.edited(TEXT, "T");
    await flushWork(db);
    expect(await clearContinueWork(testLibrary().ctx, db)).toBe(true);
    expect(await lastPlace("n", db)).toBeNull();
    editor.at = { blockId: 2, offset: 0 };
    work.edited(TEXT, "T");
    await flushWork(db);
    expect(((await lastPlace("n", db)) as WorkLocation).recent).toEqual([]);
    work.dispose();
  });
});

describe("the user's own baseline", () => {
  it("replaces the automatic one with the note as it stands", async () => {
    vi.useFakeTimers();
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    const { tracked } = fakeEditor();
    const work = wireWorkTracking("n", tracked, db);
    work.edited(TEXT, "T");
    await vi.advanceTimersByTimeAsync(WORK_WRITE_DELAY_MS);
    expect((await db.loadBaseline("n"))?.kind).toBe("auto");
    expect(await setUserBaseline("n", "Now", TEXT.replace("alpha", "omega"), db, () => 77)).toBe(true);
    const baseline = await db.loadBaseline("n");
    expect(baseline).toMatchObject({ kind: "user", setAt: 77 });
    expect((baseline?.source as Snapshot).blocks[0].text).toBe("omega");
    work.dispose();
  });
});
