import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backUpNotesToday, startDailyBackups } from "./dailyBackup";
import { putOneSection, testLibrary, testNote } from "../../test/testLibrary";

const T = Date.UTC(2025, 2, 2, 9);

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  lib = testLibrary();
  putOneSection(lib, "W", "S", [testNote("a", "A", T), testNote("b", "B", T)], T);
});
afterEach(() => vi.useRealTimers());

describe("daily backups", () => {
  it("shares a pending backup between requests", async () => {
    lib.host.write("W/S/2025-03-02/A.md", "a");
    const [first, second] = await Promise.all([backUpNotesToday(lib.ctx), backUpNotesToday(lib.ctx)]);
    expect(second).toBe(first);
    expect(lib.host.callsOf("backup_notes_now")).toHaveLength(1);
  });

  it("runs 20 s after the note texts are loaded, then every 3 hours", async () => {
    vi.useFakeTimers();
    lib.host.write("W/S/2025-03-02/A.md", "a");
    const stop = startDailyBackups(lib.ctx);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(lib.host.callsOf("backup_notes_now")).toHaveLength(0);
    lib.store.getState().update({ noteContentsHydrated: true });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(lib.host.callsOf("backup_notes_now")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(10_800_000);
    expect(lib.host.callsOf("backup_notes_now")).toHaveLength(2);
    stop();
  });
});
