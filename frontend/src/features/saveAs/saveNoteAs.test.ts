import { afterEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../host/notices";
import type { SaveDialogOptions } from "../../host/dialog";
import { defaultFileName, saveNoteAs, type SaveAsPorts } from "./saveNoteAs";

const NOTE = { title: "Trip <plan>", content: "<p>Pack <strong>boots</strong></p>", documentDirection: "rtl" as const };

function ports(answer: string | null, fail?: string) {
  const asked: SaveDialogOptions[] = [];
  const written = new Map<string, string>();
  const p: SaveAsPorts = {
    saveFile: async (options) => (asked.push(options ?? {}), answer),
    writeText: async (path, text) => {
      if (fail) throw new Error(fail);
      written.set(path, text);
    },
  };
  return { p, asked, written };
}

afterEach(() => noticeStore.setState({ notices: [] }));

describe("save as", () => {
  it.each([
    ["Groceries", "markdown", "Groceries.md"],
    ["  ", "html", "Untitled.html"],
    ["a/b: c?", "markdown", "a-b- c-.md"],
    ["..hidden", "html", "hidden.html"],
  ] as const)("offers %j as %s named %s", (title, format, name) => {
    expect(defaultFileName(title, format)).toBe(name);
  });

  it("writes the Markdown to the file the user named", async () => {
    const { p, asked, written } = ports("/home/u/trip.md");
    expect(await saveNoteAs(NOTE, "markdown", "en", p)).toBe("/home/u/trip.md");
    expect(asked).toEqual([{ defaultPath: "Trip -plan-.md", filters: [{ name: "Markdown", extensions: ["md"] }] }]);
    expect(written.get("/home/u/trip.md")).toBe("# Trip <plan>\n\nPack **boots**\n");
    expect(noticeStore.getState().notices.map((n) => n.kind)).toEqual(["success"]);
  });

  it("writes a standalone page with the note's direction and an escaped title", async () => {
    const { p, written } = ports("/home/u/trip.html");
    await saveNoteAs(NOTE, "html", "ar", p);
    const page = written.get("/home/u/trip.html")!;
    expect(page).toMatch(/^<!doctype html>\n<html lang="ar" dir="rtl">/);
    expect(page).toContain("<title>Trip &lt;plan&gt;</title>");
    expect(page).toContain("<style>");
    expect(page).toContain("<h1>Trip &lt;plan&gt;</h1>\n<p>Pack <strong>boots</strong></p>");
  });

  it("writes nothing when the dialog is cancelled, and reports a failed write", async () => {
    const cancelled = ports(null);
    expect(await saveNoteAs(NOTE, "markdown", "en", cancelled.p)).toBeNull();
    expect(cancelled.written.size).toBe(0);
    expect(noticeStore.getState().notices).toEqual([]);

    const failing = ports("/ro/x.md", "Permission denied (os error 13)");
    expect(await saveNoteAs(NOTE, "markdown", "en", failing.p)).toBeNull();
    expect(noticeStore.getState().notices.map((n) => [n.kind, n.detail])).toEqual([["error", "Permission denied"]]);
  });
});
