// A picture of a note opened on its own: a stored one with the system's image program (the shell
// resolves its reference and opens only a picture inside the notes folder's ".assets"), one from
// a web address in the browser. A picture held in the note itself (data) has nothing to open.
import { failureText } from "../../host/failures";
import { raiseNotice } from "../../host/notices";
import { openImageAsset, openUrl } from "../../host/opener";
import { currentT } from "../../shared/i18n";
import type { MenuItem } from "../../shared/overlays";

// Whether the picture with this source can be opened on its own.
function canOpenPicture(src: string): boolean {
  return src.startsWith("asset://") || /^https?:\/\//i.test(src);
}

export async function openPicture(src: string): Promise<void> {
  if (!canOpenPicture(src)) return;
  try {
    await (src.startsWith("asset://") ? openImageAsset(src) : openUrl(src));
  } catch (error) {
    console.error("Could not open the picture:", error);
    raiseNotice({ kind: "error", title: "pictureNotOpened", detail: failureText(error) });
  }
}

/** The source of the picture block that holds `target` (a clicked element), if any. */
export function pictureAt(target: EventTarget | null): string | null {
  const block = target instanceof Element ? target.closest<HTMLElement>(".be-image[data-src]") : null;
  const src = block?.dataset.src;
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
