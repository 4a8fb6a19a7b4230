import { describe, expect, it } from "vitest";
import { dayFolder, legacyName, noteRelativePath, readableFileName, sanitizeName, uniqueName } from "./paths";

describe("note file names", () => {
  it.each([
    ["Meeting: 10/12", "Meeting 10 12"],
    ["a..b", "a\u2026b"],
    ["....", "\u2026"],
    [". . .", "Untitled"],
    ["con", "con_"],
    ["LPT1.txt", "LPT1.txt_"],
    ["  tabs\tand\nlines  ", "tabs and lines"],
    ["x".repeat(70), "x".repeat(60)],
  ])("%j becomes %j", (title, name) => {
    expect(readableFileName(title)).toBe(name);
  });

  it("cuts long names at whole characters, never inside a surrogate pair", () => {
    expect(sanitizeName("a" + "😀".repeat(3), 4)).toBe("a😀");
  });

  it("adds a piece of the id when a name is taken, then a longer one", () => {
    const id = "3f2a9c1e-77aa-4bcd-9e01-0123456789ab";
    expect(uniqueName("Notes", id, new Set())).toBe("Notes");
    expect(uniqueName("Notes", id, new Set(["notes"]))).toBe("Notes (3f2a9c)");
    expect(uniqueName("Notes", id, new Set(["notes", "notes (3f2a9c)"]))).toBe("Notes (3f2a9c1e77aa)");
  });

  it("files a note under its UTC creation day", () => {
    const created = Date.UTC(2025, 2, 2, 23, 30);
    expect(dayFolder(created)).toBe("2025-03-02");
    expect(noteRelativePath("Work", "Ideas", { title: "x", createdAt: created, fileName: "Meeting 10 12" }))
      .toBe("Work/Ideas/2025-03-02/Meeting 10 12.md");
    expect(legacyName({ title: "Café notes", createdAt: created })).toBe("Caf notes");
    expect(legacyName({ title: "¿?", createdAt: 42 })).toBe("untitled-42");
  });
});
