import { afterEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../host/notices";
import type { SaveDialogOptions } from "../../host/dialog";
import { defaultFileName, saveNoteAs, type SaveAsPorts } from "./saveNoteAs";

const NOTE = { title: "Trip <plan>", content: "<p>Pack <strong>boots</strong></p>", documentDirection: "rtl" as const };

const PNG = "asset://0123456789abcdef0123456789abcdef.png";
const SVG = "asset://fedcba9876543210fedcba9876543210.svg";
const PICTURES: Record<string, Uint8Array> = {
  [PNG]: new Uint8Array([137, 80, 78, 71]),
  [SVG]: new TextEncoder().encode("<svg/>"),
};

function ports(answer: string | null, fail?: string) {
  const asked: SaveDialogOptions[] = [];
  const written = new Map<string, string>();
  const beside = new Map<string, Uint8Array>();
  const p: SaveAsPorts = {
    saveFile: async (options) => (asked.push(options ?? {}), answer),
    writeText: async (path, text) => {
      if (fail) throw new Error(fail);
      written.set(path, text);
    },
    readPicture: async (ref) => {
      if (!PICTURES[ref]) throw new Error(`${ref} is missing`);
      return PICTURES[ref];
    },
    writeBeside: async (path, name, bytes) => {
      const folder = `${path.slice(path.lastIndexOf("/") + 1).replace(/\.[^.]*$/, "")}_files`;
      beside.set(`${folder}/${name}`, bytes);
      return `${folder}/${name}`;
    },
  };
  return { p, asked, written, beside };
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
    expect(written.get("/home/u/trip.md")).toBe("# Trip \\<plan>\n\nPack **boots**\n");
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

  it("writes the pictures beside the Markdown and links them relatively; the page carries them inside", async () => {
    const note = {
      ...NOTE,
      content: `<p><img src="${PNG}" alt="map"></p><p><img src="${SVG}" alt="plan"><img src="${PNG}" alt="again"></p>`,
    };
    const markdown = ports("/home/u/my trip #2.md");
    await saveNoteAs(note, "markdown", "en", markdown.p);
    expect([...markdown.beside.keys()]).toEqual([
      "my trip #2_files/0123456789abcdef0123456789abcdef.png",
      "my trip #2_files/fedcba9876543210fedcba9876543210.svg",
    ]);
    expect(markdown.written.get("/home/u/my trip #2.md")).toContain(
      "![map](my%20trip%20%232_files/0123456789abcdef0123456789abcdef.png)",
    );
    expect(markdown.written.get("/home/u/my trip #2.md")).not.toContain("asset://");

    const page = ports("/home/u/trip.html");
    await saveNoteAs(note, "html", "en", page.p);
    const html = page.written.get("/home/u/trip.html")!;
    expect(html).toContain('<img src="data:image/png;base64,iVBORw==" alt="map">');
    expect(html).toContain('<img src="data:image/svg+xml;base64,PHN2Zy8+" alt="plan">');
    expect(html).not.toContain("asset://");
    expect(page.beside.size).toBe(0);
  });

  it("says how many pictures could not be saved with the note", async () => {
    const gone = "asset://00000000000000000000000000000000.png";
    const { p, written } = ports("/home/u/trip.md");
    await saveNoteAs(
      { ...NOTE, content: `<p><img src="${gone}" alt="x"><img src="${PNG}" alt="y"></p>` },
      "markdown",
      "en",
      p,
    );
    expect(written.get("/home/u/trip.md")).toContain("![y](trip_files/");
    expect(noticeStore.getState().notices.map((n) => [n.kind, n.text, n.more])).toEqual([
      ["warning", "saveAsSavedText", { text: "saveAsPicturesMissing", params: { count: 1 } }],
    ]);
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
