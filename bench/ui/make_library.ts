// Run by bench_startup.py through vite-node: writes a library of NOTES notes (10 notebooks of 20
// sections) into a notes folder, as note files and the library.json the application rebuilds
// itself from on a first start. Usage: make_library.ts NOTES_FOLDER NOTES.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { libraryIndexBody, libraryIndexText } from "../../frontend/src/library/libraryIndex";
import { noteRelativePath } from "../../frontend/src/library/notePaths";
import { createMainStore } from "../../frontend/src/store/mainStore";
import { installMemoryStorage } from "../../frontend/src/store/memoryStorage";
import type { Notebook } from "../../frontend/src/store/types";

const [root, notesText] = process.argv.slice(-2);
const noteCount = Number(notesText);
const sections = 200;
const perSection = Math.ceil(noteCount / sections);
const T = Date.UTC(2025, 2, 2, 9);
const body = `<p>${"Some words of a note. ".repeat(90)}</p>`;

installMemoryStorage();
const { store } = createMainStore();
const notebooks: Notebook[] = Array.from({ length: 10 }, (_, b) => ({
  id: `nb-${b}`,
  name: `Notebook ${b}`,
  createdAt: T,
  updatedAt: T,
  folders: Array.from({ length: sections / 10 }, (_, s) => ({
    id: `s-${b}-${s}`,
    name: `Section ${s}`,
    notes: Array.from({ length: perSection }, (_, n) => ({
      id: `n-${b}-${s}-${n}`, title: `Note ${n}`, titleSource: "manual" as const, content: "", includeInAiContext: true,
      titleDirection: "ltr" as const, createdAt: T + n * 60_000, updatedAt: T, fileName: `Note ${n}`,
    })),
  })),
}));
const notebookDirs = Object.fromEntries(notebooks.map((nb) => [nb.id, nb.name]));
const folderDirs = Object.fromEntries(notebooks.flatMap((nb) => nb.folders.map((f) => [f.id, f.name])));
store.getState().update({
  notebooks, notebookDirs, folderDirs, editorTabs: [], activeNoteId: null, trashItems: [],
  activeNotebookId: notebooks[0].id, activeFolderId: notebooks[0].folders[0].id,
});

let written = 0;
for (const nb of notebooks) {
  for (const f of nb.folders) {
    for (const note of f.notes) {
      const path = `${root}/${noteRelativePath(store.getState(), nb.id, f.id, note)}`;
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, body);
      written++;
    }
  }
}
writeFileSync(`${root}/library.json`, libraryIndexText(libraryIndexBody(store.getState(), [], { items: [], archivedItems: [] })));
console.log(`${written} notes written`);
