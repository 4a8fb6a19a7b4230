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
  return [
    {
      label: t("cut"),
      shortcut: "Ctrl+X",
      disabled: !text,
      action: () => {
        refocus();
        void writeText(text).then(() => document.execCommand("delete"));
      },
    },
    { label: t("copy"), shortcut: "Ctrl+C", disabled: !text, action: () => void writeText(text) },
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
