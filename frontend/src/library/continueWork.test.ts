import { describe, expect, it, vi } from "vitest";
import { DATABASES, memoryDatabase } from "../store/indexedDb";
import { createContinueWork } from "../store/continueWork";
import { clearContinueWork } from "./continueWork";
import { testLibrary } from "../../test/testLibrary";

const prepare = (lib: ReturnType<typeof testLibrary>) => {
  const s = lib.store.getState();
  s.update({ continueWork: { ...s.continueWork, dailyPrepared: { runId: "cw-1", noteId: "n", accountKey: "a" } } });
};

describe("clearing where the user left off", () => {
  it("empties all three stores and forgets the prepared daily recap", async () => {
    const lib = testLibrary();
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    await db.saveBaseline({ noteId: "n", kind: "auto", setAt: 1 });
    await db.saveLocation({ noteId: "n", line: 3 });
    await db.commit({ runId: "cw-1", noteId: "n", createdAt: 1 });
    prepare(lib);
    expect(await clearContinueWork(lib.ctx, db)).toBe(true);
    expect([await db.loadBaseline("n"), await db.loadLocation("n"), await db.allSessions()]).toEqual([
      undefined,
      undefined,
      [],
    ]);
    expect(lib.store.getState().continueWork.dailyPrepared).toBeNull();
  });

  it("keeps the prepared recap when the stores could not be cleared", async () => {
    const lib = testLibrary();
    const db = {
      ...createContinueWork(memoryDatabase(DATABASES.continueWork)),
      clear: () => Promise.reject(new Error("blocked")),
    };
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    prepare(lib);
    expect(await clearContinueWork(lib.ctx, db)).toBe(false);
    expect(lib.store.getState().continueWork.dailyPrepared).not.toBeNull();
    error.mockRestore();
  });
});
