// The Tags menu of the note editor: the line tags, each checked when the current block carries it.
import { currentT } from "../../shared/i18n";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { useStore } from "../../store";
import type { EditorActions, LineTagLook } from "../../blockeditor/types";

interface TaggableEditor extends Pick<EditorActions, "toggleLineTag"> {
  selectedTags(): string[];
}

export function lineTagLooks(): LineTagLook[] {
  return useStore.getState().tagDefinitions.map(({ id, name, icon, color }) => ({ id, name, icon, color }));
}

function lineTagsMenu(editor: TaggableEditor): MenuItem[] {
  const on = new Set(editor.selectedTags());
  const items = lineTagLooks().map((tag) => ({
    label: `${on.has(tag.id) ? "✓" : "\u2003"} ${tag.name}`,
    action: () => {
      editor.toggleLineTag(tag.id);
    },
  }));
  return items.length ? items : [{ label: currentT()("noTags"), disabled: true }];
}

export function openLineTagsMenu(editor: TaggableEditor, at: { x: number; y: number }): void {
  useOverlays.getState().openMenu(at.x, at.y, lineTagsMenu(editor));
}

// Where the caret is, for a menu opened from the keyboard; null when there is no caret.
export function caretPoint(): { x: number; y: number } | null {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const box = selection.getRangeAt(0).getBoundingClientRect();
  return box.width || box.height || box.left ? { x: box.left, y: box.bottom + 4 } : null;
}
