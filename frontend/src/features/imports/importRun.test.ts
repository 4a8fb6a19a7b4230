// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { ConvertedSection, ImportFolderScan } from "../../host/commandTypes";
import type { NoteStorage } from "../../host/noteStorage";
import { convertForeignPage } from "../../blockeditor/importConvert";
import { CANCELLED } from "../../blockeditor/importWalk";
import { NO_PAGES, READ_TOO_LARGE, oneNoteItems, textItem } from "./importFiles";
import { cleanUpLater, failureReason, readCandidates, type Candidate, type Progress } from "./importRun";
import {
  chooseOneNote,
  droppedFilesSelection,
  droppedPathsSelection,
  folderSelection,
  pathsSelection,
  pdfCandidate,
  type SourceDeps,
} from "./importSources";
import { NO_PDF_TEXT } from "./pdfText";

const candidate = (name: string, produce: () => Promise<{ title: string; content: string }[]>): Candidate => ({
  id: name,
  name,
  folder: "",
  produce,
});

type Listing = Record<string, { name: string; isDirectory: boolean; isSymlink: boolean; size: number }[]>;

function deps(
  files: Record<string, string>,
  sections: Record<string, ConvertedSection[] | Error> = {},
  folders: Listing = {},
): SourceDeps {
  const storage = {
    readChosenTextFile: async (path: string) => {
      if (!(path in files)) throw new Error(`forbidden path: ${path}`);
      return files[path];
    },
    readImportFile: async (root: string, relative: string) => files[`${root}/${relative}`],
    convertOnenote: async (path: string) => {
      const answer = sections[path];
      if (answer instanceof Error) throw answer;
      return answer;
    },
  } as unknown as NoteStorage;
  const listFolder = async (path: string) => {
    if (!(path in folders)) throw new Error(`Could not read ${path}: Not a directory`);
    return folders[path];
  };
  const readBytes = async (path: string) => new TextEncoder().encode(files[path] ?? "");
  const readRange = async (path: string, offset: number, length: number) =>
    (await readBytes(path)).slice(offset, offset + length);
  return { storage, readBytes, readRange, pdfPieces: async () => [[]], listFolder };
}

// Read, then with the clean-ups that wait for the review run as the import runs them.
const read = async (candidates: Candidate[]) => {
  const progress: Progress[] = [];
  const outcome = await readCandidates(candidates, (p) => progress.push(p));
  const contents = await cleanUpLater(outcome, {});
  const items = outcome.items.map((item) => ({ ...item, content: contents.get(item) ?? item.content }));
  return { ...outcome, items, progress };
};

describe("reading an import's files", () => {
  it("reports progress per file and lists a failing file while the others go on", async () => {
    const outcome = await read([
      candidate("a.md", async () => [{ title: "a", content: "<p>a</p>" }]),
      candidate("b.txt", async () => {
        throw new Error("Could not read b.txt: gone");
      }),
      candidate("c.one", async () => {
        throw "Failed to convert OneNote file: bad header";
      }),
      candidate("d.md", async () => [{ title: "d", content: "<p>d</p>" }]),
      candidate("e.one", async () => {
        throw "Failed to convert OneNote file: No such file or directory (os error 2)";
      }),
    ]);
    expect(outcome.items.map((i) => i.title)).toEqual(["a", "d"]);
    // A file that could not be reached is told as such, a OneNote file whatever its converter said.
    expect(outcome.failures).toEqual([
      { name: "b.txt", error: "Could not read b.txt: gone", reason: "unreadable" },
      { name: "c.one", error: "Failed to convert OneNote file: bad header", reason: "notExported" },
      {
        name: "e.one",
        error: "Failed to convert OneNote file: No such file or directory (os error 2)",
        reason: "missing",
      },
    ]);
    expect(outcome.progress.map((p) => `${p.done}/${p.total} ${p.current}`)).toEqual([
      "0/5 a.md",
      "1/5 b.txt",
      "2/5 c.one",
      "3/5 d.md",
      "4/5 e.one",
    ]);
  });

  it.each([
    ["Could not read /a.md: No such file or directory (os error 2)", "missing"],
    ["Could not read /a.md: Permission denied (os error 13)", "noAccess"],
    ["Could not read /a: Is a directory (os error 21)", "notAFile"],
    ["Could not read /a: it is not a regular file", "notAFile"],
    [`Could not read /a.md: ${READ_TOO_LARGE}`, "readTooLarge"],
    // A full disk is no missing file, though its number begins with 2.
    ["Failed to create temp directory: No space left on device (os error 28)", "unreadable"],
    ["forbidden path: /a.md", "unreadable"],
    [NO_PDF_TEXT, null],
    ["The import was cancelled.", null],
  ])("tells %s as %s", (error, reason) => {
    expect(failureReason(error)).toBe(reason);
  });

  // What the converter says of a OneNote file, by the kind of file: a package's damage and a
  // package without a notebook are told as such, a section or notebook file that cannot be read is
  // advised to be exported, and a fault that is no file's keeps its own text.
  const CONVERT = "Failed to convert OneNote file: ";
  it.each([
    [
      "Trip.onepkg",
      `${CONVERT}Malformed OneNote package: failed to unpack cabinet entry T/S.one: read error`,
      "damagedPackage",
    ],
    [
      "Trip.onepkg",
      `${CONVERT}Malformed OneNote package: failed to unpack cabinet entry T/S.one: checksum mismatch`,
      "damagedPackage",
    ],
    [
      "Trip.onepkg",
      `${CONVERT}Malformed OneNote package: failed to read cabinet: bad or corrupt cabinet data`,
      "damagedPackage",
    ],
    ["Trip.onepkg", `${CONVERT}Malformed OneStore data: bad header`, "damagedPackage"],
    [
      "Trip.onepkg",
      `${CONVERT}Malformed OneNote package: package does not contain a .onetoc2 file`,
      "packageNoNotebook",
    ],
    ["Trip.onepkg", `${CONVERT}I/O failure: write unpacked package: No space left on device`, undefined],
    ["Trip.onepkg", NO_PAGES, "noPages"],
    ["Open.onetoc2", NO_PAGES, "noPages"],
    ["Open.onetoc2", `${CONVERT}Malformed OneStore data: bad header`, "notExported"],
    ["Torn.one", `${CONVERT}Malformed OneNote file data: bad chunk`, "notExported"],
    ["Torn.one", "Failed to read converted output: gone", undefined],
  ])("tells a failure of %s (%s) as %s", async (name, error, reason) => {
    const outcome = await read([
      candidate(name, async () => {
        throw error;
      }),
    ]);
    expect(outcome.failures).toEqual([{ name, error, ...(reason ? { reason } : {}) }]);
  });

  it("names the folders of notebooks whose failures would read alike", async () => {
    const lost = (section: string) => [{ name: section, pages: [], unreadable: "missing" }];
    const sources = deps(
      {},
      {
        "/in/2023/Open Notebook.onetoc2": lost("Section 1.one"),
        "/in/2024/Open Notebook.onetoc2": lost("Section 1.one"),
        "/in/2024/Work/Open Notebook.onetoc2": lost("Plans.one"),
      },
    );
    const chosen = pathsSelection(
      ["/in/2023/Open Notebook.onetoc2", "/in/2024/Open Notebook.onetoc2", "/in/2024/Work/Open Notebook.onetoc2"],
      sources,
    );
    const outcome = await read(chosen.candidates);
    expect(outcome.failures.map((f) => f.name)).toEqual([
      "2023/Open Notebook.onetoc2 › Section 1.one",
      "2024/Open Notebook.onetoc2 › Section 1.one",
      "Open Notebook.onetoc2 › Plans.one",
    ]);
  });

  it("stops before the next file once cancelled", async () => {
    let cancelled = false;
    const produced: string[] = [];
    const make = (name: string) =>
      candidate(name, async () => {
        produced.push(name);
        cancelled = name === "2.md";
        return [];
      });
    const outcome = await readCandidates(
      [make("1.md"), make("2.md"), make("3.md")],
      () => undefined,
      () => cancelled,
    );
    expect([produced, outcome.cancelled]).toEqual([["1.md", "2.md"], true]);
  });

  // The core reads a OneNote file in one call: a cancel meanwhile is seen once it answers.
  it.each([
    ["the only file", ["plan.one"], []],
    ["the last file", ["1.md", "plan.one"], ["1.md"]],
  ])("keeps none of %s when cancelled while it is read", async (_name, names, kept) => {
    let cancelled = false;
    const make = (name: string) =>
      candidate(name, async () => {
        if (name === "plan.one") cancelled = true;
        return [{ title: name, content: "" }];
      });
    const outcome = await readCandidates(
      names.map(make),
      () => undefined,
      () => cancelled,
    );
    expect([outcome.items.map((i) => i.title), outcome.cancelled]).toEqual([kept, true]);
  });

  it.each([
    // Picked together from the notebook's folder: the notebook reads its sections.
    [
      ["/nb/Notes.onetoc2", "/nb/Plans.one", "/nb/page.htm"],
      ["Notes.onetoc2", "page.htm"],
    ],
    [["/nb/Plans.one", "/nb/Notes.onetoc2"], ["Notes.onetoc2"]],
    // A section of another folder, and one alone, are read on their own.
    [
      ["/nb/Notes.onetoc2", "/other/Plans.one"],
      ["Notes.onetoc2", "Plans.one"],
    ],
    [
      ["/nb/Plans.one", "/nb/Trips.one"],
      ["Plans.one", "Trips.one"],
    ],
  ])("reads each section of %j once", (paths, names) => {
    expect(pathsSelection(paths, deps({})).candidates.map((c) => c.name)).toEqual(names);
  });
});

describe("OneNote pages cleaned up once the review shows", () => {
  // A file whose one page carries an attachment named after the file.
  const page = (name: string) => `<p>${name}<a download="${name}.pdf" href="x">x</a></p>`;
  const oneNote = (name: string): Candidate => ({
    id: name,
    name,
    folder: "",
    kind: "onenote",
    produce: (run) => oneNoteItems([{ name: "S", pages: [{ title: name, html: page(name) }] }], run),
  });
  const html = (name: string): Candidate => ({
    id: name,
    name,
    folder: "",
    produce: async (run) => [await textItem(name, page(name), run)],
  });

  it.each([
    ["after the last file of another kind", [oneNote("a.one"), html("b.html"), oneNote("c.one")], ["c.one"]],
    ["all of a OneNote-only import", [oneNote("a.one"), oneNote("c.one")], ["a.one", "c.one"]],
    ["none before a file of another kind", [oneNote("a.one"), html("b.html")], []],
  ])("waits for %s; each keeps the content and the file order of attachments", async (_case, candidates, waiting) => {
    const outcome = await readCandidates(candidates, () => undefined);
    expect(outcome.later.map((l) => l.item.title)).toEqual(waiting);
    expect(outcome.later.every((l) => l.item.content === "")).toBe(true);
    const contents = await cleanUpLater(outcome, {});
    const names = candidates.map((c) => c.name);
    expect(outcome.items.map((item) => contents.get(item) ?? item.content)).toEqual(
      names.map((name) => convertForeignPage(page(name)).html),
    );
    expect(outcome.attachments.map((a) => [a.file, a.name])).toEqual(names.map((name) => [name, `${name}.pdf`]));
  });

  it("lists a file whose page fails to clean up, keeps none of its pages, and goes on", async () => {
    // Two pages, each with an attachment; the second page's clean-up fails.
    const failing: Candidate = {
      id: "bad.one",
      name: "bad.one",
      folder: "",
      kind: "onenote",
      produce: async (run) =>
        ["p1", "p2"].map((title) => {
          const item = { title, content: "" };
          run.later?.(item, async () => {
            run.attachment(title, { name: `${title}.pdf` });
            if (title === "p2") throw new Error("clean-up broke");
            return `<p>${title}</p>`;
          });
          return item;
        }),
    };
    const outcome = await readCandidates([oneNote("a.one"), failing, oneNote("c.one")], () => undefined);
    const contents = await cleanUpLater(outcome, {});
    expect(outcome.items.filter((item) => contents.has(item)).map((item) => item.title)).toEqual(["a.one", "c.one"]);
    expect(outcome.failures).toEqual([{ name: "bad.one", error: "clean-up broke" }]);
    expect(outcome.attachments.map((a) => a.file)).toEqual(["a.one", "c.one"]);
  });

  it("starts no clean-up once cancelled", async () => {
    const outcome = await readCandidates([oneNote("a.one")], () => undefined);
    await expect(cleanUpLater(outcome, { isCancelled: () => true })).rejects.toThrow(CANCELLED);
    expect(outcome.attachments).toEqual([]);
  });
});

describe("import sources", () => {
  it("reads chosen paths by type: text and HTML through file access, OneNote through the converter", async () => {
    const sources = deps(
      {
        "/in/Plan.md": "# Plan\n- one",
        "/in/page.html": "<html><head><title>Page title</title></head><body><p>hello</p></body></html>",
      },
      { "/in/Work.one": [{ name: " Work ", pages: [{ title: "", html: "<p>x</p>", level: 0 }] }] },
    );
    const chosen = pathsSelection(["/in/Plan.md", "/in/photo.jpg", "/in/page.html", "/in/Work.one"], sources);
    expect(chosen.skipped).toEqual([{ name: "photo.jpg", reason: "type" }]);
    const outcome = await read(chosen.candidates);
    expect(outcome.items).toEqual([
      { title: "Plan", content: "<h1>Plan</h1><ul><li><p>one</p></li></ul>", folders: undefined },
      { title: "Page title", content: "<p>hello</p>", folders: undefined },
      { title: "Untitled Page", content: "<p>x</p>", onenoteSection: "Work", onenoteFolders: ["in"] },
    ]);
  });

  it("names each section of a notebook that could not be read with why, and a locked or old section file", async () => {
    const sources = deps(
      {},
      {
        "/in/Work/Work.onetoc2": [
          { name: "Plans", pages: [{ title: "A", html: "<p>a</p>", level: 0 }] },
          { name: "Locked.one", pages: [], unreadable: "passwordProtected" },
          { name: "Group/Old.one", pages: [], unreadable: "oldFormat" },
          { name: "Gone.one", pages: [], unreadable: "missing" },
          { name: "Bad.one", pages: [], unreadable: "damaged" },
        ],
        "/in/Secret.one": new Error("Failed to convert OneNote file: The section is password-protected"),
        "/in/Ancient.one": new Error("Failed to convert OneNote file: The section was made by OneNote 2007 or earlier"),
      },
    );
    const chosen = pathsSelection(["/in/Work/Work.onetoc2", "/in/Secret.one", "/in/Ancient.one"], sources);
    expect(chosen.skipped).toEqual([]);
    const outcome = await read(chosen.candidates);
    expect(outcome.items.map((i) => [i.title, i.onenoteSection, i.notebook])).toEqual([["A", "Plans", "Work"]]);
    expect(outcome.failures.map((f) => [f.name, f.reason, f.section])).toEqual([
      ["Work.onetoc2 › Locked.one", "passwordProtected", true],
      ["Work.onetoc2 › Group/Old.one", "oldFormat", true],
      ["Work.onetoc2 › Gone.one", "missingSection", true],
      ["Work.onetoc2 › Bad.one", "damagedSection", true],
      ["Secret.one", "passwordProtected", undefined],
      ["Ancient.one", "oldFormat", undefined],
    ]);
  });

  it("reads a dropped file's text in pieces, keeping characters cut between them", async () => {
    // Longer than one piece of 1 MB, the three bytes of the second "☕" across the first piece's end.
    const filler = "x".repeat(1024 * 1024 - 53);
    const html = `<html><head><title>Café ☕</title></head><body><p>${filler}☕</p><p>end</p></body></html>`;
    const dropped = droppedFilesSelection([new File([html], "page.html"), new File(["# Plan"], "plan.md")], deps({}));
    const outcome = await read(dropped.candidates);
    expect(outcome.items.map((i) => i.title)).toEqual(["Café ☕", "plan"]);
    expect(outcome.items[0].content).toBe(`<p>${filler}☕</p><p>end</p>`);
  });

  it("makes a picked folder's files into candidates under their folders", async () => {
    const scan: ImportFolderScan = {
      root: "/home/u/Notes",
      rootName: "Notes",
      folders: ["Trips"],
      truncated: false,
      skippedCount: 3,
      files: [
        { relativePath: "top.txt", size: 4 },
        { relativePath: "Trips/Rome.md", size: 6 },
      ],
      skipped: [{ relativePath: "Trips/photo.png", reason: "type" }],
    };
    const chosen = folderSelection(
      scan,
      deps({ "/home/u/Notes/top.txt": "top", "/home/u/Notes/Trips/Rome.md": "Rome" }),
    );
    expect(chosen.candidates.map((c) => [c.id, c.name, c.folder])).toEqual([
      ["folder:/home/u/Notes:top.txt", "top.txt", "Notes"],
      ["folder:/home/u/Notes:Trips/Rome.md", "Rome.md", "Notes/Trips"],
    ]);
    expect([chosen.skipped, chosen.skippedCount]).toEqual([[{ name: "Notes/Trips/photo.png", reason: "type" }], 3]);
    const outcome = await read(chosen.candidates);
    expect(outcome.items.map((i) => [i.title, i.folders])).toEqual([
      ["top", ["Notes"]],
      ["Rome", ["Notes", "Trips"]],
    ]);
  });

  it("takes a notebook and HTML pages from the OneNote dialog; a failing OneNote file gets the fixed explanation", async () => {
    const asked: unknown[] = [];
    window.__TOVRIN__ = {
      invoke: async (command: string, args: unknown) => {
        asked.push([command, args]);
        return ["/in/broken.onetoc2", "/in/page.htm"];
      },
    } as never;
    const sources = deps(
      { "/in/page.htm": "<h2>Packing</h2><p>socks</p>" },
      { "/in/broken.onetoc2": new Error("Failed to convert OneNote file: no sections") },
    );
    const chosen = await chooseOneNote("Import from OneNote", sources);
    expect(asked).toEqual([
      [
        "plugin:dialog|open",
        {
          title: "Import from OneNote",
          multiple: true,
          filters: [
            { name: "OneNote & HTML", extensions: ["one", "onetoc2", "onepkg", "html", "htm"] },
            { name: "OneNote", extensions: ["one", "onetoc2", "onepkg"] },
            { name: "HTML", extensions: ["html", "htm"] },
          ],
        },
      ],
    ]);
    const outcome = await read([...chosen!.candidates, pdfCandidate("/in/scan.pdf", sources)]);
    expect(outcome.items.map((i) => i.title)).toEqual(["Packing"]);
    expect(outcome.failures).toEqual([
      { name: "broken.onetoc2", error: "Failed to convert OneNote file: no sections", reason: "notExported" },
      { name: "scan.pdf", error: NO_PDF_TEXT },
    ]);
  });

  it("walks a folder dropped from the file manager through its path, beside loose dropped files", async () => {
    const entry = (name: string, isDirectory = false, isSymlink = false) => ({ name, isDirectory, isSymlink, size: 5 });
    const sources = deps(
      { "/d/loose.md": "loose", "/d/Notes/b.md": "bee", "/d/Notes/Trips/Rome.txt": "Rome" },
      {},
      {
        "/d/Notes": [entry("b.md"), entry("Trips", true), entry("elsewhere", true, true), entry("cover.jpg")],
        "/d/Notes/Trips": [entry("Rome.txt")],
      },
    );
    const chosen = await droppedPathsSelection(["/d/loose.md", "/d/Notes", "/d/photo.png"], sources);
    expect(chosen.skipped).toEqual([
      { name: "photo.png", reason: "type" },
      { name: "Notes/cover.jpg", reason: "type" },
      { name: "Notes/elsewhere", reason: "link" },
    ]);
    const outcome = await read(chosen.candidates);
    expect(outcome.items.map((i) => [i.title, i.content, i.folders])).toEqual([
      ["loose", "<p>loose</p>", undefined],
      ["b", "<p>bee</p>", ["Notes"]],
      ["Rome", "<p>Rome</p>", ["Notes", "Trips"]],
    ]);
  });
});
