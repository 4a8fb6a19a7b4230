// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { convertForeignPage } from "../../blockeditor/importConvert";
import { MarkKind } from "../../blockeditor/model";
import { readNoteHtml } from "../../blockeditor/reader";
import { htmlForTheme, mirroredLightness, recolourForTheme, themeMapping } from "./themeRecolour";

describe("recolouring for the theme", () => {
  it.each([
    ["black", "#ffffff"],
    ["#1a1a1a", "#e5e5e5"],
    ["#0b6e99", "#66c9f4"],
    ["rgb(128, 0, 0)", "#ff7f7f"],
    ["#808080", "#7f7f7f"],
  ])("mirrors the lightness of %s to %s", (colour, mirrored) => {
    expect(mirroredLightness(colour)).toBe(mirrored);
  });

  it("is its own inverse for every colour", () => {
    for (let i = 0; i < 4096; i += 7) {
      const hex = `#${[i >> 8, (i >> 4) & 15, i & 15].map((n) => (n * 17).toString(16).padStart(2, "0")).join("")}`;
      expect(mirroredLightness(mirroredLightness(hex))).toBe(hex);
    }
  });

  it.each([
    ["dark", "text", ["#000000", "#ffffff", "#0b6e99"], { "#000000": "#ffffff", "#0b6e99": "#66c9f4" }],
    ["light", "text", ["#000000", "#ffffff", "#66c9f4"], { "#ffffff": "#000000", "#66c9f4": "#0b6e99" }],
    ["dark", "highlight", ["#fff3a3", "#333300"], { "#fff3a3": "#5c5000" }],
    ["light", "highlight", ["#fff3a3", "#5c5000"], { "#5c5000": "#fff3a3" }],
  ] as const)("on the %s theme, %s colours on the wrong side move", (theme, scope, colours, mapping) => {
    expect(themeMapping([...colours], theme, scope)).toEqual(mapping);
  });

  it("rewrites closed notes, goes through the editor for open ones, and switching back restores them", () => {
    const stored = '<p><span style="color:#000000">a</span><span style="background-color:#fff3a3">b</span></p>';
    const notes = [
      { id: "closed", content: stored },
      { id: "open", content: stored },
      { id: "plain", content: "<p>c</p>" },
    ];
    const saved: Record<string, string> = {};
    const editorCalls: unknown[] = [];
    const deps = {
      notes,
      openEditor: (id: string) =>
        id === "open" ? { recolour: (passes: unknown) => (editorCalls.push(passes), true) } : null,
      save: (id: string, html: string) => {
        saved[id] = html;
      },
    };
    expect(recolourForTheme("dark", deps)).toEqual(["closed", "open"]);
    expect(saved.closed).toBe(
      '<p><span style="color: #ffffff;">a</span><span style="background-color: #5c5000;">b</span></p>',
    );
    // Both passes reach the open editor at once, so they make one step of its history.
    expect(editorCalls).toEqual([
      [
        { mapping: { "#000000": "#ffffff" }, text: true, highlight: false, autoContrast: false },
        { mapping: { "#fff3a3": "#5c5000" }, text: false, highlight: true, autoContrast: false },
      ],
    ]);
    const back: Record<string, string> = {};
    recolourForTheme("light", {
      notes: [{ id: "closed", content: saved.closed }],
      openEditor: () => null,
      save: (id, html) => {
        back[id] = html;
      },
    });
    expect(back.closed).toBe(
      '<p><span style="color: #000000;">a</span><span style="background-color: #fff3a3;">b</span></p>',
    );
  });

  // A table as the converter writes a page copied from the web: shaded heading cells, dark text,
  // numbers set right; and a plain paragraph in black.
  const page =
    '<table><tr><td style="background: rgb(234, 236, 240); padding: 2pt;"><p style="text-align: center;">' +
    '<span style="color: rgb(32,33,34); font-weight: bold;">Rank</span></p></td>' +
    '<td style="padding: 2pt;"><p style="text-align: right;"><span style="color: rgb(32,33,34);">1,234</span></p></td>' +
    '</tr></table><p><span style="color: rgb(0,0,0);">Plain</span></p>';
  // Each block's settings and text colours: a table's per cell.
  const look = (html: string) =>
    readNoteHtml(html).map((r) => {
      const colours = (marks: { k: number; v?: string }[]) =>
        marks.filter((m) => m.k === MarkKind.Color).map((m) => m.v);
      return r.table ? r.table.cells.map((c) => [c.attr, ...colours(c.lines[0].marks)]) : colours(r.marks);
    });

  it("brings an imported page into its theme, shading and alignment kept, and a switch round-trips it", () => {
    const imported = convertForeignPage(page).html;
    const dark = htmlForTheme(imported, "dark");
    expect(look(dark)).toEqual([
      [
        ["align=2;bg=#0f1115", "#dddedf"],
        ["align=3", "#dddedf"],
      ],
      ["#ffffff"],
    ]);
    // Already light text on a light theme, or dark on a dark one, stays as it is.
    expect(htmlForTheme(dark, "dark")).toBe(dark);
    const light = htmlForTheme(dark, "light");
    expect(look(light)).toEqual([
      [
        ["align=2;bg=#eaecf0", "#202122"],
        ["align=3", "#202122"],
      ],
      ["#000000"],
    ]);
    expect(htmlForTheme(light, "dark")).toBe(dark);
  });
});
