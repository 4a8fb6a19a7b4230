// Copies of a note, a section or a notebook, each copy with new ids and its own files.
import type { MainStore } from "../store/mainStore";
import type { Section, Note, Notebook } from "../store/types";
import { libraryContext, type LibraryContext } from "./context";
import { newId } from "./ids";
import { noteTexts } from "./noteTexts";
import { utcDayOf, noteRelativePath, readableFolderName, readableNoteFileName } from "./notePaths";
import { findSection, findNote, sectionWithDescendants } from "./tree";
import { log, saveQueued, state } from "./noteFileWork";

import { buildNote, createNote, takenFolderDirs, takenNotebookDirs } from "./operations";

export async function copyNote(noteId: string, targetFolderId?: string, ctx = libraryContext()): Promise<Note | null> {
  const s = state(ctx);
  const found = findNote(s.notebooks, noteId);
  if (!found) return null;
  const target = findSection(s.notebooks, targetFolderId ?? found.section.id);
  if (!target) return null;
  const content = (await noteTexts(ctx, [noteId], { emptyFromFile: true })).get(noteId) ?? "";
  const {
    id: _id,
    fileName: _fileName,
    createdAt: _c,
    updatedAt: _u,
    title: _t,
    titleSource: _s,
    content: _x,
    ...rest
  } = found.note;
  return createNote(
    target.notebook.id,
    target.section.id,
    { title: `${found.note.title} (Copy)`, titleSource: "manual", content, extra: rest as Partial<Note> },
    ctx,
  ).then((note) => note);
}

// Copies sections with their notes; a notebook copy copies all its sections.
async function copyFolders(
  ctx: LibraryContext,
  source: Notebook,
  folders: Section[],
  targetNotebookId: string,
  renameFirst: boolean,
): Promise<Section[]> {
  const idMap = new Map(folders.map((f) => [f.id, newId()]));
  // A text that is neither held nor readable stops the copy rather than copying an empty note; an
  // empty one in memory gives way to its file's.
  const held = await noteTexts(
    ctx,
    folders.flatMap((f) => f.notes.map((n) => n.id)),
    { emptyFromFile: true },
  );
  const texts = folders.map((f) => f.notes.map((n) => held.get(n.id) ?? ""));
  const now = Date.now();
  const earlier: Parameters<typeof readableNoteFileName>[3] = [];
  const copies: Section[] = [];
  const folderDirs = { ...state(ctx).folderDirs };
  const targetNotebook = state(ctx).notebooks.find((nb) => nb.id === targetNotebookId);
  const takenDirs = targetNotebook ? takenFolderDirs(state(ctx), targetNotebook, "") : [];
  folders.forEach((folder, index) => {
    const id = idMap.get(folder.id)!;
    const name = renameFirst && index === 0 ? `${folder.name} (Copy)` : folder.name;
    const copy: Section = { ...folder, id, name, notes: [] };
    if (folder.parentFolderId) {
      if (idMap.has(folder.parentFolderId)) copy.parentFolderId = idMap.get(folder.parentFolderId);
      else if (targetNotebookId === source.id) copy.parentFolderId = folder.parentFolderId;
      else delete copy.parentFolderId;
    }
    const dir = readableFolderName(name, "Section", id, takenDirs);
    takenDirs.push(dir);
    folderDirs[id] = dir;
    copies.push(copy);
  });
  const withDirs = { ...state(ctx), folderDirs } as MainStore;
  folders.forEach((folder, index) => {
    copies[index].notes = folder.notes.map((n, k) => {
      const { id: _id, fileName: _f, title: _t, titleSource: _s, content: _x, createdAt: _c, ...rest } = n;
      const note = buildNote(
        withDirs,
        targetNotebookId,
        copies[index].id,
        {
          title: n.title,
          titleSource: n.titleSource,
          createdAt: now,
          content: texts[index][k],
          extra: rest as Partial<Note>,
        },
        earlier,
      );
      note.createdAt = now;
      earlier.push({
        notebookId: targetNotebookId,
        folderId: copies[index].id,
        day: utcDayOf(now),
        fileName: note.fileName!,
      });
      return note;
    });
  });
  ctx.main.getState().update({ folderDirs });
  return copies;
}

async function saveAllNotes(ctx: LibraryContext, notebookId: string, folders: Section[]): Promise<void> {
  const s = state(ctx);
  await Promise.all(
    folders.flatMap((f) =>
      f.notes.map((n) =>
        saveQueued(ctx, n.id, noteRelativePath(s, notebookId, f.id, n), n.content).catch(
          log("Failed to write a copied note:"),
        ),
      ),
    ),
  );
}

export async function copySection(folderId: string, ctx = libraryContext()): Promise<Section | null> {
  const found = findSection(state(ctx).notebooks, folderId);
  if (!found || found.section.notebookRoot) return null;
  const folders = sectionWithDescendants(found.notebook, folderId);
  const copies = await copyFolders(ctx, found.notebook, folders, found.notebook.id, true);
  const s = state(ctx);
  s.update({
    notebooks: s.notebooks.map((nb) => {
      if (nb.id !== found.notebook.id) return nb;
      const list = [...nb.folders];
      list.splice(list.indexOf(folders.at(-1)!) + 1, 0, ...copies);
      return { ...nb, folders: list, updatedAt: Date.now() };
    }),
  });
  await saveAllNotes(ctx, found.notebook.id, copies);
  return copies[0];
}

export async function copyNotebook(notebookId: string, ctx = libraryContext()): Promise<Notebook | null> {
  const source = state(ctx).notebooks.find((nb) => nb.id === notebookId);
  if (!source) return null;
  const now = Date.now();
  // The copy is an ordinary notebook: the hub's profile and research notebooks stay one each, and
  // a profile's notes are the original's, not the copy's.
  const { kind: _kind, profileNotes: _profileNotes, ...plain } = source;
  const notebook: Notebook = {
    ...plain,
    id: newId(),
    name: `${source.name} (Copy)`,
    createdAt: now,
    updatedAt: now,
    folders: [],
  };
  const s0 = state(ctx);
  s0.update({
    notebooks: [...s0.notebooks, notebook],
    notebookDirs: {
      ...s0.notebookDirs,
      [notebook.id]: readableFolderName(notebook.name, "Notebook", notebook.id, takenNotebookDirs(s0, notebook.id)),
    },
  });
  const copies = await copyFolders(ctx, source, source.folders, notebook.id, false);
  const s = state(ctx);
  s.update({ notebooks: s.notebooks.map((nb) => (nb.id === notebook.id ? { ...nb, folders: copies } : nb)) });
  await saveAllNotes(ctx, notebook.id, copies);
  return state(ctx).notebooks.find((nb) => nb.id === notebook.id) ?? null;
}
