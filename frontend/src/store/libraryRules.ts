// Clean-up of the library records applied when the main store loads.
import { BUILTIN_LINE_TAGS, LINE_TAG_ICONS } from "./lineTags";
import { isPlainObject } from "./localStore";
import { isColour } from "./normalisers";
import type { Section, LineTag, Note, Notebook, SavedPrompt } from "./types";
import { cutText } from "../blockeditor/cutText";

// Parents before their descendants, siblings in stored order; a broken parent chain (missing
// parent, a parent in another notebook, a cycle) makes the section top-level.
function sectionsInTreeOrder(sections: Section[]): Section[] {
  const byId = new Map(sections.map((f) => [f.id, f]));
  const broken = (section: Section): boolean => {
    const seen = new Set<string>([section.id]);
    let parent = section.parentFolderId;
    while (parent !== undefined) {
      const next = byId.get(parent);
      if (!next || seen.has(parent)) return true;
      seen.add(parent);
      parent = next.parentFolderId;
    }
    return false;
  };
  const fixed = sections.map((section) => {
    if (section.parentFolderId === undefined || !broken(section)) return section;
    const { parentFolderId: _parent, ...rest } = section;
    return rest as Section;
  });
  const children = new Map<string | undefined, Section[]>();
  for (const folder of fixed) {
    const list = children.get(folder.parentFolderId) ?? [];
    list.push(folder);
    children.set(folder.parentFolderId, list);
  }
  const ordered: Section[] = [];
  const walk = (parent: string | undefined) => {
    for (const section of children.get(parent) ?? []) {
      ordered.push(section);
      walk(section.id);
    }
  };
  walk(undefined);
  return ordered;
}

// A note that needs no change is kept as it is: a large library is mostly such notes.
function normaliseNote(note: Note): Note {
  const raw = typeof note.title === "string" ? note.title.trim() : "";
  const title = raw || "Untitled";
  const source = note.titleSource;
  const titleSource =
    source === "manual" || source === "auto"
      ? source
      : raw === "" || raw.toLowerCase() === "untitled"
        ? "auto"
        : "manual";
  if (note.title === title && source === titleSource && !("isFavorite" in note) && !("isPinned" in note)) return note;
  const { isFavorite: _f, isPinned: _p, ...rest } = note;
  return { ...rest, title, titleSource } as Note;
}

// The earliest and latest time of the notebook's notes, or null when none has one.
function timeSpan(sections: Section[]): [number, number] | null {
  let first = Infinity;
  let last = -Infinity;
  for (const section of sections) {
    for (const note of section.notes) {
      for (const time of [note.createdAt, note.updatedAt]) {
        if (typeof time !== "number") continue;
        if (time < first) first = time;
        if (time > last) last = time;
      }
    }
  }
  return first <= last ? [first, last] : null;
}

export function normaliseNotebook(notebook: Notebook, position: number, now: number): Notebook {
  const folders = (Array.isArray(notebook.folders) ? notebook.folders : []).map((section) => ({
    ...section,
    notes: (Array.isArray(section.notes) ? section.notes : []).map(normaliseNote),
  }));
  const span =
    typeof notebook.createdAt === "number" && typeof notebook.updatedAt === "number" ? null : timeSpan(folders);
  const createdAt = typeof notebook.createdAt === "number" ? notebook.createdAt : span ? span[0] : now + position;
  const updatedAt = typeof notebook.updatedAt === "number" ? notebook.updatedAt : span ? span[1] : createdAt;
  return { ...notebook, createdAt, updatedAt, folders: sectionsInTreeOrder(folders) };
}

const TAG_ID = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;
const RETIRED_TAG_IDS = ["bullet", "speech", "speech-bubble"];

export function normaliseLineTags(value: unknown): LineTag[] {
  const result: LineTag[] = [];
  (Array.isArray(value) ? value : []).forEach((raw, index) => {
    if (!isPlainObject(raw)) return;
    const id = typeof raw.id === "string" && TAG_ID.test(raw.id) ? raw.id : `tag-${index + 1}`;
    const name = typeof raw.name === "string" ? cutText(raw.name.replace(/\s+/g, " ").trim(), 48) : "";
    const builtin = BUILTIN_LINE_TAGS.find((tag) => tag.id === id);
    if (!builtin && name.toLowerCase() === "weird") return;
    if (RETIRED_TAG_IDS.includes(id)) return;
    if (result.some((tag) => tag.id === id)) {
      if (builtin) return;
    }
    const tag: LineTag = {
      id,
      name,
      icon: LINE_TAG_ICONS.includes(raw.icon as never) ? (raw.icon as LineTag["icon"]) : "bullet",
      color: isColour(raw.color) ? raw.color.toLowerCase() : "#8b8be8",
    };
    if (isColour(raw.textColor)) tag.textColor = raw.textColor;
    if (isColour(raw.highlightColor)) tag.highlightColor = raw.highlightColor;
    result.push(builtin ? { ...builtin, ...tag, name: tag.name || builtin.name, builtin: true } : tag);
  });
  for (const builtin of BUILTIN_LINE_TAGS)
    if (!result.some((tag) => tag.id === builtin.id)) result.push({ ...builtin });
  return result;
}

// The first non-empty line of a prompt's text, without a heading, list or quote marker, as a title.
function promptTitleFrom(text: string): string {
  const line = text
    .split(/\r?\n/)
    .map((l) =>
      l
        .replace(/^\s*(#{1,6}\s+|[-*+]\s+|\d+[.)]\s+|>\s*)/, "")
        .replace(/\s+/g, " ")
        .trim(),
    )
    .find((l) => l !== "");
  if (!line) return "";
  if (line.length <= 60) return line;
  let cut = cutText(line, 60);
  const space = cut.lastIndexOf(" ");
  if (space > 30) cut = cut.slice(0, space);
  return `${cut}…`;
}

export function normaliseSavedPrompts(value: unknown, now: number): SavedPrompt[] {
  const seen = new Set<string>();
  const result: SavedPrompt[] = [];
  for (const raw of Array.isArray(value) ? value : []) {
    if (!isPlainObject(raw) || typeof raw.id !== "string" || raw.id === "" || seen.has(raw.id)) continue;
    if (typeof raw.text !== "string" || raw.text.trim() === "") continue;
    seen.add(raw.id);
    const createdAt = typeof raw.createdAt === "number" && raw.createdAt > 0 ? raw.createdAt : now;
    const updatedAt = typeof raw.updatedAt === "number" && raw.updatedAt > 0 ? raw.updatedAt : createdAt;
    const title = typeof raw.title === "string" && raw.title !== "" ? raw.title : promptTitleFrom(raw.text);
    result.push({ ...raw, id: raw.id, text: raw.text, title, createdAt, updatedAt });
  }
  return result;
}
