import { describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { parseImportLine } from "./importText";
import { MarkKind, encodeBlock, line, type BlockRecord } from "./model";
import {
  addColumn,
  addRow,
  cellText,
  hasHeader,
  nextCell,
  removeColumn,
  removeRow,
  setCellLines,
  setCellText,
  toggleHeader,
} from "./tableEdit";

const K = BlockKind;

function table(rows: string[][], attr = "header=1"): BlockRecord {
  return line(K.Table, "", {
    id: 7,
    attr,
    table: {
      rows: rows.length,
      cols: rows[0].length,
      cells: rows.flat().map((t) => ({ attr: "", lines: [line(K.Paragraph, t)] })),
    },
  });
}

function grid(r: BlockRecord): string[][] {
  const t = r.table!;
  return Array.from({ length: t.rows }, (_, row) => t.cells.slice(row * t.cols, (row + 1) * t.cols).map(cellText));
}

describe("table editing", () => {
  const base = () =>
    table(
      [
        ["a", "b"],
        ["c", "d"],
      ],
      "header=1;cols=100,200;rows=0,30",
    );
  const cases: [string, (r: BlockRecord) => BlockRecord, string[][], string][] = [
    [
      "cell text",
      (r) => setCellText(r, 3, "x"),
      [
        ["a", "b"],
        ["c", "x"],
      ],
      "header=1;cols=100,200;rows=0,30",
    ],
    [
      "line breaks in a cell become spaces",
      (r) => setCellText(r, 0, "p\nq"),
      [
        ["p q", "b"],
        ["c", "d"],
      ],
      "header=1;cols=100,200;rows=0,30",
    ],
    [
      "row in the middle",
      (r) => addRow(r, 1),
      [
        ["a", "b"],
        ["", ""],
        ["c", "d"],
      ],
      "header=1;cols=100,200;rows=0,0,30",
    ],
    [
      "row at the end",
      (r) => addRow(r, 9),
      [
        ["a", "b"],
        ["c", "d"],
        ["", ""],
      ],
      "header=1;cols=100,200;rows=0,30,0",
    ],
    ["remove first row", (r) => removeRow(r, 0), [["c", "d"]], "header=1;cols=100,200;rows=30"],
    [
      "column in the middle",
      (r) => addColumn(r, 1),
      [
        ["a", "", "b"],
        ["c", "", "d"],
      ],
      "header=1;cols=100,120,200;rows=0,30",
    ],
    ["remove last column", (r) => removeColumn(r, 1), [["a"], ["c"]], "header=1;cols=100;rows=0,30"],
    [
      "header off",
      toggleHeader,
      [
        ["a", "b"],
        ["c", "d"],
      ],
      "cols=100,200;rows=0,30",
    ],
    [
      "header back on",
      (r) => toggleHeader(toggleHeader(r)),
      [
        ["a", "b"],
        ["c", "d"],
      ],
      "header=1;cols=100,200;rows=0,30",
    ],
    ["the last row stays", (r) => removeRow(removeRow(r, 0), 0), [["c", "d"]], "header=1;cols=100,200;rows=30"],
    [
      "the last column stays",
      (r) => removeColumn(removeColumn(r, 0), 0),
      [["b"], ["d"]],
      "header=1;cols=200;rows=0,30",
    ],
    [
      "row out of range",
      (r) => removeRow(r, 5),
      [
        ["a", "b"],
        ["c", "d"],
      ],
      "header=1;cols=100,200;rows=0,30",
    ],
  ];
  it.each(cases)("%s", (_name, edit, expected, attr) => {
    const r = edit(base());
    expect(grid(r)).toEqual(expected);
    expect(r.attr).toBe(attr);
    expect(r.table!.cells).toHaveLength(r.table!.rows * r.table!.cols);
    // The edited grid survives the import text the engine takes.
    expect(grid(parseImportLine(encodeBlock(r)))).toEqual(expected);
  });

  it("leaves width lists whose count is off untouched", () => {
    expect(addColumn(table([["a"]], "cols=50,60"), 1).attr).toBe("cols=50,60");
  });

  it("keeps a cell line's fields and clips its marks to the new text", () => {
    const r = table([["hello"]], "");
    r.table!.cells[0].lines[0] = line(K.Heading2, "hello", {
      dir: 2,
      marks: [
        { k: MarkKind.Bold, s: 0, e: 5, v: "" },
        { k: MarkKind.Italic, s: 3, e: 5, v: "" },
      ],
    });
    const cell = setCellText(r, 0, "he").table!.cells[0].lines[0];
    expect(cell).toMatchObject({
      kind: K.Heading2,
      dir: 2,
      text: "he",
      marks: [{ k: MarkKind.Bold, s: 0, e: 2, v: "" }],
    });
  });

  it("does not flatten a cell of several lines or a list", () => {
    const r = table([["a"]], "");
    r.table!.cells[0].lines = [line(K.BulletItem, "x"), line(K.BulletItem, "y")];
    expect(setCellText(r, 0, "z")).toBe(r);
  });

  it.each([
    [0, false, 1],
    [3, false, null],
    [0, true, null],
    [2, true, 1],
  ] as const)("Tab from cell %i (back: %s) goes to %s", (cell, back, expected) => {
    expect(nextCell(base().table!, cell, back)).toBe(expected);
  });

  it("reads the header entry among others", () => {
    expect([hasHeader(table([["a"]], "noborder=1;header=1")), hasHeader(table([["a"]], "header=0"))]).toEqual([
      true,
      false,
    ]);
  });

  describe("a cell of several lines", () => {
    const bold = { k: MarkKind.Bold, s: 0, e: 4, v: "" };
    const cellOf = (lines: BlockRecord[]) => {
      const r = table([["x"]], "");
      r.table!.cells[0].lines = lines;
      return r;
    };
    const lines = () => [
      line(K.Heading2, "Milk", { marks: [bold] }),
      line(K.TaskItem, "buy", { attr: "1" }),
      line(K.BulletItem, "eggs", { attr: "▪" }),
    ];
    const cases: [string, string, [BlockKind, string, string][]][] = [
      [
        "Enter after a list item adds an item of that list",
        "Milk\nbuy\neggs\nham",
        [
          [K.Heading2, "Milk", ""],
          [K.TaskItem, "buy", "1"],
          [K.BulletItem, "eggs", "▪"],
          [K.BulletItem, "ham", "▪"],
        ],
      ],
      [
        "a new task starts unticked",
        "Milk\nbuy\nsell\neggs",
        [
          [K.Heading2, "Milk", ""],
          [K.TaskItem, "buy", "1"],
          [K.TaskItem, "sell", ""],
          [K.BulletItem, "eggs", "▪"],
        ],
      ],
      [
        "Enter after a heading adds a paragraph",
        "Milk\nnote\nbuy\neggs",
        [
          [K.Heading2, "Milk", ""],
          [K.Paragraph, "note", ""],
          [K.TaskItem, "buy", "1"],
          [K.BulletItem, "eggs", "▪"],
        ],
      ],
      [
        "a removed line goes, the others keep their kinds",
        "Milk\neggs",
        [
          [K.Heading2, "Milk", ""],
          [K.BulletItem, "eggs", "▪"],
        ],
      ],
      [
        "a changed line keeps its kind",
        "Milk\nbuy two\neggs",
        [
          [K.Heading2, "Milk", ""],
          [K.TaskItem, "buy two", "1"],
          [K.BulletItem, "eggs", "▪"],
        ],
      ],
    ];
    it.each(cases)("%s", (_name, text, expected) => {
      const r = setCellLines(cellOf(lines()), 0, text);
      const back = parseImportLine(encodeBlock(r)).table!.cells[0].lines;
      expect(back.map((l) => [l.kind, l.text, l.attr])).toEqual(expected);
      expect(back[0].marks).toEqual([bold]);
    });

    it("clips the marks of a shortened line and leaves a cell holding a picture alone", () => {
      const r = setCellLines(cellOf(lines()), 0, "Mi\nbuy\neggs");
      expect(r.table!.cells[0].lines[0].marks).toEqual([{ ...bold, e: 2 }]);
      const picture = cellOf([line(K.Image, "", { attr: '{"src":"asset://a.png"}' }), line(K.Paragraph, "c")]);
      expect(setCellLines(picture, 0, "x")).toBe(picture);
      expect(setCellLines(cellOf(lines()), 0, "Milk\nbuy\neggs").table!.cells[0].lines).toEqual(lines());
    });
  });
});
