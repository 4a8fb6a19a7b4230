import { describe, expect, it } from "vitest";
import { EditorState } from "prosemirror-state";
import { clearedMarkerStyle, withMarkerSetting } from "./markerEditor";
import { MARKER_SEPARATOR as S } from "./model";
import { BlockKind } from "./engineLoader";
import { parseImportLine } from "./importText";
import { line, MarkKind } from "./model";
import { nodeOfRecord } from "./pmConvert";
import { recolourMarks } from "./recolourMarks";
import { schema } from "./schema";
import { playerAddress } from "./videoPlayer";

describe("marker style settings", () => {
  it.each([
    ["a colour alone is written as a colour", "", "c", "#e03e3e", `${S}color:#e03e3e`],
    ["a second setting makes a settings list", `◦${S}color:#e03e3e`, "b", true, `◦${S}style:c=%23e03e3e;b=1`],
    ["turning a toggle off drops it", `${S}style:c=%23e03e3e;b=1`, "b", false, `${S}color:#e03e3e`],
    [
      "the last setting removed leaves the base",
      `ordered-style:dash${S}color:red`,
      "c",
      undefined,
      "ordered-style:dash",
    ],
    ["a size is clamped", "", "s", 200, `${S}style:s=72`],
    ["a colour that fails its check is dropped", "", "c", "url(x)", ""],
  ] as const)("%s", (_name, attr, key, value, expected) => {
    expect(withMarkerSetting(attr, key, value as never)).toBe(expected);
  });

  it("clearing keeps the heading level the item was made from", () => {
    expect(clearedMarkerStyle(`alpha:upper${S}style:c=red;i=1;hd=2`)).toBe(`alpha:upper${S}style:hd=2`);
    expect(clearedMarkerStyle(`1${S}color:red`)).toBe("1");
  });
});

describe("video player address", () => {
  it.each([
    [
      { provider: "youtube", videoId: "dQw4w9WgXcQ" },
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1&rel=0",
    ],
    [{ provider: "vimeo", videoId: "76979871" }, "https://player.vimeo.com/video/76979871?autoplay=1&dnt=1"],
    [{ provider: "youtube", videoId: "../../evil?x=1" }, null],
    [{ provider: "vimeo", videoId: "1 2" }, null],
  ] as const)("%o plays from %s", (video, address) => {
    expect(playerAddress(video)).toBe(address);
  });
});

describe("recolouring the open note's marks", () => {
  const { color, highlight } = schema.marks;
  const doc = schema.nodes.doc.create(null, [
    schema.nodes.paragraph.create(null, [
      schema.text("red", [color.create({ value: "rgb(255, 0, 0)" })]),
      schema.text("lit", [highlight.create({ value: "yellow" })]),
      schema.text("plain"),
    ]),
  ]);
  const marksOf = (state: EditorState) => {
    const out: string[] = [];
    state.doc.descendants((n) => {
      if (n.isText) out.push(`${n.text}:${n.marks.map((m) => `${m.type.name}=${m.attrs.value}`).join(",")}`);
    });
    return out;
  };
  const run = (options: Parameters<typeof recolourMarks>[1]) => {
    const state = EditorState.create({ schema, doc });
    const tr = state.tr;
    const changed = recolourMarks(tr, options);
    return { changed, marks: marksOf(state.apply(tr)) };
  };

  it.each([
    [
      "text colours by any form",
      { mapping: { red: "#0000ff" }, text: true, highlight: false, autoContrast: false },
      ["red:color=#0000ff", "lit:highlight=yellow", "plain:"],
      true,
    ],
    [
      "a removed highlight",
      { mapping: { "#ffff00": "__remove__" }, text: false, highlight: true, autoContrast: false },
      ["red:color=rgb(255, 0, 0)", "litplain:"],
      true,
    ],
    [
      "a new highlight with its contrast text colour",
      { mapping: { "#ff0": "#000080" }, text: false, highlight: true, autoContrast: true },
      ["red:color=rgb(255, 0, 0)", "lit:color=#f9f9f9,highlight=#000080", "plain:"],
      true,
    ],
    [
      "a scope left out is left alone",
      { mapping: { red: "#0000ff", yellow: "#000000" }, text: false, highlight: false, autoContrast: false },
      ["red:color=rgb(255, 0, 0)", "lit:highlight=yellow", "plain:"],
      false,
    ],
  ] as const)("changes %s", (_name, options, marks, changed) => {
    const result = run({ ...options, mapping: { ...options.mapping } });
    expect(result.marks).toEqual(marks);
    expect(result.changed).toBe(changed);
  });

  it("changes the marks and the shading of table cells too", () => {
    const cellLine = line(BlockKind.Paragraph, "abcdef", {
      marks: [
        { k: MarkKind.Color, s: 0, e: 6, v: "#000000" },
        { k: MarkKind.Highlight, s: 2, e: 4, v: "#fff3a3" },
      ],
    });
    const table = nodeOfRecord(
      line(BlockKind.Table, "", {
        id: 3,
        table: { rows: 1, cols: 1, cells: [{ attr: "align=3;bg=#fff3a3", lines: [cellLine] }] },
      }),
    );
    const state = EditorState.create({ schema, doc: schema.nodes.doc.create(null, [table]) });
    const tr = state.tr;
    expect(
      recolourMarks(tr, {
        mapping: { "#fff3a3": "#000080", black: "#ffffff" },
        text: true,
        highlight: true,
        autoContrast: true,
      }),
    ).toBe(true);
    const [cell] = parseImportLine(state.apply(tr).doc.child(0).attrs.record).table!.cells;
    // The cell's shading is a highlight colour too.
    expect(cell.attr).toBe("align=3;bg=#000080");
    const marks = cell.lines[0].marks;
    expect(marks.map((m) => `${m.k}:${m.s}-${m.e}:${m.v}`).sort()).toEqual([
      "6:0-2:#ffffff",
      "6:2-4:#f9f9f9",
      "6:4-6:#ffffff",
      "7:2-4:#000080",
    ]);
  });
});
