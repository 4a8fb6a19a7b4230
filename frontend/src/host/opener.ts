// The system's handlers: web and mail links in the browser, a note's image in the image program,
// a file shown in the file manager.
import { invoke } from "./bridge";

// http(s), mailto and tel addresses only; anything else is refused with "Not allowed to open url {url}".
export async function openUrl(url: string): Promise<void> {
  await invoke<null>("plugin:opener|open_url", { url });
}

// An image file inside the notes folder's ".assets" folder, with its default program; any other
// path is refused with "Not allowed to open path {path}".
export async function openPath(path: string): Promise<void> {
  await invoke<null>("plugin:opener|open_path", { path });
}

export async function revealItemInDir(path: string): Promise<void> {
  await invoke<null>("plugin:opener|reveal_item_in_dir", { paths: [path] });
}
