// The editing surface the frame mounts for a note: text in, HTML out on every change.
import { sanitizeNoteHtml } from "./sanitize";

export interface NoteEditorOptions {
  text: string;
  dir?: "ltr" | "rtl" | "auto";
  onChange(html: string): void;
}

export interface NoteEditorHandle {
  root: HTMLElement;
  setText(html: string): void;
  getHtml(): string;
  focus(): void;
  destroy(): void;
}

export function mountNoteEditor(host: HTMLElement, options: NoteEditorOptions): NoteEditorHandle {
  const root = document.createElement("div");
  root.className = "note-document";
  root.contentEditable = "true";
  root.spellcheck = true;
  root.dir = options.dir ?? "auto";
  root.setAttribute("role", "textbox");
  root.setAttribute("aria-multiline", "true");
  const load = (html: string) => {
    root.replaceChildren(sanitizeNoteHtml(html || "<p><br></p>"));
  };
  load(options.text);
  // Typing in an empty editor must land in a paragraph, so every line is a block of its own.
  document.execCommand?.("defaultParagraphSeparator", false, "p");
  const changed = () => options.onChange(root.innerHTML === "<p><br></p>" ? "" : root.innerHTML);
  root.addEventListener("input", changed);
  host.append(root);
  return {
    root,
    setText: load,
    getHtml: () => root.innerHTML,
    focus: () => root.focus(),
    destroy: () => {
      root.removeEventListener("input", changed);
      root.remove();
    },
  };
}
