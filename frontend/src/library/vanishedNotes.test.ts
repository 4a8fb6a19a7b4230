import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import { putOneSection, settle, testLibrary, testNote } from "./testLibrary";
import { FOLDER_CHECK_MS, startVanishWatch, writeBackVanishedNotes } from "./vanishedNotes";

const T = Date.UTC(2025, 2, 2, 9);
const DAY = "W/S/2025-03-02";

let lib: ReturnType<typeof testLibrary>;
beforeEach(() => {
  noticeStore.setState({ notices: [] });
  lib = testLibrary();
  const notes = ["A", "B", "C"].map((t) => ({ ...testNote(t.toLowerCase(), t, T), content: `<p>${t} text</p>` }));
  putOneSection(lib, "W", "S", notes, T);
  lib.store.getState().update({ noteContentsHydrated: true });
  for (const t of ["A", "B", "C"]) lib.host.write(`${DAY}/${t}.md`, `<p>${t} text</p>`);
});
afterEach(() => vi.useRealTimers());

const notices = () => currentNotices().map((n) => [n.title, n.params?.count]);

describe("notes whose files vanish while the app runs", () => {
  const cases: [string, () => void, boolean, string[]][] = [
    ["the whole notes folder", () => lib.host.files.clear(), false, ["A", "B", "C"]],
    [
      "one file, found by the check of every file",
      () => lib.host.files.delete(`/home/user/Documents/Tovrin/${DAY}/B.md`),
      true,
      ["B"],
    ],
    [
      "one file, left to the check of every file",
      () => lib.host.files.delete(`/home/user/Documents/Tovrin/${DAY}/B.md`),
      false,
      [],
    ],
  ];
  it.each(cases)("%s", async (_name, vanish, everyFile, back) => {
    vanish();
    const left = ["A", "B", "C"].filter((t) => lib.host.read(`${DAY}/${t}.md`) !== undefined);
    const saved = lib.host.callsOf("save_note").length;
    expect(await writeBackVanishedNotes(lib.ctx, everyFile)).toBe(back.length);
    await settle(lib.ctx);
    expect(["A", "B", "C"].filter((t) => lib.host.read(`${DAY}/${t}.md`) === `<p>${t} text</p>`)).toEqual(
      [...left, ...back].sort(),
    );
    expect(lib.host.callsOf("save_note").length - saved).toBe(back.length);
    expect(notices()).toEqual(back.length ? [["noticeNotesWrittenBackTitle", back.length]] : []);
  });

  it("leaves notes missing since start-up and archived notes alone", async () => {
    lib.store.getState().update({ missingNoteIds: ["a"] });
    lib.host.files.clear();
    expect(await writeBackVanishedNotes(lib.ctx)).toBe(2);
    await settle(lib.ctx);
    expect(lib.host.read(`${DAY}/A.md`)).toBeUndefined();
  });

  it("checks the folders on a timer and every file when the window is shown again", async () => {
    // Only the watch's own timer is faked; the saves settle on real timers.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let shown: () => void = () => undefined;
    const stop = startVanishWatch(lib.ctx, (listener) => {
      shown = listener;
      return () => (shown = () => undefined);
    });
    lib.host.files.delete(`/home/user/Documents/Tovrin/${DAY}/C.md`);
    await vi.advanceTimersByTimeAsync(FOLDER_CHECK_MS);
    expect(lib.host.read(`${DAY}/C.md`)).toBeUndefined();
    shown();
    await vi.waitFor(() => expect(lib.host.read(`${DAY}/C.md`)).toBeDefined());
    await settle(lib.ctx);
    expect(lib.host.read(`${DAY}/C.md`)).toBe("<p>C text</p>");
    lib.host.files.clear();
    await vi.advanceTimersByTimeAsync(FOLDER_CHECK_MS);
    await vi.waitFor(() => expect(lib.host.read(`${DAY}/A.md`)).toBe("<p>A text</p>"));
    await settle(lib.ctx);
    expect(notices()).toEqual([
      ["noticeNotesWrittenBackTitle", 1],
      ["noticeNotesWrittenBackTitle", 3],
    ]);
    stop();
  });
});
