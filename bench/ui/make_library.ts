// Run by bench_startup.py through vite-node: writes a library of NOTES notes (10 notebooks of 20
// sections) into a notes folder, as note files and the library.json the application rebuilds
// itself from on a first start. Usage: make_library.ts NOTES_FOLDER NOTES.
import { writeFileSync } from "node:fs";
import { libraryIndexBody, libraryIndexText } from "../../frontend/src/library/libraryIndex";
import { writeBenchLibrary } from "../support/benchLibrary";

const [root, notesText] = process.argv.slice(-2);
const { store, notebooks, paths } = writeBenchLibrary(root, Number(notesText), { noteSpacingMs: 60_000 });
store.getState().update({ activeNotebookId: notebooks[0].id, activeFolderId: notebooks[0].folders[0].id });
writeFileSync(`${root}/library.json`, libraryIndexText(libraryIndexBody(store.getState(), [], { items: [], archivedItems: [] })));
console.log(`${paths.length} notes written`);
