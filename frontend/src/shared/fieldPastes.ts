// Pastes into the page's text fields (the chat box, the find field, a note's title…). The web view
// pastes a text another program offers only under the bare "text/plain" one byte a character, its
// UTF-8 as Latin-1, or nothing when the owner answers that target alone; such a paste is put in
// from the shell's reading of the copy's bytes instead.
import { isTooLargeToPaste, mayBeMisreadUtf8, readText } from "../host/clipboard";
import { failureText } from "../host/failures";
import { raiseNotice } from "../host/notices";

function textField(target: EventTarget | null): HTMLInputElement | HTMLTextAreaElement | null {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ? target : null;
}

function pasteIntoField(event: ClipboardEvent): void {
  const field = textField(event.target);
  const data = event.clipboardData;
  if (!field || !data) return;
  const text = data.getData("text/plain");
  if (text ? !mayBeMisreadUtf8(text) : data.getData("text/html")) return;
  event.preventDefault();
  void readText().then(
    (read) => {
      // Put in as the web view's own paste would, an edit of the field's that undo takes back. An
      // empty text would take the selection away instead, which a paste of nothing never does.
      if (read && document.activeElement === field) document.execCommand("insertText", false, read);
    },
    (error) => {
      console.error("Could not read the clipboard:", error);
      if (isTooLargeToPaste(error)) raiseNotice({ kind: "error", title: "pasteRefused", detail: failureText(error) });
    },
  );
}

/** Takes the page's text fields' pastes that need the shell's reading; returns the undoing. */
export function wireFieldPastes(root: Document): () => void {
  root.addEventListener("paste", pasteIntoField, true);
  return () => root.removeEventListener("paste", pasteIntoField, true);
}
