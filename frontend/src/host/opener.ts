// The system's handlers: web and mail links in the browser, a note's image in the image program,
// a file shown in the file manager.
import { invoke } from "./bridge";

// http(s), mailto and tel addresses only; anything else is refused with "Not allowed to open url {url}".
export async function openUrl(url: string): Promise<void> {
  await invoke<null>("plugin:opener|open_url", { url });
}

// A note's picture, by its reference ("asset://…"), with its default program; the shell resolves
// the reference itself and opens only a picture inside the notes folder's ".assets", else refuses
// with "Not allowed to open picture {ref}".
export async function openImageAsset(assetRef: string): Promise<void> {
  await invoke<null>("plugin:opener|open_image_asset", { assetRef });
}

// A picture held in a note itself (a data address), by its bytes: the image program is handed a
// private copy; the shell takes only the picture types it shows, by the bytes, else refuses with
// "Not allowed to open this picture".
export async function openPictureCopy(bytes: Uint8Array): Promise<void> {
  await invoke<null>("plugin:opener|open_picture_copy", bytes);
}

export async function revealItemInDir(path: string): Promise<void> {
  await invoke<null>("plugin:opener|reveal_item_in_dir", { paths: [path] });
}
