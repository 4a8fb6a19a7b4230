// Run by ./run through vite-node: see there.
import { performance } from "node:perf_hooks";
import { SearchCache, searchableNotes, searchEntries } from "../../frontend/src/ui/search/noteSearch";
import type { Notebook } from "../../frontend/src/store/types";

const [roundsText, notesText] = process.argv.slice(-2);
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

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const first: number[] = [];
const typing: number[] = [];
for (let round = 0; round < rounds; round++) {
  const cache = new SearchCache();
  let start = performance.now();
  searchEntries(searchableNotes(notebooks, "all", null), "g", cache);
  first.push(performance.now() - start);
  // What a user types, a letter at a time; each prefix is searched again.
  const typed = "garden item4242";
  start = performance.now();
  for (let i = 1; i <= typed.length; i++) searchEntries(searchableNotes(notebooks, "all", null), typed.slice(0, i), cache);
  typing.push((performance.now() - start) / typed.length);
}
const found = searchEntries(searchableNotes(notebooks, "all", null), "garden item4242x3", new SearchCache()).results;
console.log(`notes: ${noteCount}, found by a unique word: ${found.map((r) => r.noteId).join(",")}`);
console.log(`first search (reads and folds every text): ${median(first).toFixed(1)} ms`);
console.log(`each further keystroke: ${median(typing).toFixed(1)} ms`);
