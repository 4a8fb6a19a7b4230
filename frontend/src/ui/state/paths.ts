// Where each note lives in the notes folder: notebook folder / section folder / UTC day / name.md.
import type { Note } from "./types";

const RESERVED = /^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])(\..*)?$/i;

// A name safe on every file system: no path or control characters, no runs of dots, no device names.
export function sanitizeName(text: string, max: number): string {
  let name = text
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*]/g, " ")
    .replace(/\.{2,}/g, "\u2026")
    .replace(/\s+/g, " ")
    .replace(/^[\s.]+|[\s.]+$/g, "");
  if (name.length > max) {
    let kept = "";
    for (const ch of name) {
      if (kept.length + ch.length > max) break;
      kept += ch;
    }
    name = kept.replace(/^[\s.]+|[\s.]+$/g, "");
  }
  if (RESERVED.test(name)) name += "_";
  return name;
}

export function uniqueName(wanted: string, id: string, taken: Set<string>): string {
  if (!taken.has(wanted.toLowerCase())) return wanted;
  const compact = id.replace(/[^A-Za-z0-9]/g, "") || "copy";
  for (const length of [6, 12]) {
    const candidate = `${wanted} (${compact.slice(0, length)})`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
  return `${wanted} (${compact})`;
}

export function dayFolder(createdAt: number): string {
  const date = new Date(createdAt || Date.now());
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}

export function legacyName(note: Pick<Note, "title" | "createdAt">): string {
  const stripped = note.title.replace(/[^A-Za-z0-9\s\-_]/g, "").trim();
  return stripped || `untitled-${note.createdAt || Date.now()}`;
}

export function readableFileName(title: string): string {
  return sanitizeName(title, 60) || "Untitled";
}

export function readableFolderName(name: string, fallback: "Notebook" | "Section"): string {
  return sanitizeName(name, 40) || fallback;
}

export function noteRelativePath(notebookDir: string, sectionDir: string, note: Pick<Note, "fileName" | "title" | "createdAt">): string {
  return `${notebookDir}/${sectionDir}/${dayFolder(note.createdAt)}/${note.fileName ?? legacyName(note)}.md`;
}
