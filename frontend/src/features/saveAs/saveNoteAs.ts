// "Save as" Markdown or HTML: the save dialog offers the note's title (or "Untitled") with the
// format's extension, and the chosen file is written through the shell's file access.
import { saveFile, type DialogFilter } from "../../host/dialog";
import { raiseNotice } from "../../host/notices";
import { noteStorage } from "../../host/noteStorage";
import type { Note } from "../../store/types";
import { noteMarkdown } from "./noteMarkdown";
import { notePageHtml } from "./notePage";

export type SaveAsFormat = "markdown" | "html";

const FORMATS: Record<SaveAsFormat, { extension: string; filter: DialogFilter }> = {
  markdown: { extension: "md", filter: { name: "Markdown", extensions: ["md"] } },
  html: { extension: "html", filter: { name: "HTML", extensions: ["html", "htm"] } },
};

/** The offered file name: the title, or "Untitled", with characters no file name may hold replaced. */
export function defaultFileName(title: string, format: SaveAsFormat): string {
  const name = title
    .trim()
    // eslint-disable-next-line no-control-regex
    .replace(/[\\/:*?"<>|\u0000-\u001f]/g, "-")
    .replace(/^\.+/, "")
    .trim();
  return `${name || "Untitled"}.${FORMATS[format].extension}`;
}

function noteFileText(
  note: Pick<Note, "title" | "content" | "documentDirection">,
  format: SaveAsFormat,
  language = "en",
): string {
  return format === "markdown"
    ? noteMarkdown(note.title, note.content)
    : notePageHtml({ title: note.title, html: note.content, direction: note.documentDirection, language });
}

export interface SaveAsPorts {
  saveFile: typeof saveFile;
  writeText: (path: string, text: string) => Promise<void>;
}

const shellPorts = (): SaveAsPorts => ({
  saveFile,
  writeText: (path, text) => noteStorage().writeChosenTextFile(path, text),
});

/** Asks where to save and writes the file; the path written, or null when cancelled or failed. */
export async function saveNoteAs(
  note: Pick<Note, "title" | "content" | "documentDirection">,
  format: SaveAsFormat,
  language = "en",
  ports: SaveAsPorts = shellPorts(),
): Promise<string | null> {
  try {
    const { filter } = FORMATS[format];
    const path = await ports.saveFile({ defaultPath: defaultFileName(note.title, format), filters: [filter] });
    if (!path) return null;
    await ports.writeText(path, noteFileText(note, format, language));
    raiseNotice({ kind: "success", title: "saveAsSavedTitle", params: { path }, text: "saveAsSavedText" });
    return path;
  } catch (error) {
    raiseNotice({
      kind: "error",
      title: "saveAsFailedTitle",
      detail: error instanceof Error ? error.message : String(error),
    });
    return null;
  }
}
