// The desktop clipboard: text, and HTML with a plain-text alternative.
import { invoke } from "./bridge";
import { failureText } from "./failures";

// Rejects when the clipboard is empty or holds no text. Reads every target X programs offer text
// under (UTF8_STRING, STRING, TEXT, text/plain and its UTF-8 form).
export function readText(): Promise<string> {
  return invoke<string>("plugin:clipboard-manager|read_text", {});
}

// Rejects when the clipboard holds no HTML.
export function readHtml(): Promise<string> {
  return invoke<string>("plugin:clipboard-manager|read_html", {});
}

/**
 * Whether a pasted text, as the web view hands it over, may be UTF-8 it read as Latin-1: the web
 * view reads a text another program offers only under the bare "text/plain" (or TEXT or STRING)
 * one byte a character. Such a text has no character above one byte, and its bytes read as UTF-8
 * with one above ASCII. The shell then reads the copy from its own bytes (see readText); a text
 * whose bytes are no UTF-8 was Latin-1 and is right as it came.
 */
export function mayBeMisreadUtf8(text: string): boolean {
  let beyondAscii = false;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code > 0xff) return false;
    if (code > 0x7f) beyondAscii = true;
  }
  if (!beyondAscii) return false;
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

export async function writeText(text: string): Promise<void> {
  await invoke<null>("plugin:clipboard-manager|write_text", { text });
}

// Applications that take HTML get `html`; the others get `altText` (the markup when absent). Each
// of `pictures` (a "src" of the HTML, with its stored file) is put in the HTML as PNG data, and the
// first is offered as an image of its own.
export async function writeHtml(
  html: string,
  altText?: string,
  pictures: { src: string; file: string }[] = [],
): Promise<void> {
  const args: Record<string, unknown> = altText === undefined ? { html } : { html, altText };
  if (pictures.length) {
    args.pictures = pictures.map((p) => p.src);
    args.pictureFiles = pictures.map((p) => p.file);
  }
  await invoke<null>("plugin:clipboard-manager|write_html", args);
}

// A copied image as PNG bytes; rejects when the clipboard holds none.
async function readImage(): Promise<Uint8Array> {
  return new Uint8Array(await invoke<ArrayBuffer>("plugin:clipboard-manager|read_image", {}));
}

/**
 * Whether a key press is a paste key of the desktop's: Ctrl+V, or Shift+Insert. The shell reads the
 * clipboard's text at the same keys, for the typing it keeps.
 */
export function isPasteKey(event: KeyboardEvent): boolean {
  if (event.altKey || event.metaKey) return false;
  if (event.ctrlKey) return !event.shiftKey && event.key.toLowerCase() === "v";
  return event.shiftKey && event.key === "Insert";
}

/** What a paste takes from the clipboard: HTML and text, else a picture; null when it holds neither. */
export type ClipboardContent = { html: string; text: string } | { image: Uint8Array } | null;

// The shell refuses a copy larger than a paste takes in words that say so; its other failures mean
// the clipboard holds nothing of the kind asked for.
export const isTooLargeToPaste = (error: unknown) => failureText(error).includes("too large to paste");

const noneUnlessTooLarge =
  <T>(none: T) =>
  (error: unknown): T => {
    if (isTooLargeToPaste(error)) throw error;
    return none;
  };

/**
 * Rejects with the shell's words when what the clipboard holds is too large to paste. One read at a
 * time: an owner that sends in pieces (xclip) takes what another read does for a step of its own.
 */
export async function readForPaste(): Promise<ClipboardContent> {
  const html = await readHtml().catch(noneUnlessTooLarge(""));
  const text = await readText().catch(noneUnlessTooLarge(""));
  if (html || text) return { html, text };
  const image = await readImage().catch(noneUnlessTooLarge(null));
  return image ? { image } : null;
}
