// Pictures pasted into or dropped onto a note editor: stored, then inserted.
import { raiseNotice } from "../../host/notices";
import { commands } from "../../host/commands";
import { imageAddress, imageBlockData, storeImageBytes, NOT_AN_IMAGE } from "./imageAssets";
import type { NoteEditorHandle } from "../../blockeditor/types";
import { failureText } from "../../host/failures";

type ImageEditor = Pick<NoteEditorHandle, "insertImage">;

type PixelSize = { width: number; height: number };

// The pixel size of a picture the page holds; null when the web view cannot decode it.
async function measureBytes(bytes: Uint8Array, type: string): Promise<PixelSize | null> {
  try {
    const bitmap = await createImageBitmap(new Blob([bytes], { type }));
    const size = { width: bitmap.width, height: bitmap.height };
    bitmap.close();
    return size;
  } catch {
    return null;
  }
}

const MEASURE_LIMIT_MS = 2_000;

// The pixel size of a stored picture, loaded through its shown address. A picture that takes too
// long to load is inserted without its size rather than held back.
async function measureStored(ref: string): Promise<PixelSize | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), MEASURE_LIMIT_MS);
  });
  const load = (async (): Promise<PixelSize | null> => {
    const address = await imageAddress(ref);
    return new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth > 0 ? { width: img.naturalWidth, height: img.naturalHeight } : null);
      img.onerror = () => resolve(null);
      img.src = address;
    });
  })().catch(() => null);
  try {
    return await Promise.race([load, limit]);
  } finally {
    clearTimeout(timer);
  }
}

/** The image block of a stored picture with its measured size (src only when it cannot be measured). */
export async function storedImageData(ref: string, fileSize?: number) {
  return imageBlockData(ref, fileSize, await measureStored(ref));
}

// A picture the core would not store (too large, unreadable): said, with the core's reason.
function notStored(error: unknown) {
  console.error("Could not store the picture:", error);
  raiseNotice({
    kind: "error",
    title: "imageInsertFailed",
    detail: failureText(error),
  });
}

async function insertStoredImage(editor: ImageEditor, ref: string, fileSize?: number): Promise<void> {
  editor.insertImage(await storedImageData(ref, fileSize));
}

export async function insertBytes(editor: ImageEditor, name: string, type: string, read: () => Promise<Uint8Array>) {
  try {
    const bytes = await read();
    // Stored before it is measured: the core refuses by its header a picture too large to decode,
    // before the page would decode it.
    const stored = await storeImageBytes(name, type, bytes);
    editor.insertImage(imageBlockData(stored.ref, stored.fileSize, await measureBytes(bytes, type)));
  } catch (error) {
    if (error === NOT_AN_IMAGE) raiseNotice({ kind: "warning", title: "imagesNotAnImage" });
    else notStored(error);
  }
}

export async function insertFiles(editor: ImageEditor, files: File[]) {
  for (const file of files)
    await insertBytes(editor, file.name, file.type, async () => new Uint8Array(await file.arrayBuffer()));
}

// Files dropped from the desktop arrive as addresses; each picture among them is copied in turn.
export async function insertPaths(editor: ImageEditor, paths: string[]) {
  for (const path of paths) {
    try {
      const saved = await commands.saveImageAssetFromPath({ path });
      await insertStoredImage(editor, saved.ref, saved.fileSize);
    } catch (error) {
      notStored(error);
    }
  }
}

export const imagesOf = (list: FileList | null | undefined) =>
  Array.from(list ?? []).filter((f) => f.type.startsWith("image/"));
