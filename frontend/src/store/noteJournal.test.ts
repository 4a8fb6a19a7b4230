import { describe, expect, it } from "vitest";
import { DATABASES, memoryDatabase } from "./indexedDb";
import { createNoteJournal } from "./noteJournal";

const journal = () => createNoteJournal(memoryDatabase(DATABASES.noteJournal));

describe("typing taken with a note's record", () => {
  it("marks the entries only with the record of the text that holds them", async () => {
    const cases: { what: string; records: [string, string][]; taken: string[] }[] = [
      { what: "the text with the typing", records: [["n1", "<p>ab typed</p>"]], taken: ["t1"] },
      { what: "an older text, asked for before", records: [["n1", "<p>ab</p>"]], taken: [] },
      {
        what: "the older text, then the new",
        records: [
          ["n1", "<p>ab</p>"],
          ["n1", "<p>ab typed</p>"],
        ],
        taken: ["t1"],
      },
      { what: "another note with the same text", records: [["n2", "<p>ab typed</p>"]], taken: [] },
    ];
    for (const c of cases) {
      const j = journal();
      j.takeWithRecord("n1", "<p>ab typed</p>", ["t1"]);
      for (const [noteId, content] of c.records) expect(await j.record(noteId, content)).toBe(true);
      expect(
        (await j.readTaken()).map((t) => t.id),
        c.what,
      ).toEqual(c.taken);
    }
  });

  it("keeps the marks when the note's text is put back and dropped, until they are cleared", async () => {
    const j = journal();
    j.takeWithRecord("n1", "text", ["t1", "t2"]);
    await j.record("n1", "text");
    expect(await j.markTaken({ id: "t3", title: "rough outline" })).toBe(true);
    // A start puts the recorded text back into the file and drops its record.
    await j.drop("n1");
    expect(await j.readAll()).toEqual([]);
    expect(await j.readTaken()).toEqual([{ id: "t1" }, { id: "t2" }, { id: "t3", title: "rough outline" }]);
    // A second record of the same text marks nothing more.
    await j.record("n1", "text");
    expect(await j.readTaken()).toHaveLength(3);
    await j.clearTaken();
    expect(await j.readTaken()).toEqual([]);
  });
});
