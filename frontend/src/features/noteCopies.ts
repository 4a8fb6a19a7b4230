// A copy or cut of a note's text. The web view hands other programs the copy's HTML only after
// rewriting it with each line's computed style ("color: rgb(0, 0, 0)" and a dozen more on every
// block), its pictures as addresses of Tovrin's own store that they cannot reach; the shell then
// takes the clipboard over with the HTML as the note wrote it, the pictures inline in it and the
// first offered as an image of its own. A paste of that copy back into a note then reaches the
// page as the web view reads any other program's HTML (restyled, its spaces made fixed), so the
// page keeps its last copy and pastes that in its place.
import { commands } from "../host/commands";
import { writeHtml } from "../host/clipboard";
import type { PastedContent } from "../blockeditor/types";

const STORED_PICTURE = /\ssrc="(asset:\/\/[^"]+)"/g;

/** The stored pictures an HTML copy shows, each once, in order. */
function copiedPictures(html: string): string[] {
  return [...new Set(Array.from(html.matchAll(STORED_PICTURE), (m) => m[1]))];
}

const afterTheCopy = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

let lastCopy: { html: string; text: string; shown: string } | null = null;

// The text an HTML shows, its spaces as one.
const shownText = (html: string) =>
  (new DOMParser().parseFromString(html, "text/html").body.textContent ?? "").replace(/[\s\u00a0]+/g, " ").trim();

/** This page's last copy when `pastedHtml` (as the web view hands a paste over) shows its text; else null. */
export function ownCopyOf(pastedHtml: string): PastedContent | null {
  if (!lastCopy || !pastedHtml || shownText(pastedHtml) !== lastCopy.shown) return null;
  return { html: lastCopy.html, text: lastCopy.text, own: true };
}

export function offerNoteCopy(event: ClipboardEvent | React.ClipboardEvent): void {
  const data = event.clipboardData;
  const html = data?.getData("text/html") ?? "";
  if (!data || !html) return;
  const text = data.getData("text/plain");
  lastCopy = { html, text, shown: shownText(html) };
  // Written once the web view has written its own copy (at the end of the event), which this one
  // then replaces.
  void Promise.all([
    afterTheCopy(),
    ...copiedPictures(html).map((src) =>
      commands.resolveImageAsset({ assetRef: src }).then(
        (file) => ({ src, file }),
        () => null,
      ),
    ),
  ])
    .then(([, ...found]) => {
      const pictures = found.filter((p): p is { src: string; file: string } => !!p && p.file.startsWith("/"));
      return writeHtml(html, text, pictures);
    })
    .catch((error) => console.error("Could not offer the copy:", error));
}
