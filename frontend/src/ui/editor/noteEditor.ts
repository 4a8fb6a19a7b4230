// The editing surface the frame mounts for a note: the block editor, behind the few calls the
// frame and the find bar use.
import { mountNoteEditor as mountBlockEditor } from "../../blockeditor/mount";
import { imageAddress } from "../../features/images/imageAssets";
import { wireEditorImages } from "../../features/images/editorImages";
import { wireEditorSpelling } from "../../features/spelling/editorSpelling";

export interface NoteEditorOptions {
  text: string;
  dir?: "ltr" | "rtl";
  onChange(html: string): void;
}

export interface NoteEditorHandle {
  root: HTMLElement;
  setText(html: string): void;
  getHtml(): string;
  focus(): void;
  command(name: string): boolean;
  undo(): boolean;
  redo(): boolean;
  destroy(): void;
}

// Each mounted editor by its root, so the keyboard shortcuts reach the editor that has the focus.
const mounted = new WeakMap<HTMLElement, NoteEditorHandle>();

/** The editor whose own text has the focus (not a field inside one of its blocks), if any. */
export function focusedNoteEditor(focus: Element | null = document.activeElement): NoteEditorHandle | null {
  if (!(focus instanceof HTMLElement) || !focus.classList.contains("be-editor")) return null;
  const root = focus.closest<HTMLElement>(".note-document");
  return root ? mounted.get(root) ?? null : null;
}

export async function mountNoteEditor(host: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  const root = document.createElement("div");
  root.className = "note-document";
  host.append(root);
  let spelling: { changed(): void } | null = null;
  const editor = await mountBlockEditor(root, {
    text: options.text, dir: options.dir, resolveAsset: (ref) => imageAddress(ref),
    onChange: (html) => { spelling?.changed(); options.onChange(html); },
  });
  const services = wireEditorSpelling(editor, root);
  spelling = services;
  const stopImages = wireEditorImages(editor, root);
  const handle: NoteEditorHandle = {
    root,
    setText: (html) => { editor.setText(html); services.changed(); },
    getHtml: () => editor.getText(),
    focus: () => editor.focus(),
    command: (name) => editor.command(name),
    undo: () => editor.undo(),
    redo: () => editor.redo(),
    destroy: () => {
      mounted.delete(root);
      services.destroy();
      stopImages();
      editor.destroy();
      root.remove();
    },
  };
  mounted.set(root, handle);
  return handle;
}
