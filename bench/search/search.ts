// Run by ./run through vite-node: see there.
import { mkdirSync, writeFileSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { READ_BATCH } from "../../frontend/src/library/hydrate";
import { SearchIndex, searchableNotes } from "../../frontend/src/ui/search/noteSearch";
import type { Notebook } from "../../frontend/src/store/types";
import { invokeTool } from "../support/invokeTool";

const [tool, root, roundsText, notesText] = process.argv.slice(-4);
const rounds = Number(roundsText);
const noteCount = Number(notesText);

const WORDS = ["plan", "meeting", "garden", "budget", "river", "كَتَبَ", "التقرير", "المدير", "سوق", "train", "report", "fence"];
function body(n: number): string {
  const paragraphs: string[] = [];
  for (let p = 0; p < 12; p++) {
    const words = Array.from({ length: 24 }, (_, w) => WORDS[(n * 7 + p * 3 + w) % WORDS.length]);
    paragraphs.push(`<p>${words.join(" ")} <b>item${n}x${p}</b></p>`);
  }
  return paragraphs.join("");
}

const notebooks = Array.from({ length: 10 }, (_, b) => ({
  id: `nb${b}`, name: `Notebook ${b}`, createdAt: 0, updatedAt: 0,
  folders: Array.from({ length: 20 }, (_, s) => ({
    id: `s${b}-${s}`, name: `Section ${s}`,
    notes: Array.from({ length: noteCount / 200 }, (_, k) => {
      const n = (b * 20 + s) * (noteCount / 200) + k;
      return { id: `n${n}`, title: `Note ${n}`, content: body(n), updatedAt: n };
    }),
  })),
})) as unknown as Notebook[];

// The same texts as note files, for the core to read.
const paths: string[] = [];
for (const notebook of notebooks) {
  for (const section of notebook.folders) {
    mkdirSync(`${root}/${notebook.id}/${section.id}`, { recursive: true });
    for (const note of section.notes) {
      const path = `${root}/${notebook.id}/${section.id}/${note.id}.md`;
      writeFileSync(path, note.content);
      paths.push(path);
    }
  }
}
const { invoke, close } = invokeTool(tool, root);

// The library after one note is saved with a new paragraph: the same objects but along that note's path.
const [book, ...books] = notebooks;
const [section, ...sections] = book.folders;
const [saved, ...unsaved] = section.notes;
const edited = [
  { ...book, folders: [{ ...section, notes: [{ ...saved, content: `${saved.content}<p>saved afterwards</p>` }, ...unsaved] }, ...sections] },
  ...books,
] as Notebook[];

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const reading: number[] = [];
const first: number[] = [];
// Each keystroke's times, one list per position of the typed text.
const typed = "garden item4242";
const typing: number[][] = Array.from(typed, () => []);
const saving: number[] = [];
for (let round = 0; round < rounds; round++) {
  let start = performance.now();
  for (let i = 0; i < paths.length; i += READ_BATCH) await invoke("read_notes", { paths: paths.slice(i, i + READ_BATCH) });
  reading.push(performance.now() - start);

  const index = new SearchIndex();
  start = performance.now();
  index.update(searchableNotes(notebooks, "all", null));
  index.search("g");
  first.push(performance.now() - start);
  // What a user types, a letter at a time; each prefix is searched again.
  for (let i = 1; i <= typed.length; i++) {
    start = performance.now();
    index.search(typed.slice(0, i));
    typing[i - 1].push(performance.now() - start);
  }
  // One note saved: the index takes in the library again, reading only that note.
  start = performance.now();
  index.update(searchableNotes(edited, "all", null));
  if (index.search("afterwards").total !== 1) throw new Error("the saved note is not found");
  saving.push(performance.now() - start);
}
close();
const index = new SearchIndex();
index.update(searchableNotes(notebooks, "all", null));
const found = index.search("garden item4242x3").results.map((r) => r.noteId).join(",");
const read = median(reading);
const firstSearch = median(first);
// Every keystroke must answer within a frame: each position's median over the rounds, so that one
// pause of the collector in one round does not decide it, and the slowest of those is the figure.
const byPosition = typing.map(median);
const worst = byPosition.indexOf(Math.max(...byPosition));
const allTimes = typing.flat();
console.log(`notes: ${noteCount}, found by a unique word: ${found}`);
console.log(`read_notes straight to the core, every text: ${read.toFixed(0)} ms`);
console.log(`one note saved, then searched again: ${median(saving).toFixed(1)} ms`);
console.log(
  `each keystroke, median over the rounds: ${byPosition.map((ms, i) => `"${typed.slice(0, i + 1)}" ${ms.toFixed(1)}`).join(", ")} ms`,
);
const goals = [
  { name: "first search (reads, folds and indexes every text) / read_notes", value: firstSearch / read, goal: 1.5, note: `${firstSearch.toFixed(0)} ms` },
  {
    name: `slowest keystroke ("${typed.slice(0, worst + 1)}"), median over the rounds`,
    value: byPosition[worst],
    goal: 16,
    note: `every keystroke's median ${median(allTimes).toFixed(1)} ms, slowest single one ${Math.max(...allTimes).toFixed(1)} ms`,
    unit: " ms",
  },
];
for (const g of goals) {
  console.log(`${g.name}: ${g.value.toFixed(2)}${g.unit ?? ""} (${g.note}; goal at most ${g.goal}${g.unit ?? ""}) ${g.value <= g.goal ? "ok" : "MISSED"}`);
}
process.exitCode = found === "n4242" && goals.every((g) => g.value <= g.goal) ? 0 : 1;
