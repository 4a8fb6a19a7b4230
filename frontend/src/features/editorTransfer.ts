// What other programs hand a note editor. A paste: the web view hands the page "text/plain",
// "text/html" and files; text it does not take from the targets X programs offer, and copied
// pictures, arrive as a paste of nothing, and the shell reads them, as it reads UTF-8 text that
// the web view read as Latin-1. A drop from the desktop: pictures land in the note, other files are
// imported as the note list imports them (their addresses are never typed into the note), and a
// web address becomes a link.
import { isPasteKey, isTooLargeToPaste, mayBeMisreadUtf8, readForPaste } from "../host/clipboard";
import { failureText } from "../host/failures";
import { raiseNotice } from "../host/notices";
import { ownCopyOf } from "./noteCopies";
import type { NoteEditorHandle } from "../blockeditor/types";
import { imagesOf, insertBytes, insertFiles, insertPaths } from "./images/editorImages";
import { droppedImagePaths } from "./images/imageAssets";
import { importDrop } from "./imports/importActions";
import { dropGuard, dropKey } from "./dropGuard";
import { uriListLines } from "./uriList";
import { debugLog } from "../blockeditor/diagnostics";

type TransferEditor = Pick<NoteEditorHandle, "insertImage" | "caretToPoint" | "pasteContent" | "pasteLater">;

/** The web addresses of a dropped address list ("text/uri-list"); none when it names local files. */
export function droppedLinks(uriList: string): string[] {
  const lines = uriListLines(uriList);
  if (lines.some((line) => line.toLowerCase().startsWith("file:"))) return [];
  return lines.filter((line) => /^https?:\/\/\S+$/i.test(line));
}

// The addresses as links, one after another, as a paste of HTML puts them in.
function linksHtml(links: string[]): string {
  const line = document.createElement("p");
  links.forEach((href, i) => {
    if (i > 0) line.append(" ");
    const link = document.createElement("a");
    link.href = href;
    link.textContent = href;
    line.append(link);
  });
  return line.outerHTML;
}

const carriesFiles = (data: DataTransfer) =>
  data.types.includes("Files") || uriListLines(data.getData("text/uri-list")).some((l) => l.startsWith("file:"));

export function wireEditorTransfer(editor: TransferEditor, root: HTMLElement): () => void {
  const paste = (e: ClipboardEvent) => {
    // A paste into a field of the note (a table cell's, a form's) the page's field pastes took.
    if (e.defaultPrevented) return;
    const files = imagesOf(e.clipboardData?.files);
    if (files.length > 0) {
      e.preventDefault();
      void insertFiles(editor, files);
      return;
    }
    // The web view often lists no type for text X programs offer under their own names, yet hands
    // it over when asked; the editor takes it then. Reading the clipboard a second time would ask
    // its owner again, and an owner that sends a large text in parts (xclip) answers a second
    // request with its first megabyte only.
    const data = e.clipboardData;
    const own = ownCopyOf(data?.getData("text/html") ?? "");
    if (own) {
      e.preventDefault();
      e.stopPropagation();
      void editor.pasteLater(Promise.resolve(own));
      return;
    }
    // A text the web view read one byte a character is read again, from its bytes, by the shell.
    const plain = data?.getData("text/plain") ?? "";
    if (data && (data.getData("text/html") || (plain && !mayBeMisreadUtf8(plain)))) return;
    e.preventDefault();
    e.stopPropagation();
    pasteFromShell();
  };
  // The keys typed from now on wait for the clipboard's content, which the shell reads meanwhile.
  const pasteFromShell = () => {
    const read = readForPaste().catch((error) => {
      console.error("Could not read the clipboard:", error);
      if (isTooLargeToPaste(error)) raiseNotice({ kind: "error", title: "pasteRefused", detail: failureText(error) });
      return null;
    });
    void editor.pasteLater(
      read.then((content) => (content && !("image" in content) ? (ownCopyOf(content.html) ?? content) : null)),
    );
    void read.then((content) => {
      if (content && "image" in content) void insertBytes(editor, "pasted.png", "image/png", async () => content.image);
    });
  };
  // A paste key in the note's text is read by the shell from the key on, not by the web view,
  // which would hold the page, and every key and click behind it, until the clipboard answered;
  // the note says meanwhile that it is pasting. A table cell's lines and the note's fields paste
  // on their own.
  const pasteKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented || !isPasteKey(e)) return;
    const target = e.target;
    if (!(target instanceof HTMLElement) || !target.isContentEditable) return;
    if (target.closest("input, textarea, select, .be-cell-input")) return;
    e.preventDefault();
    pasteFromShell();
  };
  const drop = (e: DragEvent) => {
    const data = e.dataTransfer;
    if (!data) return;
    const files = imagesOf(data.files);
    const uris = data.getData("text/uri-list");
    const paths = files.length ? [] : droppedImagePaths(uris);
    if (files.length > 0 || paths.length > 0) {
      e.preventDefault();
      e.stopPropagation();
      if (!dropGuard.claim("editor", dropKey(data))) return;
      // The pictures land where the drop cursor showed, not where the caret was.
      editor.caretToPoint(e.clientX, e.clientY);
      void (files.length ? insertFiles(editor, files) : insertPaths(editor, paths));
      return;
    }
    if (carriesFiles(data)) {
      e.preventDefault();
      e.stopPropagation();
      importDrop(data);
      return;
    }
    const links = droppedLinks(uris);
    if (links.length === 0) return;
    e.preventDefault();
    e.stopPropagation();
    editor.caretToPoint(e.clientX, e.clientY);
    editor.pasteContent(linksHtml(links), links.join(" "));
  };
  // Files and addresses offered from outside are accepted here; what becomes of them shows on the drop.
  const over = (e: DragEvent) => {
    const types = Array.from(e.dataTransfer?.types ?? []);
    if (types.includes("Files") || types.includes("text/uri-list")) e.preventDefault();
    debugLog("dragScrollDebug", () => {
      const scroller = root.closest(".editor-scroll");
      const box = scroller?.getBoundingClientRect();
      return { event: e.type, y: e.clientY, scrollTop: scroller?.scrollTop, top: box?.top, bottom: box?.bottom };
    });
  };
  root.addEventListener("paste", paste, true);
  root.addEventListener("keydown", pasteKey);
  root.addEventListener("dragover", over, true);
  root.addEventListener("dragenter", over, true);
  root.addEventListener("drop", drop, true);
  return () => {
    root.removeEventListener("paste", paste, true);
    root.removeEventListener("keydown", pasteKey);
    root.removeEventListener("drop", drop, true);
    root.removeEventListener("dragover", over, true);
    root.removeEventListener("dragenter", over, true);
  };
}
