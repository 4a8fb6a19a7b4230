// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { EditorState } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { convertForeignPage } from "../../blockeditor/importConvert";
import { MarkKind, type BlockRecord } from "../../blockeditor/model";
import { nodeOfRecord, recordOfNode } from "../../blockeditor/pmConvert";
import { readNoteHtml } from "../../blockeditor/reader";
import { recolourRuns } from "../../blockeditor/recolourMarks";
import { schema } from "../../blockeditor/schema";
import type { RunRecolouring } from "../../blockeditor/storedNotes";
import { htmlForTheme, mirroredLightness, recolourForTheme, themeRuns, type Theme } from "./themeRecolour";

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
    const runs = themeRuns(theme, theme === "dark" ? "light" : "dark");
    const moved = Object.fromEntries(
      colours.flatMap((c) => {
        const to = scope === "text" ? runs.ink(c, null) : runs.ground(c);
        return to && to !== c ? [[c, to]] : [];
      }),
    );
    expect(moved).toEqual(mapping);
  });

  it("rewrites closed notes, goes through the editor for open ones, and switching back restores them", () => {
    const stored = '<p><span style="color:#000000">a</span><span style="background-color:#fff3a3">b</span></p>';
    const notes = [
      { id: "closed", content: stored },
      { id: "open", content: stored },
      { id: "plain", content: "<p>c</p>" },
    ];
    const saved: Record<string, string> = {};
    const editorCalls: RunRecolouring[] = [];
    const deps = {
      notes,
      openEditor: (id: string) =>
        id === "open" ? { recolour: (runs: unknown) => (editorCalls.push(runs as RunRecolouring), true) } : null,
      save: (id: string, html: string) => {
        saved[id] = html;
      },
    };
    expect(recolourForTheme("dark", deps)).toEqual(["closed", "open"]);
    expect(saved.closed).toBe(
      '<p><span style="color: #ffffff;">a</span><span style="background-color: #5c5000;">b</span></p>',
    );
    // The open editor is handed the whole recolouring at once, so it makes one step of its history.
    expect(editorCalls).toHaveLength(1);
    expect([editorCalls[0].ink("#000000", null), editorCalls[0].ground("#fff3a3")]).toEqual(["#ffffff", "#5c5000"]);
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

describe("the stored forms of a highlighted run", () => {
  it.each([
    ["a mark naming its colour only", '<p><mark data-color="#ffff00"><span style="color: #202122">9</span></mark></p>'],
    [
      "a mark with its style",
      '<p><mark style="background-color: #ffff00"><span style="color: #202122">9</span></mark></p>',
    ],
    ["the editor's span", '<p><span style="color:#202122;background-color:#ffff00">9</span></p>'],
    ["a colour around the mark", '<p><span style="color: #202122">8<mark data-color="#ffff00">9</mark></span></p>'],
  ])("%s keeps its dark ink on yellow on the dark theme", (_name, html) => {
    const runs = readNoteHtml(htmlForTheme(html, "dark"))[0];
    const nine = runs.text.indexOf("9");
    const ink = runs.marks.find((m) => m.k === MarkKind.Color && m.s <= nine && m.e > nine)?.v;
    expect(ink && rgbOf(ink).join()).toBe("32,33,34");
  });
});

// WCAG's contrast, worked out here rather than taken from the page's code.
function rgbOf(colour: string): number[] {
  const hex = /^#([0-9a-f]{6})$/i.exec(colour);
  if (hex) return [0, 2, 4].map((i) => parseInt(hex[1].slice(i, i + 2), 16));
  const rgb = /^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)/i.exec(colour);
  if (rgb) return rgb.slice(1, 4).map(Number);
  throw new Error(`not a colour the table uses: ${colour}`);
}
function wcag(a: string, b: string): number {
  const lum = (c: string) => {
    const [r, g, bl] = rgbOf(c).map((v) => {
      const x = v / 255;
      return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The page and the ink of each theme, as the style sheet sets them.
const STYLE = readFileSync(join(__dirname, "../../style.css"), "utf8");
function themeLook(theme: Theme): { page: string; ink: string } {
  const block = /(:root(?:\.dark)?)\s*\{([^}]*)\}/g;
  for (const [, selector, body] of STYLE.matchAll(block)) {
    if ((selector === ":root.dark") !== (theme === "dark")) continue;
    const token = (name: string) => new RegExp(`--${name}:\\s*(#[0-9a-f]{6})`, "i").exec(body)![1];
    return { page: token("bg"), ink: token("text") };
  }
  throw new Error("no theme block");
}

interface DrawnRun {
  text: string;
  ink: string;
  ground: string;
}

/** What each run of text is drawn in and on, in `theme`: its colour, and its highlight, cell shading or the page. */
function drawnRuns(records: BlockRecord[], theme: Theme): DrawnRun[] {
  const look = themeLook(theme);
  const runs: DrawnRun[] = [];
  const ofLine = (
    line: { text: string; marks: { k: number; s: number; e: number; v: string }[] },
    shading: string | null,
  ) => {
    const points = [...new Set([0, line.text.length, ...line.marks.flatMap((m) => [m.s, m.e])])].sort((a, b) => a - b);
    for (let i = 0; i + 1 < points.length; i++) {
      const [s, e] = [points[i], points[i + 1]];
      const text = line.text.slice(s, e);
      if (!text.trim()) continue;
      const over = (k: number) => line.marks.find((m) => m.k === k && m.s <= s && m.e >= e)?.v;
      const hex = (c: string) =>
        `#${rgbOf(c)
          .map((v) => v.toString(16).padStart(2, "0"))
          .join("")}`;
      runs.push({
        text,
        ink: hex(over(MarkKind.Color) ?? look.ink),
        ground: hex(over(MarkKind.Highlight) ?? shading ?? look.page),
      });
    }
  };
  for (const r of records) {
    if (r.table)
      for (const cell of r.table.cells) {
        const shading = /(?:^|;)bg=([^;]+)/.exec(cell.attr)?.[1] ?? null;
        cell.lines.forEach((l) => ofLine(l, shading));
      }
    else ofLine(r, null);
  }
  return runs;
}

describe("every run reads on what it is drawn on", () => {
  // Dark neutral inks are the ones a switch only mirrors and brings back.
  const INKS: [string, string | null, boolean][] = [
    ["dark grey text", "rgb(32,33,34)", true],
    ["black text", "#000000", true],
    ["text in the theme's ink", null, true],
    ["light text", "#f2f2f2", false],
    ["blue text", "#0b6e99", false],
    ["red text", "#e03e3e", false],
    ["pure blue text", "#0000ff", false],
    ["grey text", "#787774", false],
  ];
  // A ground that "stays" is the same on both themes; a "pale" one is darkened on the dark theme;
  // a "dark" one written for the light theme stays dark there and is lightened on the way back, as
  // a switch cannot tell it from one it darkened.
  const cell = (background: string, run: string) =>
    `<table><tr><td style="background: ${background};"><p>${run}</p></td></tr></table>`;
  const lit = (background: string, run: string) => `<span style="background-color: ${background};">${run}</span>`;
  const GROUNDS: [string, (run: string) => string, "stays" | "pale" | "dark"][] = [
    ["on yellow", (run) => `<p>${lit("rgb(255,255,0)", run)}</p>`, "stays"],
    ["on green", (run) => `<p>${lit("rgb(0,255,0)", run)}</p>`, "stays"],
    ["on red", (run) => `<p>${lit("rgb(255,0,0)", run)}</p>`, "stays"],
    ["in a yellow cell", (run) => cell("rgb(255,255,0)", run), "stays"],
    ["on yellow in a shaded cell", (run) => cell("rgb(234, 236, 240)", lit("rgb(255,255,0)", run)), "stays"],
    ["on a light highlight", (run) => `<p>${lit("#fff3a3", run)}</p>`, "pale"],
    ["in a shaded cell", (run) => cell("rgb(234, 236, 240)", run), "pale"],
    ["on the page", (run) => `<p>${run}</p>`, "pale"],
    ["on a dark highlight", (run) => `<p>${lit("#1f3a5f", run)}</p>`, "dark"],
    ["in a dark cell", (run) => cell("#333333", run), "dark"],
  ];
  const CASES = GROUNDS.flatMap(([ground, page, kind]) =>
    INKS.map(([ink, colour, plain]) => [
      `${ink} ${ground}`,
      page(colour ? `<span style="color: ${colour};">85,755</span>` : "85,755"),
      kind === "stays" || (kind === "pale" && plain),
    ]),
  ) as [string, string, boolean][];

  // A closed note is rewritten in its file; an open one through its editor.
  const switched = (records: BlockRecord[], html: string, theme: Theme, open: boolean) => {
    if (!open) {
      let saved = html;
      recolourForTheme(theme, {
        notes: [{ id: "n", content: html }],
        openEditor: () => null,
        save: (_id, h) => (saved = h),
      });
      return { records: readNoteHtml(saved), html: saved };
    }
    let state = EditorState.create({ schema, doc: schema.nodes.doc.create(null, records.map(nodeOfRecord)) });
    recolourForTheme(theme, {
      notes: [{ id: "n", content: html }],
      openEditor: () => ({
        recolour: (runs) => {
          const tr = state.tr;
          const changed = recolourRuns(tr, runs as RunRecolouring);
          state = state.apply(tr);
          return changed;
        },
      }),
      save: () => {},
    });
    const out: BlockRecord[] = [];
    state.doc.forEach((node) => out.push(recordOfNode(node)));
    return { records: out, html };
  };

  it.each(CASES)("%s", (_name, page, returns) => {
    const authored = convertForeignPage(page).html;
    const original = drawnRuns(readNoteHtml(authored), "light");
    expect(original).toHaveLength(1);
    // The author's own colours on the light theme set the floor: 4.5:1, or what they give when less.
    const floor = Math.min(4.5, wcag(original[0].ink, original[0].ground));
    const reads = (records: BlockRecord[], theme: Theme, step: string) => {
      const [run] = drawnRuns(records, theme);
      const ratio = wcag(run.ink, run.ground);
      expect(ratio, `${step}: ${run.ink} on ${run.ground} is ${ratio.toFixed(2)}:1`).toBeGreaterThanOrEqual(floor);
      return run;
    };
    for (const theme of ["dark", "light"] as const)
      reads(readNoteHtml(htmlForTheme(authored, theme)), theme, `imported on the ${theme} theme`);
    for (const open of [false, true]) {
      const how = open ? "open" : "closed";
      const dark = switched(readNoteHtml(authored), authored, "dark", open);
      reads(dark.records, "dark", `${how}, switched to dark`);
      const light = switched(dark.records, dark.html, "light", open);
      const back = reads(light.records, "light", `${how}, switched back to light`);
      const again = switched(light.records, light.html, "dark", open);
      reads(again.records, "dark", `${how}, switched to dark again`);
      // Colours the switch only mirrored or kept come back as the author set them; those it had to
      // take toward white or black come back readable rather than as they were.
      if (returns) expect(back, `${how}, back to light`).toEqual(original[0]);
    }
  });
});
