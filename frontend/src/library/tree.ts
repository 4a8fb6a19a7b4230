// Looking up and replacing records in the library tree without changing anything else: every
// update gives new objects only along the changed path.
import type { Section, Note, Notebook } from "../store/types";

export interface NoteLocation {
  notebook: Notebook;
  section: Section;
  note: Note;
}

export function findNote(notebooks: Notebook[], noteId: string): NoteLocation | null {
  for (const notebook of notebooks) {
    for (const section of notebook.folders) {
      const note = section.notes.find((n) => n.id === noteId);
      if (note) return { notebook, section, note };
    }
  }
  return null;
}

interface SectionLocation {
  notebook: Notebook;
  section: Section;
}

export function findSection(notebooks: Notebook[], folderId: string): SectionLocation | null {
  for (const notebook of notebooks) {
    const section = notebook.folders.find((f) => f.id === folderId);
    if (section) return { notebook, section };
  }
  return null;
}

export function mapNotebook(
  notebooks: Notebook[],
  notebookId: string,
  change: (notebook: Notebook) => Notebook,
): Notebook[] {
  return notebooks.map((notebook) => (notebook.id === notebookId ? change(notebook) : notebook));
}

export function mapSection(
  notebooks: Notebook[],
  folderId: string,
  change: (section: Section) => Section,
  now?: number,
): Notebook[] {
  return notebooks.map((notebook) => {
    if (!notebook.folders.some((f) => f.id === folderId)) return notebook;
    const updated = { ...notebook, folders: notebook.folders.map((f) => (f.id === folderId ? change(f) : f)) };
    if (now !== undefined) updated.updatedAt = now;
    return updated;
  });
}

export function mapNote(notebooks: Notebook[], noteId: string, change: (note: Note) => Note, now?: number): Notebook[] {
  const found = findNote(notebooks, noteId);
  if (!found) return notebooks;
  return mapSection(
    notebooks,
    found.section.id,
    (section) => ({ ...section, notes: section.notes.map((n) => (n.id === noteId ? change(n) : n)) }),
    now,
  );
}

// A section and all its descendants, parents first, wherever they stand in the notebook's list. A
// parent link that loops back (a damaged library) is followed once.
export function sectionWithDescendants(notebook: Notebook, sectionId: string): Section[] {
  const result: Section[] = [];
  const seen = new Set<string>();
  const add = (id: string) => {
    const section = notebook.folders.find((s) => s.id === id);
    if (!section || seen.has(id)) return;
    seen.add(id);
    result.push(section);
    for (const child of notebook.folders) if (child.parentFolderId === id) add(child.id);
  };
  add(sectionId);
  return result;
}
