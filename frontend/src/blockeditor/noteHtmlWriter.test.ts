import { beforeAll, describe, expect, it } from "vitest";
import { noteHtmlWriter } from "./noteHtmlWriter";
import { writeNoteHtml } from "./writer";
import { EDIT_NAMES, randomEdit, randomOf } from "../../test/blockEdits";
import { generateDocument } from "../../test/roundTrip";
import { documentOf, engineBuilt, loadTestEngine } from "../../test/testEngine";

describe.skipIf(!engineBuilt)("the note HTML writer that keeps chunks", () => {
  beforeAll(loadTestEngine);

  // [seed, fewest blocks of a chunk]
  it.each([
    [1, 2],
    [2, 3],
    [3, 8],
    [4, 1],
  ])("writes what a whole write does after random edits of every kind (seed %i, chunks of %i)", (seed, chunkBlocks) => {
    const r = randomOf(seed);
    const doc = documentOf(generateDocument(seed, 400));
    // The pieces written between other work run when the test says, between edits and saves.
    const pieces: (() => void)[] = [];
    const writer = noteHtmlWriter(doc, { chunkBlocks, pieceMs: 0, later: (piece) => pieces.push(piece) });
    const done = new Set<string>();
    try {
      expect(writer.html()).toBe(writeNoteHtml(doc));
      for (let step = 0; step < 400; step++) {
        for (let n = r.int(4); n > 0 && pieces.length; n--) pieces.shift()!();
        const name = randomEdit(doc, r, done);
        // Often several edits between two saves.
        if (r.int(3) === 0) continue;
        expect(writer.html(), `after ${name}, step ${step}`).toBe(writeNoteHtml(doc));
      }
      expect([...done].sort()).toEqual(EDIT_NAMES);
    } finally {
      writer.dispose();
      doc.free();
    }
  });
});
