// "Save as" Markdown or HTML: the save dialog offers the note's title (or "Untitled") with the
// format's extension, and the chosen file is written through the shell's file access. Either file
// stands on its own outside the application: the Markdown links its pictures as files in a folder
// beside it, the HTML page carries them inside as data addresses.
import { saveFile, type DialogFilter } from "../../host/dialog";
import { writeBeside } from "../../host/fs";
import { raiseNotice } from "../../host/notices";
import { noteStorage } from "../../host/noteStorage";
import type { Note } from "../../store/types";
import { noteMarkdown } from "./noteMarkdown";
import { notePageHtml } from "./notePage";
import { imageType, storedImageBytes } from "../images/imageAssets";
import { failureText } from "../../host/failures";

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

export interface SaveAsPorts {
  saveFile: typeof saveFile;
  writeText: (path: string, text: string) => Promise<void>;
  readPicture: (ref: string) => Promise<Uint8Array>;
  // Writes a file beside the saved one; answers its path relative to the saved file's folder.
  writeBeside: (path: string, name: string, bytes: Uint8Array) => Promise<string>;
}

const shellPorts = (): SaveAsPorts => ({
  saveFile,
  writeText: (path, text) => noteStorage().writeChosenTextFile(path, text),
  readPicture: (ref) => storedImageBytes(ref),
  writeBeside,
});

type SavedNote = Pick<Note, "title" | "content" | "documentDirection">;

// The stored pictures a note shows, each once: "asset://" and a content-hash file name.
const STORED_PICTURE = /\ssrc="(asset:\/\/[0-9a-f]{32}\.[a-z0-9]{2,5})"/g;

function storedPictures(html: string): string[] {
  return [...new Set(Array.from(html.matchAll(STORED_PICTURE), (m) => m[1]))];
}

const pictureName = (ref: string) => ref.slice("asset://".length);

// A relative file path as a link: each part percent-encoded, so "#" or a space in a name stays a name.
const fileLink = (path: string) => path.split("/").map(encodeURIComponent).join("/");

function base64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// Each picture's new address by its stored one; a picture that cannot be read or written keeps its
// stored address and is counted, so the user hears of it.
async function pictureAddresses(
  html: string,
  address: (ref: string) => Promise<string>,
): Promise<{ addresses: Map<string, string>; missing: number }> {
  const addresses = new Map<string, string>();
  let missing = 0;
  for (const ref of storedPictures(html)) {
    try {
      addresses.set(ref, await address(ref));
    } catch (error) {
      console.error(`Could not save the picture ${ref} with the note:`, error);
      missing++;
    }
  }
  return { addresses, missing };
}

async function noteFileText(
  note: SavedNote,
  format: SaveAsFormat,
  path: string,
  language: string,
  ports: SaveAsPorts,
): Promise<{ text: string; missing: number }> {
  if (format === "markdown") {
    const pictures = await pictureAddresses(note.content, async (ref) =>
      fileLink(await ports.writeBeside(path, pictureName(ref), await ports.readPicture(ref))),
    );
    return { text: noteMarkdown(note.title, note.content, pictures.addresses), missing: pictures.missing };
  }
  const pictures = await pictureAddresses(
    note.content,
    async (ref) => `data:${imageType(ref)};base64,${base64(await ports.readPicture(ref))}`,
  );
  const html = note.content.replace(STORED_PICTURE, (whole, ref: string) => {
    const address = pictures.addresses.get(ref);
    return address ? ` src="${address}"` : whole;
  });
  const text = notePageHtml({ title: note.title, html, direction: note.documentDirection, language });
  return { text, missing: pictures.missing };
}

/** Asks where to save and writes the file; the path written, or null when cancelled or failed. */
export async function saveNoteAs(
  note: SavedNote,
  format: SaveAsFormat,
  language = "en",
  ports: SaveAsPorts = shellPorts(),
): Promise<string | null> {
  try {
    const { filter } = FORMATS[format];
    const path = await ports.saveFile({ defaultPath: defaultFileName(note.title, format), filters: [filter] });
    if (!path) return null;
    const { text, missing } = await noteFileText(note, format, path, language, ports);
    await ports.writeText(path, text);
    raiseNotice({
      kind: missing ? "warning" : "success",
      title: "saveAsSavedTitle",
      params: { path },
      text: "saveAsSavedText",
      ...(missing ? { more: { text: "saveAsPicturesMissing", params: { count: missing } } } : {}),
    });
    return path;
  } catch (error) {
    raiseNotice({
      kind: "error",
      title: "saveAsFailedTitle",
      detail: failureText(error),
    });
    return null;
  }
}
