// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { htmlNoteTitle, MAX_IMPORT_BYTES, oneNoteItems, oneNoteNotebookName, selectImportFiles, textItem } from "./importFiles";

describe("import files", () => {
  it("takes the supported files, skips others and those too large, and stops at 2,000", () => {
    const picked = selectImportFiles([
      { name: "Plan.MD" }, { name: "photo.jpg" }, { name: "big.one", size: MAX_IMPORT_BYTES + 1 },
      { name: "edge.onepkg", size: MAX_IMPORT_BYTES }, { name: "page.htm", size: 10 },
    ]);
    expect(picked.accepted.map((f) => f.name)).toEqual(["Plan.MD", "edge.onepkg", "page.htm"]);
    expect(picked.skipped).toEqual([{ name: "photo.jpg", reason: "type" }, { name: "big.one", reason: "tooLarge" }]);
    const many = selectImportFiles(Array.from({ length: 2001 }, (_, i) => ({ name: `n${i}.txt` })));
    expect([many.accepted.length, many.truncated]).toEqual([2000, true]);
  });

  it.each([
    ["<title> Trip  plan </title><h1>Other</h1>", "Trip plan"],
    ["<body><h2>Packing</h2><p>socks</p></body>", "Packing"],
    ["<body><p>\n  \n  first line of text</p></body>", "first line of text"],
    [`<p>${"x".repeat(100)}</p>`, "x".repeat(80)],
    ["<body></body>", "saved page"],
  ])("titles the HTML file %j as %j", (html, title) => {
    expect(htmlNoteTitle(html, "saved page.html")).toBe(title);
  });

  it("titles Markdown and text notes with the file name and converts their text", () => {
    const item = textItem("Shopping list.md", "# Milk\n- eggs");
    expect(item.title).toBe("Shopping list");
    expect(item.content).toContain("eggs");
  });

  it("reads the converter's sections as pages in order, with a title for untitled ones", () => {
    const items = oneNoteItems([
      { name: " Work ", pages: [{ title: "Agenda", html: "<p>one</p>" }, { title: " ", html: "<p>two</p>" }] },
      { name: "Home", pages: [{ title: "Garden", html: "<p>three</p>" }] },
    ]);
    expect(items.map((i) => [i.title, i.onenoteSection])).toEqual([["Agenda", "Work"], ["Untitled Page", "Work"], ["Garden", "Home"]]);
    expect(items[1].content).toContain("two");
  });

  it.each([
    ["/home/me/Work notes/Open Notebook.onetoc2", "Work notes"],
    ["Trip 2024.onepkg", "Trip 2024"],
    ["/home/me/Work notes/Meetings.one", undefined],
  ])("takes the notebook name of %s", (path, expected) => {
    expect(oneNoteNotebookName(path)).toBe(expected);
  });
});
