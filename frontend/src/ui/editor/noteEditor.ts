// The editing surface the frame mounts for a note: the block editor, behind the few calls the
// frame and the find bar use.
import { mountNoteEditor as mountBlockEditor } from "../../blockeditor/mount";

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
  destroy(): void;
}

export async function mountNoteEditor(host: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  const root = document.createElement("div");
  root.className = "note-document";
  host.append(root);
  const editor = await mountBlockEditor(root, { text: options.text, dir: options.dir, onChange: options.onChange });
  return {
    root,
    setText: (html) => editor.setText(html),
    getHtml: () => editor.getText(),
    focus: () => editor.focus(),
    destroy: () => {
      editor.destroy();
      root.remove();
    },
  };
}
