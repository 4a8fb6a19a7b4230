// Run by ./run through vite-node: see there.
import { createDataFolderResolver } from "../../frontend/src/host/dataFolder";
import { createNoteStorage } from "../../frontend/src/host/noteStorage";
import { createLibraryContext } from "../../frontend/src/library/context";
import { hydrateNoteContentsFromFiles, READ_BATCH } from "../../frontend/src/library/hydrate";
import { libraryIndexBody, libraryIndexText } from "../../frontend/src/library/libraryIndex";
import { planNoteFileMoves } from "../../frontend/src/library/noteFolders";
import { DATABASES, memoryDatabase } from "../../frontend/src/store/indexedDb";
import { createNoteJournal } from "../../frontend/src/store/noteJournal";
import { createQuickNotesStore } from "../../frontend/src/store/quickNotesStore";
import { useTagsStore } from "../../frontend/src/store/smallStores";
import { BENCH_NOTE_BODY, BENCH_SECTIONS, writeBenchLibrary } from "../support/benchLibrary";
import { invokeTool } from "../support/invokeTool";

const args = process.argv.slice(-4);
const [toolPath, root, roundsText, notesText] = args;
const rounds = Number(roundsText);
const noteCount = Number(notesText);

const { invoke, close } = invokeTool(toolPath, root);

const { store, paths } = writeBenchLibrary(root, noteCount, { noteSpacingMs: 1000 });
const sections = BENCH_SECTIONS;
const body = BENCH_NOTE_BODY;

const ctx = createLibraryContext({
  storage: createNoteStorage(invoke, { writeText: async () => undefined, readText: async () => "" }),
  dataFolder: createDataFolderResolver(invoke, async () => ""),
  journal: createNoteJournal(memoryDatabase(DATABASES.noteJournal)),
  main: store,
  quickNotes: createQuickNotesStore(),
  tags: useTagsStore,
});
const empty = store.getState().notebooks;

let core = Infinity;
let page = Infinity;
for (let round = 0; round < rounds; round++) {
  let t = performance.now();
  for (let i = 0; i < paths.length; i += READ_BATCH) await invoke("read_notes", { paths: paths.slice(i, i + READ_BATCH) });
  core = Math.min(core, performance.now() - t);

  store.getState().update({ notebooks: empty, noteContentsHydrated: false });
  t = performance.now();
  await hydrateNoteContentsFromFiles(ctx);
  page = Math.min(page, performance.now() - t);
}
const loaded = store.getState().notebooks.every((nb) => nb.folders.every((f) => f.notes.every((n) => n.content === body)));

// The first write of a run builds every notebook's text; later writes rebuild only changed ones.
let t = performance.now();
libraryIndexText(libraryIndexBody(store.getState(), [], { items: [], archivedItems: [] }));
const index = performance.now() - t;
const s = store.getState();
s.update({ notebooks: s.notebooks.map((nb, i) => (i === 0 ? { ...nb, updatedAt: nb.updatedAt + 1 } : nb)) });
t = performance.now();
libraryIndexText(libraryIndexBody(store.getState(), [], { items: [], archivedItems: [] }));
const again = performance.now() - t;

// Every note filed in one section on one day, none under a readable name yet: the worst case for
// keeping names apart when the library's file names are first made readable.
const oneSpot = store.getState().notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes));
const first = store.getState().notebooks[0];
const crowded = {
  ...store.getState(),
  notebooks: [{ ...first, folders: [{ ...first.folders[0], notes: oneSpot.map((n) => ({ ...n, createdAt: oneSpot[0].createdAt, fileName: undefined })) }] }],
};
t = performance.now();
const planned = planNoteFileMoves(crowded).length;
const plan = performance.now() - t;

console.log(`notes: ${paths.length} in ${sections} sections, all loaded: ${loaded}`);
console.log(`read_notes batches straight to the core: ${core.toFixed(0)} ms`);
console.log(`start-up reading through the data layer:  ${page.toFixed(0)} ms  (ratio ${(page / core).toFixed(2)}, goal at most 1.5)`);
console.log(`library.json text, first write of a run:  ${index.toFixed(1)} ms  (goal under 100)`);
console.log(`library.json text, one notebook changed:  ${again.toFixed(1)} ms`);
console.log(`readable file names, ${oneSpot.length} notes on one day: ${plan.toFixed(0)} ms (${planned} moves planned)`);
close();
process.exitCode = loaded && page / core <= 1.5 && index < 100 ? 0 : 1;
