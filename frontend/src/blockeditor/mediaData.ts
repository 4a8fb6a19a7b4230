// The attr of Image and Video blocks: JSON data, read leniently.
import { debugLog } from "./diagnostics";

export interface ImageData {
  src: string;
  displayWidth?: number;
  displayHeight?: number;
  aspectRatio?: number;
  intrinsicWidth?: number;
  intrinsicHeight?: number;
  fileSize?: number;
  alt?: string;
  caption?: string;
  align?: number;
  beforeText?: string;
  afterText?: string;
}

export interface VideoData {
  provider: "youtube" | "vimeo";
  videoId: string;
  url?: string;
  displayWidth?: number;
  displayHeight?: number;
  aspectRatio?: number;
  caption?: string;
}

function positive(value: unknown): number | undefined {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function parseObject(attr: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(attr);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

function compact<T extends object>(value: T): T {
  for (const key of Object.keys(value) as (keyof T)[]) if (value[key] === undefined) delete value[key];
  return value;
}

/** An attr that is not a JSON object with a text `src` is the image address itself. */
export function parseImageData(attr: string): ImageData {
  const o = parseObject(attr);
  if (!o || typeof o.src !== "string") return { src: attr };
  const align = o.align === 1 || o.align === 2 || o.align === 3 ? o.align : undefined;
  return compact({
    src: o.src,
    displayWidth: positive(o.displayWidth ?? o.w),
    displayHeight: positive(o.displayHeight ?? o.h),
    aspectRatio: positive(o.aspectRatio ?? o.ratio),
    intrinsicWidth: positive(o.intrinsicWidth ?? o.iw),
    intrinsicHeight: positive(o.intrinsicHeight ?? o.ih),
    fileSize: positive(o.fileSize ?? o.bytes),
    alt: text(o.alt),
    caption: text(o.caption),
    align,
    beforeText: text(o.beforeText),
    afterText: text(o.afterText),
  });
}

export function imageAttr(data: ImageData): string {
  return JSON.stringify(compact({ ...data }));
}

/** Video data, or null when it is not a video of a known provider with an id. */
export function parseVideoData(attr: string): VideoData | null {
  const o = parseObject(attr);
  if (!o) return null;
  if ((o.provider !== "youtube" && o.provider !== "vimeo") || typeof o.videoId !== "string" || o.videoId === "") {
    return null;
  }
  return compact({
    provider: o.provider as VideoData["provider"],
    videoId: o.videoId,
    url: text(o.url),
    displayWidth: positive(o.displayWidth),
    displayHeight: positive(o.displayHeight),
    aspectRatio: positive(o.aspectRatio) ?? 16 / 9,
    caption: text(o.caption),
  });
}

export function videoAttr(data: VideoData): string {
  return JSON.stringify(compact({ ...data }));
}

/** Shows the picture an "asset://" reference names in `img`, once the page has its address. */
export function showAssetImage(img: HTMLImageElement, ref: string, resolve?: (ref: string) => Promise<string>): void {
  if (!resolve) return debugLog("imageAssetDebug", () => ({ ref, resolved: null, reason: "no resolver" }));
  resolve(ref).then(
    (url) => {
      debugLog("imageAssetDebug", () => ({ ref, resolved: url }));
      img.src = url;
    },
    (error: unknown) => debugLog("imageAssetDebug", () => ({ ref, resolved: null, reason: String(error) })),
  );
}
