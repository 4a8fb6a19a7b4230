import { describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { parseImportLine } from "./importText";
import { encodeBlock, line, type BlockRecord } from "./model";
import {
  addColumn,
  addRow,
  cellText,
  hasHeader,
  nextCell,
  removeColumn,
  removeRow,
  setCellLines,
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
      "cell lines",
      (r) => setCellLines(r, 3, [line(K.Paragraph, "x")]),
      [
        ["a", "b"],
        ["c", "x"],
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

  it("gives one cell new lines and keeps the records of the others", () => {
    const r = base();
    const next = setCellLines(r, 1, [line(K.BulletItem, "b"), line(K.BulletItem, "e")]);
    expect(next.table!.cells.filter((c, i) => c !== r.table!.cells[i])).toHaveLength(1);
    expect(next.table!.cells[1].lines.map((l) => l.kind)).toEqual([K.BulletItem, K.BulletItem]);
    expect(setCellLines(r, 1, r.table!.cells[1].lines)).toBe(r);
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
});
