// Images kept as files in the notes folder's ".assets": named by their content's SHA-256, so the
// same picture is stored once, and shown through the shell's asset addresses.
import { convertFileSrc } from "../../host/bridge";
import { commands as coreCommands, type Commands } from "../../host/commands";
import { uriListPaths } from "../uriList";

const MAX_DISPLAY_WIDTH = 720;
export const NOT_AN_IMAGE = "Only image files can be attached.";

const TYPE_EXTENSIONS: Record<string, string> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
};

const EXTENSION_TYPES: Record<string, string> = {
  ...Object.fromEntries(Object.entries(TYPE_EXTENSIONS).map(([type, extension]) => [extension, type])),
  jpeg: "image/jpeg",
  bmp: "image/bmp",
};

/** The media type of a stored picture, by its name's extension. */
export function imageType(name: string): string {
  return EXTENSION_TYPES[name.slice(name.lastIndexOf(".") + 1).toLowerCase()] ?? "application/octet-stream";
}

export function imageExtension(name: string, type: string): string {
  const dot = name.lastIndexOf(".");
  const last = dot >= 0 ? name.slice(dot + 1).toLowerCase() : "";
  if (/^[a-z0-9]{2,5}$/.test(last)) return last === "jpeg" ? "jpg" : last;
  return TYPE_EXTENSIONS[type] ?? "png";
}

async function assetFileName(bytes: Uint8Array, extension: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 32)}.${extension}`;
}

interface ImageSize {
  width: number;
  height: number;
  ratio: number;
  displayWidth: number;
  displayHeight: number;
}

export function imageSize(width: number, height: number): ImageSize | null {
  if (!(width > 0) || !(height > 0)) return null;
  const ratio = width / height;
  const displayWidth = Math.min(width, MAX_DISPLAY_WIDTH);
  return { width, height, ratio, displayWidth, displayHeight: Math.round(displayWidth / ratio) };
}

// The image block's data: the stored reference, the file's size and, when the picture could be
// measured, its pixel size with a display width of at most 720 px.
export function imageBlockData(
  ref: string,
  fileSize: number | undefined,
  measured: { width: number; height: number } | null,
) {
  const size = measured ? imageSize(measured.width, measured.height) : null;
  return {
    src: ref,
    ...(fileSize ? { fileSize } : {}),
    ...(size
      ? {
          intrinsicWidth: size.width,
          intrinsicHeight: size.height,
          aspectRatio: size.ratio,
          displayWidth: size.displayWidth,
          displayHeight: size.displayHeight,
        }
      : {}),
  };
}

interface StoredImage {
  ref: string;
  fileSize: number;
}

// A picture the page holds (pasted, dropped or chosen): stored under its digest's name.
export async function storeImageBytes(
  name: string,
  type: string,
  bytes: Uint8Array,
  commands: Commands = coreCommands,
): Promise<StoredImage> {
  if (!type.startsWith("image/")) throw NOT_AN_IMAGE;
  const fileName = await assetFileName(bytes, imageExtension(name, type));
  const saved = await commands.saveImageAsset(bytes, { fileName });
  return { ref: saved.ref, fileSize: bytes.length };
}

const DATA_IMAGE = /data:image\/(png|jpeg|jpg|gif|webp|svg\+xml);base64,([A-Za-z0-9+/=\s]+)/g;
const DATA_EXTENSIONS: Record<string, string> = {
  png: "png",
  jpeg: "jpg",
  jpg: "jpg",
  gif: "gif",
  webp: "webp",
  "svg+xml": "svg",
};

// An SVG file is a document that can run script once opened on its own; one is kept only when it
// holds nothing that runs or reaches out: no script, no event handler, no embedded document, no
// entity declaration, no reference other than to a part of itself.
function scriptFreeSvg(bytes: Uint8Array): boolean {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return false;
  }
  if (!/^\s*(<\?xml[^>]*>\s*)?<svg[\s>]/i.test(text)) return false;
  if (
    /<\s*(script|foreignObject|iframe|embed|object|use|image|animate|set|handler|listener)\b|<!(DOCTYPE|ENTITY)|<\?xml-stylesheet/i.test(
      text,
    )
  )
    return false;
  if (/\son[a-z]+\s*=/i.test(text) || /javascript:|data:|url\s*\(/i.test(text)) return false;
  return !/\b(xlink:)?href\s*=\s*["']\s*[^"'#\s]/i.test(text);
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text.replace(/\s+/g, ""));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A picture held in the note itself as a data address of a type an image program shows: its bytes.
const EMBEDDED_PICTURE = /^data:image\/(png|jpeg|jpg|gif|webp);base64,([A-Za-z0-9+/=\s]+)$/;

/** The bytes of a picture held in the note itself (a data address of PNG, JPEG, GIF or WebP); null otherwise. */
export function embeddedPictureBytes(src: string): Uint8Array | null {
  const match = EMBEDDED_PICTURE.exec(src);
  if (!match) return null;
  try {
    return decodeBase64(match[2]);
  } catch {
    return null;
  }
}

// The core writes pictures on its workers: a page of many waits for a few writes at a time, not
// for each in turn.
const SAVES_AT_ONCE = 6;

interface EmbeddedSave {
  url: string;
  fileName: string;
  bytes: Uint8Array;
}

// Embedded data-URL pictures of pasted or imported HTML become stored files; each distinct payload
// is stored once, and one that cannot be stored stays embedded. An SVG that fails the script check
// is neither stored nor kept: its picture is left empty.
export async function storeEmbeddedImages(html: string, commands: Commands = coreCommands): Promise<string> {
  const refs = new Map<string, string | null>();
  const saves: EmbeddedSave[] = [];
  for (const match of html.matchAll(DATA_IMAGE)) {
    const url = match[0];
    if (refs.has(url)) continue;
    refs.set(url, null);
    try {
      const bytes = decodeBase64(match[2]);
      if (match[1] === "svg+xml" && !scriptFreeSvg(bytes)) {
        console.warn("An embedded SVG that can run script was left out.");
        refs.set(url, "");
        continue;
      }
      saves.push({ url, fileName: await assetFileName(bytes, DATA_EXTENSIONS[match[1]]), bytes });
    } catch (error) {
      console.warn("Could not store an embedded image:", error);
    }
  }
  // Saves start in the pictures' order, each as soon as one before it is done.
  let next = 0;
  const saver = async () => {
    while (next < saves.length) {
      const { url, fileName, bytes } = saves[next++];
      try {
        refs.set(url, (await commands.saveImageAsset(bytes, { fileName })).ref);
      } catch (error) {
        console.warn("Could not store an embedded image:", error);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(SAVES_AT_ONCE, saves.length) }, saver));
  const out = html.replace(DATA_IMAGE, (url) => refs.get(url) ?? url);
  return out.replace(/<img\b[^>]*\ssrc=(["'])\1[^>]*>/g, "");
}

const resolved = new Map<string, Promise<string>>();

// The address that shows a picture; an asset reference is looked up once per page (a failure too).
export function imageAddress(src: string, commands: Commands = coreCommands): Promise<string> {
  if (!src.startsWith("asset://")) return Promise.resolve(src);
  let address = resolved.get(src);
  if (!address) {
    address = commands
      .resolveImageAsset({ assetRef: src })
      .then((answer) => (/^(data:|blob:|https?:)/.test(answer) ? answer : convertFileSrc(answer)));
    resolved.set(src, address);
  }
  return address;
}

/** The bytes of a stored picture, loaded through the address that shows it. */
export async function storedImageBytes(ref: string, commands: Commands = coreCommands): Promise<Uint8Array> {
  const answer = await fetch(await imageAddress(ref, commands));
  if (!answer.ok) throw new Error(`${ref} could not be read (${answer.status})`);
  return new Uint8Array(await answer.arrayBuffer());
}

const DROPPED_IMAGE = /\.(png|jpe?g|gif|webp|svg|bmp)$/i;

// The local pictures of a dropped address list ("text/uri-list"), as paths.
export function droppedImagePaths(uriList: string): string[] {
  return uriListPaths(uriList).filter((path) => DROPPED_IMAGE.test(path));
}
