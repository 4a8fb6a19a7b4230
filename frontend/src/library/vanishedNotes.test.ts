import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import { putOneSection, settle, testLibrary, testNote } from "../../test/testLibrary";
import { startLibraryIndex } from "./libraryIndex";
import { startSettingsFile } from "./settingsTransfer";
import { backUpNotesToday } from "./dailyBackup";
import { localDayKey } from "./dayKeys";
import { leaveUnread } from "./noteTexts";
import { mapNote } from "./tree";
import { importNotes } from "./operations";
import { translate, type Language } from "../strings";
import { alsoWriteBack, FOLDER_CHECK_MS, startVanishWatch, writeBackVanishedNotes } from "./vanishedNotes";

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

  // B's text was left in its file at start: it comes back only from a copy this run made, which
  // holds what its file held; an empty or older text is never written for it.
  it.each([
    ["a copy made in this run", () => backUpNotesToday(lib.ctx), "<p>B text</p>"],
    ["only a copy an earlier run made", () => lib.ctx.storage.backupNotesNow(localDayKey()), undefined],
    ["no copy", async () => undefined, undefined],
  ])("writes back a note whose text was never read from %s", async (_name, backup, restored) => {
    const s = lib.store.getState();
    s.update({ notebooks: mapNote(s.notebooks, "b", (n) => ({ ...n, content: "" })) });
    leaveUnread(lib.ctx, ["b"]);
    await backup();
    // An earlier run's copy could hold an older text.
    if (!restored) lib.host.write(`${DAY}/B.md`, "<p>B newer text</p>");
    lib.host.files.clear();
    expect(await writeBackVanishedNotes(lib.ctx)).toBe(restored ? 3 : 2);
    await settle(lib.ctx);
    expect(["A", "B", "C"].map((t) => lib.host.read(`${DAY}/${t}.md`))).toEqual([
      "<p>A text</p>",
      restored,
      "<p>C text</p>",
    ]);
    expect((lib.host.callsOf("save_note") as { path: string }[]).filter((c) => c.path.endsWith("/B.md"))).toEqual([]);
    expect(notices()).toEqual(
      restored
        ? [["noticeNotesWrittenBackTitle", 3]]
        : [
            ["noticeNotesNotBackTitle", 1],
            ["noticeNotesWrittenBackTitle", 2],
          ],
    );
    expect(lib.store.getState().missingNoteIds).toEqual(restored ? [] : ["b"]);
  });

  // Each note's words say where it came from; a single note reads as one in both languages.
  it.each([
    [
      "one note from the text the page holds",
      ["B"],
      [],
      "A note’s file vanished from your Tovrin folder while Tovrin was open. Tovrin wrote the note back from the text it holds.",
      "اختفى ملف ملاحظة من مجلد Tovrin أثناء عمل Tovrin. أعاد Tovrin كتابتها من النص الذي لديه.",
    ],
    [
      "one note from today’s copy",
      ["B"],
      ["b"],
      "A note’s file vanished from your Tovrin folder while Tovrin was open. Tovrin had not read it, and put it back from today’s backup.",
      "اختفى ملف ملاحظة من مجلد Tovrin أثناء عمل Tovrin. لم يكن Tovrin قد قرأها، فأعادها من نسخة اليوم الاحتياطية.",
    ],
    [
      "two notes from today’s copy",
      ["A", "B"],
      ["a", "b"],
      "The files of 2 notes vanished from your Tovrin folder while Tovrin was open. Tovrin had not read them, and put them back from today’s backup.",
      "اختفى ملفا ملاحظتين من مجلد Tovrin أثناء عمل Tovrin. لم يكن Tovrin قد قرأهما، فأعادهما من نسخة اليوم الاحتياطية.",
    ],
    [
      "one note from each",
      ["A", "B"],
      ["b"],
      "The files of 2 notes vanished from your Tovrin folder while Tovrin was open. Tovrin wrote them back from the text it holds, and those it had not read from today’s backup.",
      "اختفى ملفا ملاحظتين من مجلد Tovrin أثناء عمل Tovrin. أعاد Tovrin كتابة إحداهما من النص الذي لديه، والأخرى التي لم يكن قد قرأها من نسخة اليوم الاحتياطية.",
    ],
    [
      "three notes, one from today’s copy",
      ["A", "B", "C"],
      ["b"],
      "The files of 3 notes vanished from your Tovrin folder while Tovrin was open. Tovrin wrote them back from the text it holds, and those it had not read from today’s backup.",
      "اختفت ملفات 3 ملاحظات من مجلد Tovrin أثناء عمل Tovrin. أعاد Tovrin كتابتها من النص الذي لديه، وما لم يكن قد قرأه منها من نسخة اليوم الاحتياطية.",
    ],
  ])("tells of %s", async (_name, vanished, unread, english, arabic) => {
    for (const id of unread) {
      const s = lib.store.getState();
      s.update({ notebooks: mapNote(s.notebooks, id, (n) => ({ ...n, content: "" })) });
    }
    leaveUnread(lib.ctx, unread);
    await backUpNotesToday(lib.ctx);
    for (const t of vanished) lib.host.files.delete(`/home/user/Documents/Tovrin/${DAY}/${t}.md`);
    expect(await writeBackVanishedNotes(lib.ctx, true)).toBe(vanished.length);
    await settle(lib.ctx);
    expect(vanished.map((t) => lib.host.read(`${DAY}/${t}.md`))).toEqual(vanished.map((t) => `<p>${t} text</p>`));
    const [notice] = currentNotices();
    expect(["en", "ar"].map((language) => translate(language as Language, notice.text!, notice.params))).toEqual([
      english,
      arabic,
    ]);
  });

  // Each case renames files in the folder (a text given is written over the renamed file) and
  // leaves some texts unread; it answers which notes take which file, and which are written back.
  it.each([
    ["a file renamed, its text held", [["B", "B renamed"]], [], { b: "B renamed" }, []],
    ["a file renamed, its text unread", [["B", "B renamed"]], ["b"], { b: "B renamed" }, []],
    [
      "two files renamed, told apart by their texts",
      [
        ["A", "Zed"],
        ["B", "Why"],
      ],
      [],
      { a: "Zed", b: "Why" },
      [],
    ],
    ["a file renamed and changed elsewhere", [["B", "B renamed", "<p>other</p>"]], [], {}, ["B"]],
    [
      "two files renamed, their texts unread",
      [
        ["A", "Zed"],
        ["B", "Why"],
      ],
      ["a", "b"],
      {},
      ["A", "B"],
    ],
  ] as [string, [string, string, string?][], string[], Record<string, string>, string[]][])(
    "a note whose file was renamed in its folder takes it, on clear evidence only: %s",
    async (_name, renames, unread, taken, back) => {
      for (const id of unread) {
        const s = lib.store.getState();
        s.update({ notebooks: mapNote(s.notebooks, id, (n) => ({ ...n, content: "" })) });
      }
      leaveUnread(lib.ctx, unread);
      await backUpNotesToday(lib.ctx);
      const renamed = renames.map(([from, to, text]): [string, string] => {
        const held = lib.host.read(`${DAY}/${from}.md`)!;
        lib.host.files.delete(`/home/user/Documents/Tovrin/${DAY}/${from}.md`);
        lib.host.write(`${DAY}/${to}.md`, text ?? held);
        return [to, text ?? held];
      });
      const saved = lib.host.callsOf("save_note").length;
      expect(await writeBackVanishedNotes(lib.ctx, true)).toBe(back.length);
      await settle(lib.ctx);
      const notes = lib.store.getState().notebooks[0].folders[0].notes;
      expect(Object.fromEntries(notes.filter((n) => n.fileName !== n.title).map((n) => [n.id, n.fileName]))).toEqual(
        taken,
      );
      // Texts the page holds are saved back; the others come back from today's copy.
      const fromText = back.filter((t) => !unread.includes(t.toLowerCase()));
      expect(lib.host.callsOf("save_note").length - saved).toBe(fromText.length);
      for (const t of back) expect(lib.host.read(`${DAY}/${t}.md`)).toBe(`<p>${t} text</p>`);
      // The renamed files stay as they are.
      for (const [to, text] of renamed) expect(lib.host.read(`${DAY}/${to}.md`)).toBe(text);
    },
  );

  it("saves a note that took its renamed file to that file, also a save queued before", async () => {
    lib.host.files.delete(`/home/user/Documents/Tovrin/${DAY}/B.md`);
    lib.host.write(`${DAY}/B renamed.md`, "<p>B text</p>");
    // Typed while the files are listed: the save waits behind the check, for the old path.
    lib.host.answerNext("list_notes", (args) => {
      void lib.ctx.queue.saveNoteQueued("note:b", `/home/user/Documents/Tovrin/${DAY}/B.md`, "<p>B typed</p>");
      return ["A.md", "B renamed.md", "C.md"].map((name) => `${args.directory}/${name}`);
    });
    expect(await writeBackVanishedNotes(lib.ctx, true)).toBe(0);
    await settle(lib.ctx);
    expect(lib.host.read(`${DAY}/B renamed.md`)).toBe("<p>B typed</p>");
    expect(lib.host.read(`${DAY}/B.md`)).toBeUndefined();
  });

  // A drop of files onto the window brings the window's focus, and with it a check of every file,
  // while the import's notes are placed and their files still wait to be written.
  it("takes a note whose file is still to be written for no vanished note", async () => {
    let importing: Promise<unknown> = Promise.resolve();
    lib.host.answerNext("note_folders_exist", (args) => {
      importing = importNotes("s", [{ title: "Dropped", content: "<p>dropped text</p>" }], lib.ctx);
      return (args.paths as string[]).map(() => true);
    });
    expect(await writeBackVanishedNotes(lib.ctx, true)).toBe(0);
    await importing;
    await settle(lib.ctx);
    expect(lib.host.callsOf("save_note")).toHaveLength(1);
    expect(notices()).toEqual([]);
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

  it("writes the library and settings files back too, though their texts did not change", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const stops = [startLibraryIndex(lib.ctx), startSettingsFile(lib.ctx)];
    const written = () => [
      lib.host.callsOf("save_library_index").length + lib.host.callsOf("save_library_index_bytes").length,
      lib.host.callsOf("save_settings_file").length,
    ];
    await vi.advanceTimersByTimeAsync(5_000);
    expect(written()).toEqual([1, 1]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(written()).toEqual([1, 1]);
    lib.host.files.clear();
    const done = writeBackVanishedNotes(lib.ctx);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await done).toBe(3);
    expect(written()).toEqual([2, 2]);
    stops.forEach((stop) => stop());
  });

  it("asks the others written back only when notes vanished, and stops asking once stopped", async () => {
    const asked: string[] = [];
    const stop = alsoWriteBack(() => asked.push("reminders"));
    expect(await writeBackVanishedNotes(lib.ctx)).toBe(0);
    lib.host.files.clear();
    expect(await writeBackVanishedNotes(lib.ctx)).toBe(3);
    await settle(lib.ctx);
    expect(asked).toEqual(["reminders"]);
    stop();
    lib.host.files.clear();
    await writeBackVanishedNotes(lib.ctx);
    expect(asked).toEqual(["reminders"]);
  });

  it("names the notes whose pictures could not be brought back, and offers the renamed folder", async () => {
    const kept = "0123456789abcdef0123456789abcdef.png";
    const lost = "fedcba9876543210fedcba9876543210.png";
    const notes = lib.store.getState().notebooks[0].folders[0].notes;
    lib.store.getState().update({
      notebooks: lib.store.getState().notebooks.map((b) => ({
        ...b,
        folders: b.folders.map((f) => ({
          ...f,
          notes: notes.map((n) =>
            n.title === "A"
              ? { ...n, content: `<p><img src="asset://${lost}"></p>` }
              : n.title === "B"
                ? { ...n, content: `<p><img src="asset://${kept}"></p>` }
                : n,
          ),
        })),
      })),
    });
    lib.host.files.clear();
    lib.host.answerNext("restore_vanished_pictures", (args) => {
      expect([...(args.names as string[])].sort()).toEqual([kept, lost].sort());
      return { movedTo: "/home/user/Documents/Tovrin old", missing: [lost] };
    });
    expect(await writeBackVanishedNotes(lib.ctx)).toBe(3);
    const [notice] = currentNotices();
    expect([notice.text, notice.params, notice.more]).toEqual([
      "noticeNotesFolderRenamed",
      { path: "/home/user/Documents/Tovrin old" },
      { text: "noticePicturesNotBack", params: { count: 1, notes: "“A”" } },
    ]);
    lib.host.answerNext("open_moved_notes_folder", () => null);
    notice.action?.run();
    expect(lib.host.callsOf("open_moved_notes_folder")).toHaveLength(1);
  });
});
