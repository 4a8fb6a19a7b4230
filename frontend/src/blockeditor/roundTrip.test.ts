// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { BlockKind } from "./engineLoader";
import { line, type BlockRecord } from "./model";
import { readNoteHtml } from "./reader";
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
