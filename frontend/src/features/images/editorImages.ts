// Pictures pasted into or dropped onto a note editor as browser files: stored, then inserted.
import { raiseNotice } from "../../host/notices";
import { invoke } from "../../host/bridge";
import { droppedImagePaths, storeImageBytes, NOT_AN_IMAGE } from "./imageAssets";

export interface ImageEditor {
  command(name: string): boolean;
}

async function insertFiles(editor: ImageEditor, files: File[]) {
  for (const file of files) {
    try {
      const stored = await storeImageBytes(file.name, file.type, new Uint8Array(await file.arrayBuffer()));
      editor.command(`image:${stored.ref}`);
    } catch (error) {
      if (error === NOT_AN_IMAGE) raiseNotice({ kind: "warning", title: "images.notAnImage" });
      else console.error("Could not store the picture:", error);
    }
  }
}

// Files dropped from the desktop arrive as addresses; each picture among them is copied in turn.
async function insertPaths(editor: ImageEditor, paths: string[]) {
  for (const path of paths) {
    try {
      const saved = await invoke<{ ref: string }>("save_image_asset_from_path", { path });
      editor.command(`image:${saved.ref}`);
    } catch (error) {
      console.error("Could not store the dropped picture:", error);
    }
  }
}

const imagesOf = (list: FileList | null | undefined) => Array.from(list ?? []).filter((f) => f.type.startsWith("image/"));

export function wireEditorImages(editor: ImageEditor, root: HTMLElement): () => void {
  const paste = (e: ClipboardEvent) => {
    const files = imagesOf(e.clipboardData?.files);
    if (files.length === 0) return;
    e.preventDefault();
    void insertFiles(editor, files);
  };
  const drop = (e: DragEvent) => {
    const files = imagesOf(e.dataTransfer?.files);
    const paths = files.length ? [] : droppedImagePaths(e.dataTransfer?.getData("text/uri-list") ?? "");
    if (files.length === 0 && paths.length === 0) return;
    e.preventDefault();
    e.stopPropagation();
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
