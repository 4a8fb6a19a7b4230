// Conversion between the state's records and their stored forms (library.json and the browser
// storage): `folders` are written as `sections`, `parentFolderId` as `parentSectionId` (last in
// the section), and the archive's "folder" entries as "section" entries.
import type { ArchiveEntry, EditorTab, Section, Note, Notebook } from "../store/types";

type Json = Record<string, unknown>;

function sectionToStored(section: Section, note: (n: Note) => Json): Json {
  const { parentFolderId, notes, ...rest } = section;
  const stored: Json = { ...rest, notes: notes.map(note) };
  if (parentFolderId !== undefined) stored.parentSectionId = parentFolderId;
  return stored;
}

function sectionFromStored(stored: Json): Section {
  const { parentSectionId, parentFolderId, ...rest } = stored;
  const section = { ...rest } as Section;
  const parent = parentFolderId ?? parentSectionId;
  if (typeof parent === "string") section.parentFolderId = parent;
  return section;
}

export function notebookToStored(notebook: Notebook, note: (n: Note, section: Section) => Json): Json {
  const { folders: sections, ...rest } = notebook;
  return { ...rest, sections: sections.map((section) => sectionToStored(section, (n) => note(n, section))) };
}

export function notebookFromStored(stored: Json): Notebook {
  const { sections, folders, ...rest } = stored;
  const list = (Array.isArray(folders) ? folders : sections) as Json[];
  return { ...rest, folders: list.map(sectionFromStored) } as Notebook;
}

// Notes inside archive entries keep `content`, emptied when they had text, and never carry a file.
function archivedNote(note: Note): Json {
  const { file: _file, ...rest } = note as Note & { file?: unknown };
  return { ...rest, content: "" };
}

export function archiveEntryToStored(entry: ArchiveEntry): Json {
  switch (entry.type) {
    case "note": {
      const { originalFolderId, originalFolderName, note, ...rest } = entry;
      return {
        ...rest,
        originalSectionId: originalFolderId,
        originalSectionName: originalFolderName,
        note: archivedNote(note),
      };
    }
    case "folder": {
      const { folder: section, subfolders: subsections, ...rest } = entry;
      const stored: Json = { ...rest, type: "section", section: sectionToStored(section, archivedNote) };
      if (subsections && subsections.length > 0)
        stored.subsections = subsections.map((f) => sectionToStored(f, archivedNote));
      return stored;
    }
    case "notebook":
      return { ...entry, notebook: notebookToStored(entry.notebook, archivedNote) };
  }
}

export function archiveEntryFromStored(stored: Json): ArchiveEntry {
  const type = stored.type;
  if (type === "section" || type === "folder") {
    const { section, folder, subsections, subfolders, ...rest } = stored;
    const entry: Json = { ...rest, type: "folder", folder: sectionFromStored((folder ?? section) as Json) };
    const subs = (subfolders ?? subsections) as Json[] | undefined;
    if (Array.isArray(subs)) entry.subfolders = subs.map(sectionFromStored);
    return entry as unknown as ArchiveEntry;
  }
  if (type === "notebook") {
    return { ...stored, notebook: notebookFromStored(stored.notebook as Json) } as unknown as ArchiveEntry;
  }
  const { originalSectionId, originalSectionName, originalFolderId, originalFolderName, ...rest } = stored;
  return {
    ...rest,
    type: "note",
    originalFolderId: originalFolderId ?? originalSectionId,
    originalFolderName: originalFolderName ?? originalSectionName,
  } as unknown as ArchiveEntry;
}

export function tabToStored(tab: EditorTab): Json {
  const { folderId, returnToHome: _returnToHome, ...rest } = tab;
  return { ...rest, sectionId: folderId };
}

export function tabFromStored(stored: Json): EditorTab {
  const { sectionId, folderId, ...rest } = stored;
  return { ...rest, folderId: (folderId ?? sectionId ?? "") as string } as EditorTab;
}
