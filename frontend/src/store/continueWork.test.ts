import { describe, expect, it } from "vitest";
import { createContinueWork } from "./continueWork";
import { DATABASES, memoryDatabase } from "./indexedDb";

describe("continue-work database", () => {
  it("keeps the ten newest recap sessions of a note", async () => {
    const db = createContinueWork(memoryDatabase(DATABASES.continueWork));
    await db.commit({ runId: "other", noteId: "n2", createdAt: 0 });
    for (let i = 1; i <= 11; i++)
      await db.commit({ runId: `cw-${i}`, noteId: "n1", createdAt: i }, { noteId: "n1", kind: "recap", setAt: i });
    const kept = (await db.sessionsOf("n1")).map((s) => s.runId).sort();
    expect(kept).toHaveLength(10);
    expect(kept).not.toContain("cw-1");
    expect((await db.loadBaseline("n1"))?.setAt).toBe(11);
    expect(await db.sessionsOf("n2")).toHaveLength(1);
  });
});
