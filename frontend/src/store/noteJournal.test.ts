import { describe, expect, it } from "vitest";
import { DATABASES, memoryDatabase, type Database } from "./indexedDb";
import { createNoteJournal } from "./noteJournal";

const journal = () => createNoteJournal(memoryDatabase(DATABASES.noteJournal));

describe("typing taken with a note's record", () => {
  it("marks the entries only with the record of the text that holds them", async () => {
    const typed = "<p>ab typed</p>";
    // A second run put back into the same note: its text holds the first run's typing too.
    const more = "<p>ab typed more</p>";
    type Step = ["take", string, string] | ["record", string, string];
    const cases: { what: string; steps: Step[]; taken: string[] }[] = [
      {
        what: "the text with the typing",
        steps: [
          ["take", typed, "t1"],
          ["record", "n1", typed],
        ],
        taken: ["t1"],
      },
      {
        what: "an older text, asked for before",
        steps: [
          ["take", typed, "t1"],
          ["record", "n1", "<p>ab</p>"],
        ],
        taken: [],
      },
      {
        what: "the older text, then the new",
        steps: [
          ["take", typed, "t1"],
          ["record", "n1", "<p>ab</p>"],
          ["record", "n1", typed],
        ],
        taken: ["t1"],
      },
      {
        what: "another note with the same text",
        steps: [
          ["take", typed, "t1"],
          ["record", "n2", typed],
        ],
        taken: [],
      },
      {
        what: "a later text, recorded before the first",
        steps: [
          ["take", typed, "t1"],
          ["take", more, "t2"],
          ["record", "n1", more],
        ],
        taken: ["t1", "t2"],
      },
      {
        what: "the first text, recorded after a later one was put back",
        steps: [
          ["take", typed, "t1"],
          ["take", more, "t2"],
          ["record", "n1", typed],
        ],
        taken: ["t1"],
      },
      {
        what: "both texts in turn",
        steps: [
          ["take", typed, "t1"],
          ["take", more, "t2"],
          ["record", "n1", typed],
          ["record", "n1", more],
        ],
        taken: ["t1", "t2"],
      },
    ];
    for (const c of cases) {
      const j = journal();
      for (const [act, a, b] of c.steps) {
        if (act === "take") j.takeWithRecord("n1", a, [b]);
        else expect(await j.record(a, b)).toBe(true);
      }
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

  it("writes the records asked for while one is written once, with the newest text and their marks", async () => {
    const { j, puts, writing, open } = gated();
    j.takeWithRecord("n1", "<p>b</p>", ["t1"]);
    j.takeWithRecord("n1", "<p>c</p>", ["t2"]);
    const first = j.record("n1", "<p>a</p>");
    await writing;
    const kept = [first, j.record("n1", "<p>b</p>"), j.record("n1", "<p>c</p>")];
    open();
    expect(await Promise.all(kept)).toEqual([true, true, true]);
    expect(puts).toEqual(["<p>a</p>", "<p>c</p>"]);
    expect((await j.readAll()).map((r) => r.content)).toEqual(["<p>c</p>"]);
    expect((await j.readTaken()).map((t) => t.id)).toEqual(["t1", "t2"]);
  });

  it("keeps a record asked for after a drop, while an older one waited to be written", async () => {
    const { j, puts, writing, open } = gated();
    const first = j.record("n1", "<p>a</p>");
    await writing;
    const waiting = j.record("n2", "<p>b</p>");
    const dropped = j.drop("n2");
    const after = j.record("n2", "<p>c</p>");
    open();
    expect(await Promise.all([first, waiting, dropped, after])).toEqual([true, true, undefined, true]);
    expect(puts).toEqual(["<p>a</p>", "<p>b</p>", "<p>c</p>"]);
    expect((await j.readAll()).map((r) => [r.noteId, r.content])).toEqual([
      ["n1", "<p>a</p>"],
      ["n2", "<p>c</p>"],
    ]);
  });

  it("leaves the database alone for a drop of a note known to have no record", async () => {
    const db = memoryDatabase(DATABASES.noteJournal);
    const deletes: string[] = [];
    const j = createNoteJournal({
      run: (names, mode, work) =>
        db.run(names, mode, async (stores) => {
          const remove = stores.bodies?.delete;
          if (remove) stores.bodies.delete = (key) => (deletes.push(key), remove(key));
          return work(stores);
        }),
    });
    await j.record("n1", "<p>a</p>");
    // Not read yet: any note may have a record from an earlier run.
    await j.drop("n2");
    await j.record("n3", "<p>c</p>");
    expect((await j.readAll()).map((r) => r.noteId)).toEqual(["n1", "n3"]);
    await j.record("n4", "<p>d</p>");
    for (const noteId of ["n1", "n2", "n3", "n4", "n5"]) await j.drop(noteId);
    expect(deletes).toEqual(["n2", "n1", "n3", "n4"]);
    expect(await j.readAll()).toEqual([]);
  });
});

// A journal whose first write waits until `open` is called; `puts` lists the texts written.
function gated() {
  const db = memoryDatabase(DATABASES.noteJournal);
  const puts: string[] = [];
  let open: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => (open = resolve));
  let started: () => void = () => undefined;
  const writing = new Promise<void>((resolve) => (started = resolve));
  // The first write is slow: the records behind it wait their turn.
  const watched: Database = {
    run: (names, mode, work) =>
      db.run(names, mode, async (stores) => {
        const put = stores.bodies?.put;
        if (put)
          stores.bodies.put = async (value) => {
            puts.push((value as { content: string }).content);
            await put(value);
          };
        if (puts.length === 0 && names.includes("bodies")) {
          started();
          await gate;
        }
        return work(stores);
      }),
  };
  return { j: createNoteJournal(watched), puts, writing, open: () => open() };
}
