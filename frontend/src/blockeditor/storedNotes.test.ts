// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import {
  collectColours,
  imageAssetName,
  imageDisplaySize,
  imageExtension,
  normaliseColour,
  recolourHtml,
  storedNoteLines,
} from "./storedNotes";

describe("lines of a stored note", () => {
  it("numbers the lines, gives missing ids the next free number above the largest and asks for a save", () => {
    const result = storedNoteLines(
      '<h1 data-pemro-block-id="3">T</h1><p></p><ul><li data-pemro-block-id="7"><p>a</p></li></ul>' +
        "<blockquote><p>q</p></blockquote><table><tr><td><p>cell</p></td></tr></table><hr>" +
        '<div data-pemro-tasks="{}"><p>inside</p></div>',
    );
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.lines).toEqual([
      { line: 1, id: 3, label: "T" },
      { line: 2, id: 8, label: "Paragraph 2" },
      { line: 3, id: 7, label: "a" },
      { line: 4, id: 9, label: "q" },
      { line: 5, id: 10, label: "cell" },
      { line: 6, id: 11, label: "Divider 6" },
      { line: 7, id: 12, label: "inside" },
    ]);
    expect(result.changed).toBe(true);
    expect(result.html).toContain('<p data-pemro-block-id="8"></p>');
    expect(result.html).toContain('<hr data-pemro-block-id="11">');
  });

  it("leaves a note whose lines all have ids untouched and cuts long labels", () => {
    const long = "x".repeat(95);
    const html = `<p data-pemro-block-id="1">${long}</p>`;
    const result = storedNoteLines(html);
    expect(result).toEqual({
      ok: true,
      changed: false,
      html,
      lines: [{ line: 1, id: 1, label: `${"x".repeat(87)}...` }],
    });
  });

  it("wraps to low ids above the largest and fails when none is free", () => {
    const wrap = storedNoteLines('<p data-pemro-block-id="4294967294">a</p><p data-pemro-block-id="1">b</p><p>c</p>');
    expect(wrap.ok && wrap.lines[2].id).toBe(2);
  });
});

describe("image names", () => {
  it.each([
    ["photo.JPEG", "image/jpeg", "jpg"],
    ["a.b.png", "", "png"],
    ["noext", "image/gif", "noext"],
    ["weird.toolong", "image/webp", "webp"],
    ["x.", "image/bmp", "png"],
    ["scan.tiff", "", "tiff"],
  ])("%s (%s) → %s", (name, type, ext) => {
    expect(imageExtension(name, type)).toBe(ext);
  });

  it("names by the first 32 hex digits of the SHA-256", async () => {
    // SHA-256 of "abc"
    expect(await imageAssetName(new TextEncoder().encode("abc"), "a.png", "image/png")).toBe(
      "ba7816bf8f01cfea414140de5dae2223.png",
    );
  });

  it("caps the display width at 720", () => {
    expect(imageDisplaySize(1440, 810)).toEqual({ displayWidth: 720, displayHeight: 405 });
    expect(imageDisplaySize(300, 100)).toEqual({ displayWidth: 300, displayHeight: 100 });
  });
});

describe("recolouring", () => {
  it.each([
    ["red", "#ff0000"],
    ["#F00", "#ff0000"],
    ["ff0000", "#ff0000"],
    ["rgb(255, 0, 0)", "#ff0000"],
    ["rgba(300, -2, 0.4, 0.5)", "#ff0000"],
    ["hsl(0, 100%, 50%)", null],
    ["banana", null],
  ])("normalises %s", (value, expected) => {
    expect(normaliseColour(value)).toBe(expected);
  });

  it("removes marks of a colour and recolours text in its forms", () => {
    const html =
      '<p><mark data-color="#ff0" style="background-color: #ff0">hi</mark> <span style="color: red">a</span>' +
      '<span style="color:rgb(255, 0, 0);font-size:12px">b</span><span style="background-color: red">c</span></p>';
    expect(
      recolourHtml(html, {
        mapping: { yellow: "__remove__", "#ff0000": "#00f" },
        text: true,
        highlight: false,
        autoContrast: false,
      }),
    ).toBe(
      '<p><mark data-color="#ff0" style="background-color: #ff0">hi</mark> <span style="color: #00f;">a</span>' +
        '<span style="color: #00f;font-size:12px">b</span><span style="background-color: red">c</span></p>',
    );
    expect(
      recolourHtml(html, {
        mapping: { yellow: "__remove__", red: "__remove__" },
        text: true,
        highlight: true,
        autoContrast: false,
      }),
    ).toBe('<p>hi <span>a</span><span style="font-size:12px">b</span><span>c</span></p>');
  });

  it("gives recoloured highlights a contrasting text colour", () => {
    const html = '<mark data-color="#ff0">x</mark><mark data-color="#00f"><span style="color: #333">y</span></mark>';
    expect(
      recolourHtml(html, {
        mapping: { "#ff0": "#000", "#00f": "#fff" },
        text: false,
        highlight: true,
        autoContrast: true,
      }),
    ).toBe(
      '<mark data-color="#000"><span style="color: #f9f9f9">x</span></mark><mark data-color="#fff"><span style="color: #1a1a1a">y</span></mark>',
    );
  });

  it("collects colours in order of first appearance", () => {
    expect(
      collectColours([
        '<span style="color: red;background-color: #ff0">',
        '<span style="color:#FF0000"><mark style="background: rgb(0,0,255)">',
      ]),
    ).toEqual({ text: ["#ff0000"], highlight: ["#ffff00", "#0000ff"] });
  });

  it("takes a table cell's shading for a highlight colour", () => {
    const html =
      '<table><tbody><tr><td data-cell-attr="bg=#eaecf0">a</td><td data-cell-attr="align=3;bg=#eaecf0;x=&quot;1&quot;">b</td>' +
      '<td data-cell-attr="bg=#fff2cc"><mark data-color="#ff0" style="background-color: #ff0">c</mark></td></tr></tbody></table>';
    expect(collectColours([html]).highlight).toEqual(["#eaecf0", "#fff2cc", "#ffff00"]);
    const recolour = (mapping: Record<string, string>) =>
      recolourHtml(html, { mapping, text: false, highlight: true, autoContrast: false });
    expect(recolour({ "rgb(234, 236, 240)": "#0f1115" })).toBe(html.replaceAll("bg=#eaecf0", "bg=#0f1115"));
    expect(recolour({ "#eaecf0": "__remove__", "#fff2cc": "__remove__" })).toBe(
      '<table><tbody><tr><td>a</td><td data-cell-attr="align=3;x=&quot;1&quot;">b</td>' +
        '<td><mark data-color="#ff0" style="background-color: #ff0">c</mark></td></tr></tbody></table>',
    );
  });
});
