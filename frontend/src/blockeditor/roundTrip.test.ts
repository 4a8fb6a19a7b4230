// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { line, type BlockRecord } from "./model";
import { notePieces, readNoteHtml } from "./reader";
import { pieceCuts } from "./notePieces";
import { editingSize } from "./largeNotes";
import { documentLines, storedNoteLines, type StoredLine } from "./storedNotes";
import { generateDocument } from "../../test/roundTrip";
import { documentOf, engineBuilt, loadTestEngine } from "../../test/testEngine";
import { writeNoteHtml } from "./writer";

function write(records: BlockRecord[]): string {
  const doc = documentOf(records);
  try {
    return writeNoteHtml(doc);
  } finally {
    doc.free();
  }
}

describe.skipIf(!engineBuilt)("writer and reader round trip", () => {
  beforeAll(loadTestEngine);

  it.each(Array.from({ length: 40 }, (_, i) => i + 1))("seed %i: writer(reader(writer(d))) = writer(d)", (seed) => {
    const first = write(generateDocument(seed));
    expect(write(readNoteHtml(first))).toBe(first);
  });

  it.each(Array.from({ length: 40 }, (_, i) => i + 1))(
    "seed %i: the writer's note read in pieces is read as whole",
    (seed) => {
      const html = write(generateDocument(seed));
      expect([...pieceCuts(html, 1)].length).toBeGreaterThan(0);
      let records: BlockRecord[] = [];
      for (const piece of notePieces(html, undefined, 1))
        records = piece.first ? piece.records : [...records, ...piece.records];
      expect(records).toEqual(readNoteHtml(html));
    },
  );

  it.each(Array.from({ length: 40 }, (_, i) => i + 1))("seed %i: the engine's lines are the stored note's", (seed) => {
    const doc = documentOf(generateDocument(seed));
    try {
      const stored = storedNoteLines(writeNoteHtml(doc));
      const strip = (lines: StoredLine[]) => lines.map(({ line, id }) => ({ line, id }));
      expect(stored.ok && strip(stored.lines)).toEqual(strip(documentLines(doc)));
    } finally {
      doc.free();
    }
  });

  // A note written without block ids (by hand, or by another program) gets one on every line at
  // its first save: a note just editable must stay so.
  it.each(Array.from({ length: 10 }, (_, i) => i + 1))(
    "seed %i: a save giving every line an id keeps the editing size",
    (seed) => {
      const withoutIds = write(generateDocument(seed)).replace(/ data-pemro-block-id="\d+"/g, "");
      const saved = write(readNoteHtml(withoutIds));
      expect(saved.length).toBeGreaterThan(withoutIds.length);
      expect(editingSize(saved)).toBe(editingSize(withoutIds));
    },
  );

  it.each([
    ["a chosen emoji is kept", "🔥", "🔥"],
    ["an emoji with a variation selector is kept", "⚠️", "⚠️"],
    ["the default bulb is not written", "💡", ""],
    ["markup is not an emoji", "<b>", ""],
    ["a long text is not an emoji", "a".repeat(17), ""],
  ])("callout emoji: %s", (_name, attr, kept) => {
    const [callout] = readNoteHtml(write([line(BlockKind.Callout, "c", { id: 1, attr })]));
    expect(callout).toMatchObject({ kind: BlockKind.Callout, attr: kept });
  });
});
