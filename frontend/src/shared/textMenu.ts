// Our own menu for text: cut, copy, paste and select all, through the shell's clipboard.
import { readText, writeText } from "../host/clipboard";
import { currentT } from "./i18n";
import type { MenuItem } from "./overlays";

function selectedText(target: HTMLElement): string {
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) {
    return target.value.slice(target.selectionStart ?? 0, target.selectionEnd ?? 0);
  }
  return window.getSelection()?.toString() ?? "";
}

export function textMenu(target: HTMLElement): MenuItem[] {
  const t = currentT();
  const text = selectedText(target);
  // The menu takes the focus; the editable gets it back before the edit is made.
  const refocus = () => target.focus();
  // In a note's text the copy is the editor's own, as Ctrl+C makes it (its lines, list markers and
  // table cells; the web view's text of the selection holds the table's buttons): a copy event its
  // handlers fill and hand to the shell. Elsewhere, or when nothing fills it, the selection's text.
  const editorCopy = (type: "copy" | "cut") => {
    refocus();
    if (!target.isContentEditable) return false;
    const data = new DataTransfer();
    target.dispatchEvent(new ClipboardEvent(type, { clipboardData: data, bubbles: true, cancelable: true }));
    return data.types.length > 0;
  };
  return [
    {
      label: t("cut"),
      shortcut: "Ctrl+X",
      disabled: !text,
      action: () => {
        if (editorCopy("cut")) return;
        void writeText(text).then(() => document.execCommand("delete"));
      },
    },
    {
      label: t("copy"),
      shortcut: "Ctrl+C",
      disabled: !text,
      action: () => void (editorCopy("copy") || writeText(text)),
    },
    {
      label: t("paste"),
      shortcut: "Ctrl+V",
      action: () => {
        refocus();
        void readText().then((clip) => {
          if (clip) document.execCommand("insertText", false, clip);
        });
      },
    },
    { separator: true, label: "" },
    {
      label: t("selectAll"),
      shortcut: "Ctrl+A",
      action: () => {
        refocus();
        document.execCommand("selectAll");
      },
    },
  ];
}
