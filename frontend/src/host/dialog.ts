// The native open and save dialogs. Every file picked or named becomes readable and writable
// through ./fs for the rest of the run (and loadable through convertFileSrc).
import { invoke } from "./bridge";

export interface DialogFilter {
  name: string;
  // Without the dot; "*" admits every file.
  extensions: string[];
}

interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  // A file name, or a whole path, offered in the dialog.
  defaultPath?: string;
}

// One file; null when the user cancels.
export function openFile(options: OpenDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|open", { ...options, multiple: false });
}

// Several files; an empty list when the user cancels.
export async function openFiles(options: OpenDialogOptions = {}): Promise<string[]> {
  const picked = await invoke<string[] | null>("plugin:dialog|open", { ...options, multiple: true });
  return picked ?? [];
}

// The path the user names; null when the user cancels.
export function saveFile(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { ...options });
}
