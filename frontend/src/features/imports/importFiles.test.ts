// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { CANCELLED } from "../../blockeditor/importWalk";
import { targetPath, type ImportItem } from "../../library/importPlacement";
import {
  keepSectionsApart,
  MAX_IMPORT_BYTES,
  oneNoteItems,
  oneNoteNotebookName,
  READ_TOO_LARGE,
  readTextInPieces,
  selectImportFiles,
  textItem,
} from "./importFiles";
import type { ProduceRun } from "./importFiles";

const run = (found: string[] = []): ProduceRun => ({
  options: {},
  slicing: {},
  attachment: (page, a) => found.push(`${page}: ${a.name}`),
});

describe("import files", () => {
  it("takes the supported files, skips others and those too large, and stops at 2,000", () => {
    const picked = selectImportFiles([
      { name: "Plan.MD" },
      { name: "photo.jpg" },
      { name: "big.one", size: MAX_IMPORT_BYTES + 1 },
      { name: "edge.onepkg", size: MAX_IMPORT_BYTES },
      { name: "page.htm", size: 10 },
    ]);
    expect(picked.accepted.map((f) => f.name)).toEqual(["Plan.MD", "edge.onepkg", "page.htm"]);
    expect(picked.skipped).toEqual([
      { name: "photo.jpg", reason: "type" },
      { name: "big.one", reason: "tooLarge" },
    ]);
    const many = selectImportFiles(Array.from({ length: 2001 }, (_, i) => ({ name: `n${i}.txt` })));
    expect([many.accepted.length, many.truncated]).toEqual([2000, true]);
  });

  it.each([
    ["<title> Trip  plan </title><h1>Other</h1>", "Trip plan"],
    ["<body><h2>Packing</h2><p>socks</p></body>", "Packing"],
    ["<body><p>\n  \n  first line of text</p></body>", "first line of text"],
    [`<p>${"x".repeat(100)}</p>`, "x".repeat(80)],
    ["<body></body>", "saved page"],
  ])("titles the HTML file %j as %j", async (html, title) => {
    expect((await textItem("saved page.html", html, run())).title).toBe(title);
  });

  it("titles Markdown and text notes with the file name and converts their text", async () => {
    const item = await textItem("Shopping list.md", "# Milk\n- eggs", run());
    expect(item.title).toBe("Shopping list");
    expect(item.content).toContain("eggs");
  });

  it("reads the converter's sections as pages in order, with a title for untitled ones, and reports their attachments", async () => {
    const found: string[] = [];
    const items = await oneNoteItems(
      [
        {
          name: " Work ",
          pages: [
            { title: "Agenda", html: "<p>one</p>" },
            { title: " ", html: '<p>two</p><a href="plan%20b.xlsx" download>plan b.xlsx (2 KB)</a>' },
          ],
        },
        { name: "Home", pages: [{ title: "Garden", html: "<p>three</p>" }] },
      ],
      run(found),
    );
    expect(items.map((i) => [i.title, i.onenoteSection])).toEqual([
      ["Agenda", "Work"],
      ["Untitled Page", "Work"],
      ["Garden", "Home"],
    ]);
    expect(items[1].content).toBe("<p>two</p><p>📎 plan b.xlsx, 2 KB — not imported</p>");
    expect(found).toEqual(["Untitled Page: plan b.xlsx"]);
  });

  it("names a printout's file by the page's title from the converter's answer, which its HTML lacks", async () => {
    const found: string[] = [];
    const picture = (page: number, top: number) =>
      `<img src="data:image/png;base64,${btoa(`page ${page}`)}" alt="page ${page}" style="position: absolute; left: 0px; top: ${top}px;" />`;
    const file = (name: string) =>
      `<a class="attachment" href="data:application/octet-stream;base64,AAAA" download="${name}" data-size="1200000">` +
      `${name} <span class="attachment-size">(1.2 MB)</span></a>`;
    const own = "{8B115CF1-94D7-4A8B-9A0B-0C6E8D5B1A23}.xps";
    const items = await oneNoteItems(
      [
        {
          name: "Prints",
          pages: [
            { title: "Printed plan", html: file(own) + picture(2, 1200) + picture(1, 0) },
            { title: "", html: file(own) + picture(1, 0) },
          ],
        },
      ],
      run(found),
    );
    expect(items[0].content).toContain("<p>📎 Printed plan.xps, 1.2 MB — not imported</p>");
    // An untitled page keeps the name OneNote gave the file.
    expect(items[1].content).toContain(`<p>📎 ${own}, 1.2 MB — not imported</p>`);
    expect(found).toEqual(["Printed plan: Printed plan.xps", `Untitled Page: ${own}`]);
  });

  it("keeps each sub-page's level as the converter gives it, at most two deep", async () => {
    const levels = [0, 1, 2, 0, 1, 5, undefined];
    const items = await oneNoteItems(
      [{ name: "S", pages: levels.map((level, n) => ({ title: `p${n}`, html: "", level })) }],
      run(),
    );
    expect(items.map((i) => [i.title, i.pageLevel])).toEqual([
      ["p0", undefined],
      ["p1", 1],
      ["p2", 2],
      ["p3", undefined],
      ["p4", 1],
      ["p5", 2],
      ["p6", undefined],
    ]);
  });

  it.each([
    [
      "section groups, and notebooks where those share a place",
      [
        ["/in/Work/Open Notebook.onetoc2", "Section 1"],
        ["/in/Work/Open Notebook.onetoc2", "Section 1", ["Trips ", "2024"]],
        ["/in/Home.onepkg", "Section 1"],
        ["/in/Section 1.one", "Section 1"],
      ],
      ["Work / Section 1", "Work / Trips / 2024 / Section 1", "Home / Section 1", "Section 1"],
    ],
    [
      "one notebook alone: its sections at the top, its groups above them",
      [
        ["/in/Work/Open Notebook.onetoc2", "Section 1"],
        ["/in/Work/Open Notebook.onetoc2", "Section 1", ["Trips"]],
      ],
      ["Section 1", "Trips / Section 1"],
    ],
    [
      "single sections chosen from different folders: under as many of their folders as tell them apart",
      [
        ["/home/me/2023/Trips/Section 1.one", "Section 1"],
        ["/home/me/2024/Trips/Section 1.one", "Section 1"],
        ["/home/me/Work/Section 1.one", "Section 1"],
        ["/home/me/Work/Plans.one", "Plans"],
        ["Section 1.one", "Section 1"],
      ],
      ["2023 / Trips / Section 1", "2024 / Trips / Section 1", "Work / Section 1", "Plans", "Section 1"],
    ],
    [
      "a single section beside a notebook's section of its name",
      [
        ["/in/Work/Open Notebook.onetoc2", "Section 1"],
        ["/in/Home/Section 1.one", "Section 1"],
      ],
      ["Work / Section 1", "Section 1"],
    ],
    [
      "single sections from a folder that bears a notebook's name",
      [
        ["/in/Work/Open Notebook.onetoc2", "Section 1"],
        ["/home/me/Work/Section 1.one", "Section 1"],
        ["/home/me/Other/Section 1.one", "Section 1"],
      ],
      ["Work / Section 1", "me / Work / Section 1", "Other / Section 1"],
    ],
  ] as const)("keeps sections of one name apart: %s", async (_, files, expected) => {
    const items: ImportItem[] = [];
    for (const [path, name, groups] of files)
      items.push(
        ...(await oneNoteItems(
          [{ name, groups: groups && [...groups], pages: [{ title: "p", html: "" }] }],
          run(),
          path,
        )),
      );
    keepSectionsApart(items);
    const placement = { kind: "perFolder", notebookId: "", looseName: "Imported" } as const;
    expect(items.map((i) => targetPath(i, placement).join(" / "))).toEqual(expected);
  });

  it("names a page after the start of its first paragraph, on one line, where that paragraph is long", async () => {
    const found: string[] = [];
    const paragraph =
      "Minutes of the meeting with the printers about the autumn catalogue,\nthe paper, the colours and the dates " +
      "we agreed for the proofs and the delivery to the warehouse";
    const [item] = await oneNoteItems(
      [{ name: "Work", pages: [{ title: paragraph, html: '<a href="a.pdf" download>a.pdf</a>' }] }],
      run(found),
    );
    const title = "Minutes of the meeting with the printers about the autumn catalogue, the…";
    expect([...item.title].length).toBeLessThanOrEqual(80);
    expect([item.title, found]).toEqual([title, [`${title}: a.pdf`]]);
  });

  it.each([
    ["/home/me/Work notes/Open Notebook.onetoc2", "Work notes"],
    ["Trip 2024.onepkg", "Trip 2024"],
    ["/home/me/Work notes/Meetings.one", undefined],
  ])("takes the notebook name of %s", (path, expected) => {
    expect(oneNoteNotebookName(path)).toBe(expected);
  });

  describe("reading a file in pieces", () => {
    // "é" is two bytes, "☕" three and "😀" four: pieces of 3 and 4 bytes cut through each of them.
    const text = "café ☕ مرحبا 😀 end";
    const bytes = new TextEncoder().encode(text);
    const reader = (asked: number[][]) => async (offset: number, length: number) => {
      asked.push([offset, length]);
      return bytes.slice(offset, offset + length);
    };

    it.each([3, 4, bytes.length, bytes.length + 1])(
      "keeps characters cut between pieces of %i bytes",
      async (piece) => {
        const asked: number[][] = [];
        expect(await readTextInPieces(reader(asked), {}, piece)).toBe(text);
        // Each piece starts where the one before ended, and the read ends at the first short piece.
        expect(asked.map(([offset]) => offset)).toEqual(
          Array.from({ length: Math.floor(bytes.length / piece) + 1 }, (_, i) => i * piece),
        );
      },
    );

    it.each([
      [bytes.length, 4, true],
      [bytes.length, bytes.length, true],
      [bytes.length - 1, 4, false],
      [bytes.length - 1, bytes.length, false],
    ])("reads up to a limit of %i bytes in pieces of %i, not past it: %s", async (limit, piece, whole) => {
      const reading = readTextInPieces(reader([]), {}, piece, limit);
      if (whole) expect(await reading).toBe(text);
      else await expect(reading).rejects.toThrow(READ_TOO_LARGE);
    });

    it("stops between pieces once cancelled", async () => {
      const asked: number[][] = [];
      let cancelled = false;
      const read = async (offset: number, length: number) => {
        cancelled = offset >= 8;
        return reader(asked)(offset, length);
      };
      await expect(readTextInPieces(read, { isCancelled: () => cancelled }, 4)).rejects.toThrow(CANCELLED);
      expect(asked).toEqual([
        [0, 4],
        [4, 4],
        [8, 4],
      ]);
    });
  });
});
