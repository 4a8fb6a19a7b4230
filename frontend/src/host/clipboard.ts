// The desktop clipboard: text, and HTML with a plain-text alternative.
import { invoke } from "./bridge";

// Rejects when the clipboard is empty or holds no text.
export function readText(): Promise<string> {
  return invoke<string>("plugin:clipboard-manager|read_text", {});
}

export async function writeText(text: string): Promise<void> {
  await invoke<null>("plugin:clipboard-manager|write_text", { text });
}

// Applications that take HTML get `html`; the others get `altText` (the markup when absent).
export async function writeHtml(html: string, altText?: string): Promise<void> {
  await invoke<null>("plugin:clipboard-manager|write_html", altText === undefined ? { html } : { html, altText });
}

// A copied image as PNG bytes; rejects when the clipboard holds none.
export async function readImage(): Promise<Uint8Array> {
  return new Uint8Array(await invoke<ArrayBuffer>("plugin:clipboard-manager|read_image", {}));
}
