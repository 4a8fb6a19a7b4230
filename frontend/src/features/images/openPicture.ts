// A picture of a note opened on its own: a stored one with the system's image program (the shell
// resolves its reference and opens only a picture inside the notes folder's ".assets"), one from
// a web address in the browser, and one held in the note itself (a data address, kept when it
// could not be stored) as a private copy the shell hands to the image program.
import { failureText } from "../../host/failures";
import { raiseNotice } from "../../host/notices";
import { openImageAsset, openPictureCopy, openUrl } from "../../host/opener";
import { currentT } from "../../shared/i18n";
import type { MenuItem } from "../../shared/overlays";
import { embeddedPictureBytes } from "./imageAssets";

// Whether the picture with this source can be opened on its own: an SVG held in the note is a
// document that could run script once opened on its own, so it is not offered.
function canOpenPicture(src: string): boolean {
  return (
    src.startsWith("asset://") || /^https?:\/\//i.test(src) || /^data:image\/(png|jpe?g|gif|webp);base64,/.test(src)
  );
}

function openThe(src: string): Promise<void> {
  if (src.startsWith("asset://")) return openImageAsset(src);
  if (!src.startsWith("data:")) return openUrl(src);
  const bytes = embeddedPictureBytes(src);
  return bytes ? openPictureCopy(bytes) : Promise.reject(new Error("Not allowed to open this picture"));
}

export async function openPicture(src: string): Promise<void> {
  if (!canOpenPicture(src)) return;
  try {
    await openThe(src);
  } catch (error) {
    console.error("Could not open the picture:", error);
    raiseNotice({ kind: "error", title: "pictureNotOpened", detail: failureText(error) });
  }
}

/** The source of the picture block that holds `target` (a clicked element), if any: as stored, or
 * for a picture held in the note, which the block does not repeat, as its picture shows it. */
export function pictureAt(target: EventTarget | null): string | null {
  const block = target instanceof Element ? target.closest<HTMLElement>(".be-image") : null;
  const src = block?.dataset.src ?? block?.querySelector("img")?.getAttribute("src");
  return src && canOpenPicture(src) ? src : null;
}

/** The source of the picture block selected in the editor under `root`, if any. */
export function selectedPicture(root: HTMLElement): string | null {
  return pictureAt(root.querySelector(".be-image.ProseMirror-selectednode"));
}

/** "Open picture", when the context menu was asked for on an openable picture. */
export function openPictureItems(event: { target: EventTarget | null }): MenuItem[] {
  const src = pictureAt(event.target);
  return src ? [{ label: currentT()("openPicture"), action: () => void openPicture(src) }] : [];
}
