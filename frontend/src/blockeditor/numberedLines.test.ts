import { beforeAll, describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { numberedLines } from "./numberedLines";
import { documentLines } from "./storedNotes";
import { EDIT_NAMES, randomEdit, randomOf } from "../../test/blockEdits";
import { generateDocument } from "../../test/roundTrip";
import { documentOf, engineBuilt, loadTestEngine } from "../../test/testEngine";

describe.skipIf(!engineBuilt)("the numbered lines kept in step with the engine", () => {
  beforeAll(loadTestEngine);

  it.each([1, 2, 3])("number every block as a whole count does after random edits of every kind (seed %i)", (seed) => {
    const r = randomOf(seed);
    const doc = documentOf(generateDocument(seed, 300));
    const lines = numberedLines(doc);
    // Every block's line as the note's lines count them, in order, null for a block they skip.
    const counted = () => {
      const lines = documentLines(doc);
      let next = 0;
      return Array.from({ length: doc.block_count() }, (_, i) =>
        doc.block_kind(i) === BlockKind.Video ? null : lines[next++].line,
      );
    };
    const kept = () => Array.from({ length: doc.block_count() }, (_, i) => lines.lineAt(i));
    let skipped = 0;
    const made = new Set<string>();
    try {
      expect(kept()).toEqual(counted());
      for (let step = 0; step < 300; step++) {
        const name = randomEdit(doc, r, made);
        const whole = counted();
        skipped += whole.filter((line) => line === null).length;
        expect(kept(), `after ${name}, step ${step}`).toEqual(whole);
      }
      // The runs had videos to skip, not only lines to count.
      expect(skipped).toBeGreaterThan(0);
      expect([...made].sort()).toEqual(EDIT_NAMES);
    } finally {
      lines.dispose();
      doc.free();
    }
  });
});
