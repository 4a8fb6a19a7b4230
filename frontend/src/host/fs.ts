// Reading and writing the files the user picked in ./dialog during this run, and listing and
// reading below folders dropped onto the window; any other path is refused with "forbidden path: {path}".
import { invoke } from "./bridge";

export function readTextFile(path: string): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", { path });
}

interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
  size: number;
}

export function readDir(path: string): Promise<DirEntry[]> {
  return invoke<DirEntry[]>("plugin:fs|read_dir", { path });
}

export async function readFile(path: string): Promise<Uint8Array> {
  const bytes = await invoke<ArrayBuffer>("plugin:fs|read_file", { path });
  return new Uint8Array(bytes);
}

// `length` bytes of a picked file from `offset` on, fewer where it ends: a large file comes in
// pieces, none of them large enough to hold the page while it is handed over.
export async function readFileRange(path: string, offset: number, length: number): Promise<Uint8Array> {
  const bytes = await invoke<ArrayBuffer>("plugin:fs|read_file_range", { path, offset, length });
  return new Uint8Array(bytes);
}

// The text goes as the raw body and the path, percent-encoded, in a header: a large export is
// never turned into a JSON string on either side.
export async function writeTextFile(path: string, text: string): Promise<void> {
  await invoke<null>("plugin:fs|write_text_file", new TextEncoder().encode(text), {
    headers: { path: encodeURIComponent(path) },
  });
}

// Writes `bytes` as the file `name` in the folder beside a file named in the save dialog ("notes.md"
// keeps its pictures in "notes_files"); the answer is that file's path relative to the saved file.
export function writeBeside(path: string, name: string, bytes: Uint8Array): Promise<string> {
  return invoke<string>("plugin:fs|write_beside", bytes, {
    headers: { path: encodeURIComponent(path), name: encodeURIComponent(name) },
  });
}
