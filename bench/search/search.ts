// Run by ./run through vite-node: see there.
import { mkdirSync, writeFileSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { createNoteStorage } from "../../frontend/src/host/noteStorage";
import { noteRelativePath } from "../../frontend/src/library/notePaths";
import {
  searchableNotes,
  searchNotes,
  SEARCH_BATCH,
} from "../../frontend/src/ui/search/noteSearch";
import type { Notebook } from "../../frontend/src/store/types";
import { invokeTool } from "../support/invokeTool";

const [tool, root, roundsText, notesText] = process.argv.slice(-4);
const rounds = Number(roundsText);
const noteCount = Number(notesText);

const WORDS = [
  "plan",
  "meeting",
  "garden",
  "budget",
  "river",
  "كَتَبَ",
  "التقرير",
  "المدير",
  "سوق",
  "train",
  "report",
  "fence",
];
function body(n: number): string {
  const paragraphs: string[] = [];
  for (let p = 0; p < 12; p++) {
    const words = Array.from(
      { length: 24 },
      (_, w) => WORDS[(n * 7 + p * 3 + w) % WORDS.length],
    );
    paragraphs.push(`<p>${words.join(" ")} <b>item${n}x${p}</b></p>`);
  }
  return paragraphs.join("");
}

const CREATED = Date.UTC(2026, 0, 31, 9);
const notebooks = Array.from({ length: 10 }, (_, b) => ({
  id: `nb${b}`,
  name: `Notebook ${b}`,
  createdAt: 0,
  updatedAt: 0,
  folders: Array.from({ length: 20 }, (_, s) => ({
    id: `s${b}-${s}`,
    name: `Section ${s}`,
    notes: Array.from({ length: noteCount / 200 }, (_, k) => {
      const n = (b * 20 + s) * (noteCount / 200) + k;
      return {
        id: `n${n}`,
        title: `Note ${n}`,
        content: "",
        updatedAt: n,
        createdAt: CREATED,
        fileName: `Note ${n}`,
      };
    }),
  })),
})) as unknown as Notebook[];
const library = {
  notebooks,
  notebookDirs: {},
  folderDirs: {},
  activeNoteId: null,
  editorTabs: [],
};

// The note files where the library puts them, for the core to read.
const paths: string[] = [];
for (const notebook of notebooks) {
  for (const section of notebook.folders) {
    for (const note of section.notes) {
      const path = `${root}/${noteRelativePath(library, notebook.id, section.id, note)}`;
      mkdirSync(path.slice(0, path.lastIndexOf("/")), { recursive: true });
      writeFileSync(path, body(Number(note.id.slice(1))));
      paths.push(path);
    }
  }
}
const { invoke, close } = invokeTool(tool, root);
const core = createNoteStorage(invoke);
// When a search's first batch went out: the page's own work for a search ends there.
let firstAsked = 0;
const storage: Pick<typeof core, "searchNotes"> = {
  searchNotes: (...args) => {
    firstAsked ||= performance.now();
    return core.searchNotes(...args);
  },
};

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const reading: number[] = [];
const naming: number[] = [];
const preparing: number[] = [];
// Each search's times, one list per prefix of the typed text.
const typed = "garden item4242";
const prefixes = [1, 2, 6, 8, 12, typed.length].map((n) => typed.slice(0, n));
const searching: number[][] = prefixes.map(() => []);
let found = "";
for (let round = 0; round < rounds; round++) {
  let start = performance.now();
  for (let i = 0; i < paths.length; i += SEARCH_BATCH)
    await invoke("read_notes", { paths: paths.slice(i, i + SEARCH_BATCH) });
  reading.push(performance.now() - start);

  start = performance.now();
  const entries = searchableNotes(library, "all", null);
  naming.push(performance.now() - start);
  for (const [k, prefix] of prefixes.entries()) {
    start = performance.now();
    firstAsked = 0;
    const outcome = await searchNotes(storage, entries, prefix);
    searching[k].push(performance.now() - start);
    preparing.push(firstAsked - start);
    if (prefix === typed)
      found = outcome?.results.map((r) => r.noteId).join(",") ?? "";
  }
}
close();
const read = median(reading);
const byPrefix = searching.map(median);
const worst = byPrefix.indexOf(Math.max(...byPrefix));
console.log(`notes: ${noteCount}, found by a unique word: ${found}`);
console.log(
  `read_notes straight to the core, every text: ${read.toFixed(0)} ms`,
);
console.log(
  `naming every note, once while the library stays as it is: ${median(naming).toFixed(1)} ms`,
);
console.log(
  `each search, median over the rounds: ${prefixes.map((p, i) => `"${p}" ${byPrefix[i].toFixed(0)}`).join(", ")} ms`,
);
const goals = [
  {
    name: `slowest search of every note ("${prefixes[worst]}") / read_notes of every text`,
    value: byPrefix[worst] / read,
    goal: 1.5,
    note: `${byPrefix[worst].toFixed(0)} ms, one batch at a time`,
  },
  {
    name: "the page's own work for one search, until its first batch goes out",
    value: median(preparing),
    goal: 16,
    note: `median, slowest ${Math.max(...preparing).toFixed(1)} ms`,
    unit: " ms",
  },
];
for (const g of goals) {
  console.log(
    `${g.name}: ${g.value.toFixed(2)}${g.unit ?? ""} (${g.note}; goal at most ${g.goal}${g.unit ?? ""}) ${g.value <= g.goal ? "ok" : "MISSED"}`,
  );
}
process.exitCode =
  found === "n4242" && goals.every((g) => g.value <= g.goal) ? 0 : 1;
