// The user's folders and "/"-separated path arithmetic.
import { invoke } from "./bridge";

type Directory =
  | "home"
  | "desktop"
  | "document"
  | "download"
  | "picture"
  | "audio"
  | "video"
  | "temp"
  | "cache"
  | "config"
  | "data"
  | "appData"
  | "appCache"
  | "appConfig";

export function resolveDirectory(directory: Directory, path?: string): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", path === undefined ? { directory } : { directory, path });
}

export const homeDir = (): Promise<string> => resolveDirectory("home");
export const downloadDir = (): Promise<string> => resolveDirectory("download");

export const join = (...paths: string[]): Promise<string> => invoke("plugin:path|join", { paths });
export const normalize = (path: string): Promise<string> => invoke("plugin:path|normalize", { path });
export const dirname = (path: string): Promise<string> => invoke("plugin:path|dirname", { path });
export const basename = (path: string, ext?: string): Promise<string> =>
  invoke("plugin:path|basename", ext === undefined ? { path } : { path, ext });
export const extname = (path: string): Promise<string> => invoke("plugin:path|extname", { path });
export const isAbsolute = (path: string): Promise<boolean> => invoke("plugin:path|is_absolute", { path });
