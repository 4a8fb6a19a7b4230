// Where imported notes go: all into one existing section, into one new section, or one section per
// source folder (nested as the folders are; OneNote pages keep their sections). Titles that clash
// inside a target section are found before anything is made.
import type { Note } from "../store/types";
import { libraryContext, type LibraryContext } from "./context";
import { createNotebook, createSection, importNotes } from "./operations";
import { findSection } from "./tree";

export interface ImportItem {
  title: string;
  content: string;
  // Folder names from the import root down to the file's folder; empty for loose files.
  folders?: string[];
  // For OneNote pages: the name of the section they came from (empty when it had none).
  onenoteSection?: string;
  // For OneNote pages: the section groups (and, where needed to keep sections apart, the
  // notebook or the section's folders) the section lies in, outermost first.
  onenoteGroups?: string[];
  // For pages of a OneNote notebook or package: the notebook's name.
  notebook?: string;
  // For pages of a single OneNote section chosen by its path: the folders of that path.
  onenoteFolders?: string[];
  // For a OneNote sub-page: how deep it lies under the page above it (1 for a sub-page, 2 for a
  // sub-page of a sub-page); absent for a page of its own. The note keeps it.
  pageLevel?: number;
}

// `newNotebook` names the notebook to make first when there is none to place the notes in.
export type Placement =
  | { kind: "existing"; folderId: string }
  | { kind: "newSection"; notebookId: string; name: string; newNotebook?: string }
  | { kind: "perFolder"; notebookId: string; looseName: string; newNotebook?: string };

// The name a notebook made for an import takes: the imported folder's, else the OneNote notebook's.
export function importName(items: ImportItem[]): string | undefined {
  return items.find((i) => i.folders?.length)?.folders?.[0] || items.find((i) => i.notebook)?.notebook || undefined;
}

// The target of each item, as a path of section names (one name except for nested folders).
export function targetPath(item: ImportItem, placement: Placement): string[] {
  if (placement.kind !== "perFolder") return [];
  if (item.onenoteSection !== undefined)
    return [...(item.onenoteGroups ?? []), item.onenoteSection || placement.looseName];
  return item.folders && item.folders.length > 0 ? item.folders : [placement.looseName];
}

const titleKey = (title: string) => title.trim().normalize("NFC").toLowerCase();

// Indices of items whose title is empty or repeats an earlier one of the same target section
// (or, into one existing section, a note already there).
export function findTitleConflicts(items: ImportItem[], placement: Placement, existing: Note[] = []): number[] {
  const seen = new Map<string, Set<string>>();
  const conflicts: number[] = [];
  items.forEach((item, index) => {
    const target = targetPath(item, placement).join("\u0000");
    let titles = seen.get(target);
    if (!titles) {
      titles = new Set(placement.kind === "existing" ? existing.map((n) => titleKey(n.title)) : []);
      seen.set(target, titles);
    }
    const key = titleKey(item.title);
    if (key === "" || titles.has(key)) conflicts.push(index);
    titles.add(key);
  });
  return conflicts;
}

// Renames clashing titles: the title (or "Untitled") and " (2)", " (3)", … until it is free.
export function autoRenameTitles(items: ImportItem[], placement: Placement, existing: Note[] = []): ImportItem[] {
  const seen = new Map<string, Set<string>>();
  return items.map((item) => {
    const target = targetPath(item, placement).join("\u0000");
    let titles = seen.get(target);
    if (!titles) {
      titles = new Set(placement.kind === "existing" ? existing.map((n) => titleKey(n.title)) : []);
      seen.set(target, titles);
    }
    let title = item.title.trim();
    if (title === "" || titles.has(titleKey(title))) {
      const base = title || "Untitled";
      for (let n = 2; ; n++) {
        title = `${base} (${n})`;
        if (!titles.has(titleKey(title))) break;
      }
    }
    titles.add(titleKey(title));
    return { ...item, title };
  });
}

// Creates the sections the placement needs and the notes in them, one after another;
// `onCreated` hears the count of notes handled so far.
export async function placeImport(
  items: ImportItem[],
  placement: Placement,
  ctx: LibraryContext = libraryContext(),
  onCreated: (handled: number) => void = () => undefined,
): Promise<Note[]> {
  if (placement.kind !== "existing" && placement.newNotebook !== undefined) {
    const wanted = placement.notebookId;
    if (!ctx.main.getState().notebooks.some((nb) => nb.id === wanted)) {
      placement = { ...placement, notebookId: createNotebook(placement.newNotebook, {}, ctx).id };
    }
  }
  if (placement.kind !== "perFolder") {
    const section =
      placement.kind === "existing"
        ? { id: placement.folderId }
        : createSection(placement.notebookId, placement.name, undefined, ctx);
    if (!section) return [];
    const created: Note[] = [];
    for (const [index, item] of items.entries()) {
      created.push(...(await importNotes(section.id, [item], ctx)));
      onCreated(index + 1);
    }
    ctx.main.getState().update({ lastImportedNoteIds: created.map((n) => n.id) });
    return created;
  }
  const sections = new Map<string, string>();
  const sectionFor = (path: string[]): string | null => {
    let parent: string | undefined;
    for (let depth = 1; depth <= path.length; depth++) {
      const key = path.slice(0, depth).join("\u0000");
      let id = sections.get(key);
      if (!id) {
        const made = createSection(placement.notebookId, path[depth - 1], parent, ctx);
        if (!made) return null;
        id = made.id;
        sections.set(key, id);
      }
      parent = id;
    }
    return parent ?? null;
  };
  const created: Note[] = [];
  for (const [index, item] of items.entries()) {
    const folderId = sectionFor(targetPath(item, placement));
    if (folderId && findSection(ctx.main.getState().notebooks, folderId))
      created.push(...(await importNotes(folderId, [item], ctx)));
    onCreated(index + 1);
  }
  ctx.main.getState().update({ lastImportedNoteIds: created.map((n) => n.id) });
  return created;
}
