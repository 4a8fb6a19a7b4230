// Pictures pasted into or dropped onto a note editor as browser files: stored, then inserted.
import { raiseNotice } from "../../host/notices";
import { commands } from "../../host/commands";
import { readImage } from "../../host/clipboard";
import { droppedImagePaths, imageAddress, imageBlockData, storeImageBytes, NOT_AN_IMAGE } from "./imageAssets";
import { dropGuard, dropKey } from "../dropGuard";
import type { NoteEditorHandle } from "../../blockeditor/types";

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
    detail: error instanceof Error ? error.message : String(error),
  });
}

async function insertStoredImage(editor: ImageEditor, ref: string, fileSize?: number): Promise<void> {
  editor.insertImage(await storedImageData(ref, fileSize));
}

async function insertBytes(editor: ImageEditor, name: string, type: string, read: () => Promise<Uint8Array>) {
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

async function insertFiles(editor: ImageEditor, files: File[]) {
  for (const file of files)
    await insertBytes(editor, file.name, file.type, async () => new Uint8Array(await file.arrayBuffer()));
}

// Files dropped from the desktop arrive as addresses; each picture among them is copied in turn.
async function insertPaths(editor: ImageEditor, paths: string[]) {
  for (const path of paths) {
    try {
      const saved = await commands.saveImageAssetFromPath({ path });
      await insertStoredImage(editor, saved.ref, saved.fileSize);
    } catch (error) {
      notStored(error);
    }
  }
}

const imagesOf = (list: FileList | null | undefined) =>
  Array.from(list ?? []).filter((f) => f.type.startsWith("image/"));

export function wireEditorImages(
  editor: Pick<NoteEditorHandle, "insertImage" | "caretToPoint">,
  root: HTMLElement,
): () => void {
  const paste = (e: ClipboardEvent) => {
    const files = imagesOf(e.clipboardData?.files);
    if (files.length > 0) {
      e.preventDefault();
      void insertFiles(editor, files);
      return;
    }
    // The web view hands a copied image over neither as a file nor as a type (a paste of nothing
    // at all): the shell reads it from the desktop's clipboard. Copied text stays text.
    const types = Array.from(e.clipboardData?.types ?? []);
    if (types.length > 0 && (!types.some((type) => type.startsWith("image/")) || types.includes("text/plain"))) return;
    e.preventDefault();
    e.stopPropagation();
    void insertBytes(editor, "pasted.png", "image/png", readImage);
  };
  const drop = (e: DragEvent) => {
    const files = imagesOf(e.dataTransfer?.files);
    const paths = files.length ? [] : droppedImagePaths(e.dataTransfer?.getData("text/uri-list") ?? "");
    if (files.length === 0 && paths.length === 0) return;
    e.preventDefault();
    e.stopPropagation();
    if (!dropGuard.claim("editor", dropKey(e.dataTransfer))) return;
    // The pictures land where the drop cursor showed, not where the caret was.
    editor.caretToPoint(e.clientX, e.clientY);
    void (files.length ? insertFiles(editor, files) : insertPaths(editor, paths));
  };
  // Files offered from outside are accepted here; which of them are pictures shows on the drop.
  const over = (e: DragEvent) => {
    const types = Array.from(e.dataTransfer?.types ?? []);
    if (types.includes("Files") || types.includes("text/uri-list")) e.preventDefault();
  };
  root.addEventListener("paste", paste, true);
  root.addEventListener("dragover", over, true);
  root.addEventListener("dragenter", over, true);
  root.addEventListener("drop", drop, true);
  return () => {
    root.removeEventListener("paste", paste, true);
    root.removeEventListener("drop", drop, true);
    root.removeEventListener("dragover", over, true);
    root.removeEventListener("dragenter", over, true);
  };
}
