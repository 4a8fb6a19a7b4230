// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { readFileSync } from "node:fs";
import { noticeStore } from "../host/notices";
import { startDataLayer } from "./startup";
import { testLibrary } from "../../test/testLibrary";

const golden = (name: string) => readFileSync(`${__dirname}/fixtures/${name}`, "utf8");

beforeEach(() => {
  noticeStore.setState({ notices: [] });
  vi.resetModules();
});

describe("data layer start-up", () => {
  it("rebuilds from library.json and settings.json after lost storage, then reads the notes", async () => {
    const lib = testLibrary();
    lib.host.answerNext("read_library_index", () => golden("library.golden.json"));
    lib.host.answerNext("read_settings_file", () => golden("settings.golden.json"));
    lib.host.write("Work/Projects/2026-01-31/Plan.md", "<p>plan</p>");
    const { startDataLayer: start } = await import("./startup");
    await start(lib.ctx, lib.load);
    const s = lib.store.getState();
    expect(lib.host.calls.map((c) => c.command).slice(0, 3)).toEqual([
      "read_library_index",
      "read_settings_file",
      "read_notes_relative",
    ]);
    expect([s.notebooks[0].name, s.theme, s.noteContentsHydrated]).toEqual(["Work", "light", true]);
    expect(s.notebooks[0].folders[0].notes[0].content).toBe("<p>plan</p>");
  });

  // [library.json, settings.json, the files named in the notices]: only a file that no longer
  // parses is called damaged; one absent, or sound but of another version, is not.
  it.each([
    ["cut short", '{"theme":"dark"', ["library.json", "settings.json"]],
    [null, "\u0000\u0000", ["settings.json"]],
    ['{"format":"pemro-library","version":99,"notebooks":[]}', null, []],
  ] as const)("a damaged file is named in a notice after lost storage (%s, %s)", async (library, settings, named) => {
    const lib = testLibrary();
    lib.host.write("Inbox/Garden/2026-01-31/Seeds.md", "<p>seeds</p>");
    const { restoreFirstStart } = await import("./startup");
    // The module the fresh start-up module raises its notices in.
    const { noticeStore: raised } = await import("../host/notices");
    await restoreFirstStart(lib.ctx, lib.load, {
      library: Promise.resolve(library),
      settings: Promise.resolve(settings),
    });
    const notices = raised.getState().notices;
    expect(notices.filter((n) => n.title === "noticeFileDamagedTitle").map((n) => n.params?.file)).toEqual(named);
  });

  // [library.json, note files]: with a library.json that cannot be read and notes in the folder,
  // the library is made from the files, with the notebook colours the damage spared (a section's
  // colour is never taken for its notebook's) and no sample notebook beside them.
  const cut =
    '{"format":"pemro-library","version":1,"notebooks":[{"id":"a","name":"Work","color":"#112233","sections":' +
    '[{"id":"s","name":"Garden","notes":[],"color":"#ff0000"}]},{"id":"b","name":"home","color":"#A07CC5","crea';
  it.each([
    [
      "cut short",
      cut,
      ["Work/Projects/2026-01-31/Plan.md", "Home/Garden/2026-01-31/Seeds.md"],
      [
        ["Home", "#a07cc5"],
        ["Work", "#112233"],
      ],
    ],
    [
      "bytes lost between",
      cut.replace('"sections":', "\u0000\u0000"),
      ["Garden/S/2026-01-31/A.md"],
      [["Garden", undefined]],
    ],
    ["missing", null, ["Work/Projects/2026-01-31/Plan.md"], [["Work", undefined]]],
    ["missing, no notes", null, [], [["Getting Started", undefined]]],
    ["cut short, no notes", cut, [], [["Getting Started", undefined]]],
  ] as const)("a library.json %s is rebuilt from the note files", async (_label, library, files, notebooks) => {
    const lib = testLibrary();
    for (const file of files) lib.host.write(file, "<p>x</p>");
    const { restoreFirstStart, startDataLayer: start } = await import("./startup");
    await restoreFirstStart(lib.ctx, lib.load, { library: Promise.resolve(library), settings: Promise.resolve(null) });
    await start(lib.ctx, lib.load);
    const s = lib.store.getState();
    expect(s.notebooks.map((nb) => [nb.name, nb.color])).toEqual(notebooks);
    expect(s.activeNotebookId).toBe(s.notebooks[0].id);
  });

  it("restores once before the first draw from the files read ahead; the start-up keeps what changed since", async () => {
    const lib = testLibrary();
    lib.host.write("Work/Projects/2026-01-31/Plan.md", "<p>plan</p>");
    const { restoreFirstStart, startDataLayer: start } = await import("./startup");
    const files = {
      library: Promise.resolve(golden("library.golden.json")),
      settings: Promise.resolve(golden("settings.golden.json")),
    };
    await restoreFirstStart(lib.ctx, lib.load, files);
    expect([lib.store.getState().notebooks[0].name, lib.store.getState().theme]).toEqual(["Work", "light"]);
    lib.store.getState().update({ theme: "dark" });
    await start(lib.ctx, lib.load);
    const s = lib.store.getState();
    expect(lib.host.calls.map((c) => c.command)).not.toContain("read_library_index");
    expect(lib.host.calls.map((c) => c.command)).not.toContain("read_settings_file");
    expect([s.notebooks[0].name, s.theme, s.noteContentsHydrated]).toEqual(["Work", "dark", true]);
    expect(s.notebooks[0].folders[0].notes[0].content).toBe("<p>plan</p>");
  });

  // How long the first draw waits for the shown notes' texts: [case, what the start sets, when
  // (ms, -1: before the wait), when the wait ends]. An unrelated change comes at 20 ms.
  it.each([
    ["already read", { shownNotesRead: true }, -1, 0],
    ["read later", { shownNotesRead: true }, 40, 40],
    ["the start reads no text", { noteContentsHydrated: true }, 40, 40],
    ["never read", {}, -1, 100],
  ] as const)("the first draw waits for the shown notes' texts: %s", async (_, change, at, endsAt) => {
    vi.useFakeTimers();
    try {
      const lib = testLibrary();
      const { shownNotesReady } = await import("./startup");
      if (at < 0) lib.store.getState().update(change);
      const start = Date.now();
      let endedAt: number | null = null;
      const waiting = shownNotesReady(100, lib.ctx).then(() => (endedAt = Date.now() - start));
      await vi.advanceTimersByTimeAsync(20);
      lib.store.getState().update({ theme: "dark" });
      await vi.advanceTimersByTimeAsync(20);
      if (at > 0) lib.store.getState().update(change);
      await vi.advanceTimersByTimeAsync(100);
      await waiting;
      expect(endedAt).toBe(endsAt);
    } finally {
      vi.useRealTimers();
    }
  });

  it("reads no file when the stored entry could not be loaded", async () => {
    const lib = testLibrary();
    await startDataLayer(lib.ctx, { hadEntry: true, failed: true, storageHadEntries: true });
    expect(lib.store.getState().noteContentsHydrated).toBe(true);
    expect(lib.host.calls).toEqual([]);
  });
});
