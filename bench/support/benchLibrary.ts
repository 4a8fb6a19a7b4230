// A library for the front-end benchmarks: 10 notebooks of 20 sections holding `noteCount` notes
// (a library of fewer notes than that has one note a section), put into a main store and written
// as note files under `root` at the paths the application gives them.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { noteRelativePath } from "../../frontend/src/library/notePaths";
import { createMainStore } from "../../frontend/src/store/mainStore";
import { installMemoryStorage } from "../../frontend/src/store/memoryStorage";
import type { Notebook } from "../../frontend/src/store/types";

export const BENCH_SECTIONS = 200;
export const BENCH_NOTE_BODY = `<p>${"Some words of a note. ".repeat(90)}</p>`;

export interface BenchLibrary {
  store: ReturnType<typeof createMainStore>["store"];
  notebooks: Notebook[];
  /** Every note file written, in library order. */
  paths: string[];
}

export function writeBenchLibrary(
  root: string,
  noteCount: number,
  options: { noteSpacingMs: number },
): BenchLibrary {
  const T = Date.UTC(2025, 2, 2, 9);
  const sections = Math.min(BENCH_SECTIONS, noteCount);
  const notebookCount = Math.min(10, sections);
  const perSection = Math.ceil(noteCount / sections);
  installMemoryStorage();
  const { store } = createMainStore();
  const notebooks: Notebook[] = Array.from({ length: notebookCount }, (_, b) => ({
    id: `nb-${b}`,
    name: `Notebook ${b}`,
    createdAt: T,
    updatedAt: T,
    folders: Array.from({ length: Math.floor(sections / notebookCount) }, (_, s) => ({
      id: `s-${b}-${s}`,
      name: `Section ${s}`,
      notes: Array.from({ length: perSection }, (_, n) => ({
        id: `n-${b}-${s}-${n}`, title: `Note ${n}`, titleSource: "manual" as const, content: "", includeInAiContext: true,
        titleDirection: "ltr" as const, createdAt: T + n * options.noteSpacingMs, updatedAt: T, fileName: `Note ${n}`,
      })),
    })),
  }));
  const notebookDirs = Object.fromEntries(notebooks.map((nb) => [nb.id, nb.name]));
  const folderDirs = Object.fromEntries(notebooks.flatMap((nb) => nb.folders.map((f) => [f.id, f.name])));
  store.getState().update({ notebooks, notebookDirs, folderDirs, editorTabs: [], activeNoteId: null, trashItems: [] });

  const paths: string[] = [];
  for (const nb of notebooks) {
    for (const f of nb.folders) {
      for (const note of f.notes) {
        const path = `${root}/${noteRelativePath(store.getState(), nb.id, f.id, note)}`;
        mkdirSync(dirname(path), { recursive: true });
        writeFileSync(path, BENCH_NOTE_BODY);
        paths.push(path);
      }
    }
  }
  return { store, notebooks, paths };
}
