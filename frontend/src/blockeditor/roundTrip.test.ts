// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { line, type BlockRecord } from "./model";
import { readNoteHtml } from "./reader";
import { generateDocument } from "./roundTrip";
import { documentOf, engineBuilt, loadTestEngine } from "./testEngine";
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

  it("never writes a callout's emoji, so it is lost on reopening", () => {
    const [callout] = readNoteHtml(write([line(BlockKind.Callout, "c", { id: 1, attr: "🔥" })]));
    expect(callout).toMatchObject({ kind: BlockKind.Callout, attr: "" });
  });
});
