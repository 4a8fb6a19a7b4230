// A copy or cut of a note's text with pictures in it. The web view gives other programs only the
// copy's HTML, whose pictures are addresses of Tovrin's own store that they cannot reach; the
// shell then takes the clipboard over with the pictures themselves: inline in the HTML, and the
// first as an image of its own.
import { commands } from "../../host/commands";
import { writeHtml } from "../../host/clipboard";

const STORED_PICTURE = /\ssrc="(asset:\/\/[^"]+)"/g;

/** The stored pictures an HTML copy shows, each once, in order. */
function copiedPictures(html: string): string[] {
  return [...new Set(Array.from(html.matchAll(STORED_PICTURE), (m) => m[1]))];
}

export function offerCopiedPictures(event: ClipboardEvent | React.ClipboardEvent): void {
  const data = event.clipboardData;
  const html = data?.getData("text/html") ?? "";
  const refs = copiedPictures(html);
  if (!data || !refs.length) return;
  const text = data.getData("text/plain");
  // Answered after the web view has written its own copy, which this one then replaces.
  void Promise.all(
    refs.map((src) =>
      commands.resolveImageAsset({ assetRef: src }).then(
        (file) => ({ src, file }),
        () => null,
      ),
    ),
  )
    .then((found) => {
      const pictures = found.filter((p): p is { src: string; file: string } => !!p && p.file.startsWith("/"));
      return pictures.length ? writeHtml(html, text, pictures) : undefined;
    })
    .catch((error) => console.error("Could not offer the copied pictures:", error));
}
