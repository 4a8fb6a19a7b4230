// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../../host/notices";
import { settle, testLibrary } from "../../../test/testLibrary";
import { flushMainStore, useStore } from "../../store";
import { translate, type Language } from "../../strings";
import { convertForeignPage } from "../../blockeditor/importConvert";
import { afterNextFrame } from "../../blockeditor/importWalk";
import { oneNoteItems } from "./importFiles";
import type { Candidate } from "./importRun";
import { cancelReading, finishReview, runImport, useImportSession } from "./importSession";

const good = (name: string): Candidate => ({
  id: name,
  name,
  folder: "",
  produce: async () => [{ title: name, content: `<p>${name}</p>` }],
});
const failing = (name: string, error: string): Candidate => ({
  id: name,
  name,
  folder: "",
  produce: async () => {
    throw new Error(error);
  },
});

// A notebook as the converter answers it: a page for each readable section, the others with why.
const notebook = (name: string, sections: string[], unreadable: Record<string, string>): Candidate => ({
  id: name,
  name,
  folder: "",
  kind: "onenote",
  produce: (run) =>
    oneNoteItems(
      [
        ...sections.map((s) => ({ name: s, pages: [{ title: s, html: `<p>${s}</p>` }] })),
        ...Object.entries(unreadable).map(([s, why]) => ({ name: s, pages: [], unreadable: why })),
      ],
      run,
    ),
});

// A section as the converter answers it when pages it lists could not be read.
const damagedSection = (name: string, pages: string[], lostPages: number[]): Candidate => ({
  id: name,
  name,
  folder: "",
  kind: "onenote",
  produce: (run) =>
    oneNoteItems([{ name: "Trips", pages: pages.map((p) => ({ title: p, html: `<p>${p}</p>` })), lostPages }], run),
});

const EXPORT_IT = translate("en", "importsReasonNotExported");
const EXPORT_NOTEBOOK = translate("en", "importsExportNotebookAdvice");
const CONVERT = "Failed to convert OneNote file: ";

const GONE = "Could not read /in/gone.md: No such file or directory (os error 2)";
const LOCKED = "Could not read /in/locked.md: Permission denied (os error 13)";
const FOLDER = "Could not read /in/folder.html: Is a directory (os error 21)";

// Runs an import to its end, confirming the review (into a new notebook) when one shows, or
// cancelling it; `reviewing` is told when it shows.
async function imported(
  candidates: Candidate[],
  skipped: string[] = [],
  reviewing = () => {},
  confirm = true,
): Promise<void> {
  const stop = useImportSession.subscribe((s) => {
    if (s.phase.kind !== "review" || !s.review) return;
    reviewing();
    finishReview(
      confirm
        ? {
            items: s.phase.items,
            picked: s.phase.items.map((_item, n) => n),
            placement: { kind: "newSection", notebookId: "", name: "In", newNotebook: "Imported" },
          }
        : null,
    );
  });
  try {
    await runImport({
      candidates,
      skipped: skipped.map((name) => ({ name, reason: "type" })),
      skippedCount: skipped.length,
      truncated: false,
    });
  } finally {
    stop();
  }
}

// The notice as the interface shows it: title, text and detail in the interface language.
function shown(language: Language): string[] {
  const notices = currentNotices();
  expect(notices).toHaveLength(1);
  const n = notices[0];
  return [
    translate(language, n.title, n.params),
    ...(n.text ? [translate(language, n.text, n.params)] : []),
    ...(n.detail ?? "").split("\n"),
  ];
}

describe("the closing notice of an import", () => {
  beforeEach(() => {
    const lib = testLibrary();
    lib.store.getState().update({ notebooks: [] });
    noticeStore.setState({ notices: [] });
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
  });
  afterEach(async () => {
    useStore.setState({ language: "en" });
    // The language is kept through the store's delayed write: done before the test ends.
    await flushMainStore();
    vi.restoreAllMocks();
  });

  it.each([
    [
      "en",
      [failing("gone.md", GONE)],
      [],
      ["The file could not be imported", "1 file could not be read.", "gone.md: the file is no longer there"],
    ],
    [
      "en",
      [failing("gone.md", GONE), failing("locked.md", LOCKED), failing("folder.html", FOLDER)],
      [],
      [
        "The files could not be imported",
        "3 files could not be read.",
        "gone.md: the file is no longer there",
        "locked.md: Tovrin is not allowed to read it",
        "folder.html: not a file",
      ],
    ],
    [
      "en",
      [good("a.md"), failing("gone.md", GONE)],
      ["photo.jpg"],
      [
        "Some files could not be imported",
        "Imported 1 note.",
        "Skipped 1 file. 1 file could not be read.",
        "gone.md: the file is no longer there",
        "photo.jpg (not a supported type)",
      ],
    ],
    ["en", [good("a.md"), good("b.md")], [], ["Import finished", "Imported 2 notes.", ""]],
    [
      "en",
      [
        notebook("Work.onetoc2", ["Plans"], {
          "Locked.one": "passwordProtected",
          "Gone.one": "missing",
          "Torn.one": "damaged",
        }),
      ],
      [],
      [
        "Some files could not be imported",
        "Imported 1 note.",
        "3 sections of the notebook could not be read.",
        "Work.onetoc2 › Locked.one: the section is password-protected; remove its password in OneNote (Review ▸ Password), then export it again",
        "Work.onetoc2 › Gone.one: the notebook lists this section, but it is not in the notebook's folder",
        "Work.onetoc2 › Torn.one: the section is damaged or could not be read",
        EXPORT_NOTEBOOK,
      ],
    ],
    // A package is an export already: its damage is told, with no advice to export it.
    [
      "en",
      [
        notebook("Trip.onepkg", ["Plans"], { "Torn.one": "damaged" }),
        notebook("Home.onetoc2", ["Rooms"], { "Attic.one": "damaged" }),
        failing(
          "Cut.onepkg",
          `${CONVERT}Malformed OneNote package: failed to unpack cabinet entry Cut/S.one: read error`,
        ),
        failing(
          "Sum.onepkg",
          `${CONVERT}Malformed OneNote package: failed to unpack cabinet entry Sum/S.one: checksum mismatch`,
        ),
        failing("Bare.onepkg", `${CONVERT}Malformed OneNote package: package does not contain a .onetoc2 file`),
      ],
      [],
      [
        "Some files could not be imported",
        "Imported 2 notes.",
        "3 files could not be read. 2 sections of notebooks could not be read.",
        "Trip.onepkg › Torn.one: the section is damaged or could not be read",
        "Home.onetoc2 › Attic.one: the section is damaged or could not be read",
        "Cut.onepkg: the package is damaged",
        "Sum.onepkg: the package is damaged",
        "Bare.onepkg: the package holds no notebook",
        EXPORT_NOTEBOOK,
      ],
    ],
    [
      "en",
      [
        notebook("Trip.onepkg", ["Plans"], { "Torn.one": "damaged" }),
        failing("Blank.onetoc2", "No readable pages were found in the converted OneNote file."),
      ],
      [],
      [
        "Some files could not be imported",
        "Imported 1 note.",
        "1 file could not be read. 1 section of the notebook could not be read.",
        "Trip.onepkg › Torn.one: the section is damaged or could not be read",
        "Blank.onetoc2: there are no pages in it",
      ],
    ],
    [
      "en",
      [notebook("Moved.onetoc2", [], { "A.one": "missing", "B.one": "missing" })],
      [],
      [
        "The file could not be imported",
        "2 sections of the notebook could not be read.",
        "Moved.onetoc2 › A.one: the notebook lists this section, but it is not in the notebook's folder",
        "Moved.onetoc2 › B.one: the notebook lists this section, but it is not in the notebook's folder",
      ],
    ],
    [
      "en",
      [
        failing("empty.one", "Failed to convert OneNote file: the file is empty"),
        failing("renamed.one", "Failed to convert OneNote file: not a OneNote file"),
        failing(
          "Big.onepkg",
          "Failed to convert OneNote file: Malformed OneNote package: package is too large to unpack (900 MB unpacked)",
        ),
        failing("Torn.one", "Failed to convert OneNote file: Malformed OneNote file data: bad chunk"),
      ],
      [],
      [
        "The files could not be imported",
        "4 files could not be read.",
        "empty.one: the file is empty",
        "renamed.one: this is not a OneNote file",
        "Big.onepkg: the package is too large to import (900 MB unpacked)",
        `Torn.one: ${EXPORT_IT}`,
      ],
    ],
    [
      "en",
      [notebook("Safe.onetoc2", ["Plans"], { "Locked.one": "passwordProtected" })],
      [],
      [
        "Some files could not be imported",
        "Imported 1 note.",
        "1 section of the notebook could not be read.",
        "Safe.onetoc2 › Locked.one: the section is password-protected; remove its password in OneNote (Review ▸ Password), then export it again",
      ],
    ],
    // A damaged section keeps the pages it can read and names the ones it lost.
    [
      "en",
      [damagedSection("Trips.one", ["Rome"], [2])],
      [],
      [
        "Some files could not be imported",
        "Imported 1 note.",
        "1 page of a section could not be read.",
        "Trips.one › Trips: page 2 of the section could not be read; the section file is damaged",
      ],
    ],
    [
      "ar",
      [damagedSection("Trips.one", ["Rome"], [2, 3])],
      [],
      [
        "تعذّر استيراد بعض الملفات",
        "استُورِدت ملاحظة واحدة.",
        "تعذّرت قراءة صفحتين من الأقسام.",
        "Trips.one › Trips: تعذّرت قراءة الصفحة 2 من القسم؛ ملف القسم تالف",
        "Trips.one › Trips: تعذّرت قراءة الصفحة 3 من القسم؛ ملف القسم تالف",
      ],
    ],
    [
      "en",
      [damagedSection("Trips.one", [], [1])],
      [],
      [
        "The file could not be imported",
        "1 page of a section could not be read.",
        "Trips.one › Trips: page 1 of the section could not be read; the section file is damaged",
      ],
    ],
    [
      "ar",
      [failing("gone.md", GONE)],
      [],
      ["تعذّر استيراد الملف", "تعذّرت قراءة ملف واحد.", "gone.md: لم يعد الملف موجودًا"],
    ],
    // The advice and the package's damage in the interface's language.
    [
      "ar",
      [
        failing("Torn.one", `${CONVERT}Malformed OneNote file data: bad chunk`),
        failing(
          "Cut.onepkg",
          `${CONVERT}Malformed OneNote package: failed to unpack cabinet entry Cut/S.one: read error`,
        ),
        notebook("Home.onetoc2", [], { "Attic.one": "damaged" }),
      ],
      [],
      [
        "تعذّر استيراد الملفات",
        "تعذّرت قراءة ملفين. تعذّرت قراءة قسم واحد من دفتر الملاحظات.",
        "Torn.one: تعذّر على Tovrin قراءة ملف OneNote هذا. يعني ذلك في الغالب أنه نُسخ من مجلد المستندات أو OneDrive بدلًا من تصديره. في OneNote، استخدم ملف ▸ تصدير واختر الصيغة المناسبة: لصفحة أو قسم ← قسم OneNote 2007-2016 (.one)؛ ولدفتر ملاحظات كامل ← حزمة OneNote (.onepkg). ثم استورد الملف المُصدَّر هنا. (نسخ ملفات .one من القرص لا يفيد — يجب تصديرها من OneNote.)",
        "Cut.onepkg: الحزمة تالفة",
        "Home.onetoc2 › Attic.one: القسم تالف أو تعذّرت قراءته",
      ],
    ],
    [
      "ar",
      [notebook("Home.onetoc2", ["Rooms"], { "Attic.one": "damaged" })],
      [],
      [
        "تعذّر استيراد بعض الملفات",
        "استُورِدت ملاحظة واحدة.",
        "تعذّرت قراءة قسم واحد من دفتر الملاحظات.",
        "Home.onetoc2 › Attic.one: القسم تالف أو تعذّرت قراءته",
        "الأقسام التي تعذّرت قراءتها نُسخت في الغالب من مجلد المستندات أو OneDrive بدلًا من تصديرها. في OneNote، استخدم ملف ▸ تصدير، واختر دفتر الملاحظات ← حزمة OneNote (.onepkg)، ثم استورد تلك الحزمة هنا.",
      ],
    ],
    [
      "ar",
      [good("a.md"), good("b.md"), failing("gone.md", GONE), failing("locked.md", LOCKED)],
      ["1.jpg", "2.jpg", "3.jpg"],
      [
        "تعذّر استيراد بعض الملفات",
        "استُورِدت ملاحظتان.",
        "تُخطّيت 3 ملفات. تعذّرت قراءة ملفين.",
        "gone.md: لم يعد الملف موجودًا",
        "locked.md: لا يُسمح لـ Tovrin بقراءته",
        "1.jpg (نوع غير مدعوم)",
        "2.jpg (نوع غير مدعوم)",
        "3.jpg (نوع غير مدعوم)",
      ],
    ],
  ] as const)("%s: %#", async (language, candidates, skipped, expected) => {
    useStore.setState({ language });
    await imported([...candidates], [...skipped]);
    const lines = shown(language);
    expect(lines).toEqual(expected);
    expect(lines.join("\n")).not.toMatch(/os error|No such file|Permission denied/);
  });
});

describe("notices of earlier imports", () => {
  beforeEach(() => {
    testLibrary().store.getState().update({ notebooks: [] });
    noticeStore.setState({ notices: [] });
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
  });
  afterEach(async () => {
    await flushMainStore();
    vi.restoreAllMocks();
  });

  it("closes an earlier import's summary when a new import starts, so it never lies over the review", async () => {
    await imported([failing("gone.md", GONE)]);
    expect(currentNotices().map((n) => n.title)).toEqual(["importsNoneReadTitle"]);
    let atReview: string[] | undefined;
    await imported([good("a.md")], [], () => (atReview = currentNotices().map((n) => n.title)));
    expect(atReview).toEqual([]);
    expect(currentNotices().map((n) => n.title)).toEqual(["importsDoneTitle"]);
  });
});

describe("tags of imported pages", () => {
  let lib: ReturnType<typeof testLibrary>;
  beforeEach(() => {
    lib = testLibrary();
    lib.store.getState().update({ notebooks: [] });
    noticeStore.setState({ notices: [] });
  });
  // The new tags are kept through the store's delayed write: done before the test ends.
  afterEach(() => flushMainStore());

  // A page as the converter writes it, its one line tagged with a tag of that name.
  const tagged = (file: string, tag: string): Candidate => ({
    id: file,
    name: file,
    folder: "",
    produce: async (run) => {
      const page =
        `<ul class="tagged-list"><li><span class="note-tag-icon -normal" data-tag-name="${tag}">` +
        `<svg><path d="M3 3h18v18H3z"/></svg></span>${file}</li></ul>`;
      return [{ title: file, content: convertForeignPage(page, run.options).html }];
    },
  });

  it("makes one line tag per name the library lacks, marks the lines with it and lists it", async () => {
    await imported([tagged("a", "Project A"), tagged("b", "project  a"), tagged("c", "Important"), tagged("d", "Ops")]);
    const made = useStore.getState().tagDefinitions.filter((t) => !t.builtin);
    expect(made.map((t) => [t.name, t.icon])).toEqual([
      ["Project A", "bookmark"],
      ["Ops", "bookmark"],
    ]);
    await settle(lib.ctx);
    const day = new Date().toISOString().slice(0, 10);
    const tagsOf = (title: string) =>
      /data-pemro-tags="([^"]*)"/.exec(lib.host.read(`Imported/In/${day}/${title}.md`) ?? "")?.[1];
    expect(["a", "b", "c", "d"].map(tagsOf)).toEqual([made[0].id, made[0].id, "important", made[1].id]);
    expect(shown("en")).toContain("New line tags for tags of the imported pages: Project A, Ops");
    // A second import finds the tag by its name.
    noticeStore.setState({ notices: [] });
    await imported([tagged("e", "PROJECT A")]);
    expect(useStore.getState().tagDefinitions.filter((t) => !t.builtin)).toHaveLength(2);
  });
});

describe("OneNote pages cleaned up while the review shows", () => {
  let lib: ReturnType<typeof testLibrary>;
  const fresh = () => {
    lib = testLibrary();
    lib.store.getState().update({ notebooks: [] });
    useStore.getState().update({ tagDefinitions: useStore.getState().tagDefinitions.filter((t) => t.builtin) });
    noticeStore.setState({ notices: [] });
  };
  beforeEach(fresh);
  afterEach(() => flushMainStore());

  // A section of one page tagged with a tag the library lacks; `made` gets each tag made for it.
  const page =
    '<ul class="tagged-list"><li><span class="note-tag-icon -normal" data-tag-name="Project A">' +
    '<svg><path d="M3 3h18v18H3z"/></svg></span>Plans <a download="plan.pdf" href="x">plan</a></li></ul>';
  const section = (made: string[]): Candidate => ({
    id: "Work.one",
    name: "Work.one",
    folder: "",
    kind: "onenote",
    produce: (run) =>
      oneNoteItems([{ name: "Work", pages: [{ title: "Plans", html: page }] }], {
        ...run,
        options: {
          ...run.options,
          lineTagMade: (name, look) => {
            made.push(name);
            return run.options.lineTagMade!(name, look);
          },
        },
      }),
  });
  const day = new Date().toISOString().slice(0, 10);

  // The stored note, the notice's lines and how many tags were made by the time the review showed.
  async function importOf(candidates: (made: string[]) => Candidate[]) {
    const made: string[] = [];
    let madeAtReview = -1;
    await imported(candidates(made), [], () => (madeAtReview = made.length));
    await settle(lib.ctx);
    return { madeAtReview, made, note: lib.host.read(`Imported/In/${day}/Plans.md`), notice: shown("en") };
  }

  it("shows the review first, and keeps what a clean-up before the review keeps", async () => {
    const waited = await importOf((made) => [section(made)]);
    fresh();
    // A file of another kind after the section has the section cleaned up before the review.
    const before = await importOf((made) => [section(made), good("z.md")]);
    expect([waited.madeAtReview, before.madeAtReview]).toEqual([0, 1]);
    expect(waited.made).toEqual(["Project A"]);
    expect(waited.note).toMatch(/data-pemro-tags="imported-\d+"/);
    expect(waited.note).toBe(before.note);
    expect(waited.notice.slice(2)).toEqual(before.notice.slice(2));
  });

  it("lists a section whose page fails to clean up, makes no note of it, and keeps the others", async () => {
    const broken: Candidate = {
      id: "Broken.one",
      name: "Broken.one",
      folder: "",
      kind: "onenote",
      produce: async (run) => {
        const item = { title: "Lost", content: "" };
        run.later?.(item, async () => {
          throw new Error("clean-up broke");
        });
        return [item];
      },
    };
    await importOf((made) => [broken, section(made)]);
    expect(lib.host.read(`Imported/In/${day}/Plans.md`)).toMatch(/Plans/);
    expect(lib.host.read(`Imported/In/${day}/Lost.md`)).toBeUndefined();
    const notice = shown("en");
    expect(notice[0]).not.toMatch(/failed/i);
    expect(notice.some((line) => line.includes("Broken.one"))).toBe(true);
  });

  it("opens no review when Cancel is pressed while the only file is read", async () => {
    let reviewed = false;
    const slow: Candidate = {
      ...good("big.onepkg"),
      kind: "onenote",
      produce: async () => {
        cancelReading();
        return [{ title: "Page", content: "<p>Page</p>" }];
      },
    };
    await imported([slow], [], () => (reviewed = true));
    expect(reviewed).toBe(false);
    expect(currentNotices().map((n) => n.title)).toEqual(["importsCancelledTitle"]);
    const titles = useStore
      .getState()
      .notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes.map((n) => n.title)));
    expect(titles).not.toContain("Page");
  });

  it("cleans up nothing more once the review is cancelled: no tag, no note", async () => {
    const made: string[] = [];
    const tags = useStore.getState().tagDefinitions.length;
    await imported([section(made)], [], undefined, false);
    // The clean-up would start once a frame is drawn.
    await afterNextFrame();
    await afterNextFrame();
    expect(made).toEqual([]);
    expect(useStore.getState().tagDefinitions).toHaveLength(tags);
    expect(currentNotices().map((n) => n.title)).toEqual(["importsCancelledTitle"]);
  });
});
