// Tests move the page's selection as a key or a click does, before the page's "selectionchange"
// has come: the test DOM sends that event at once, where a browser sends it a task later.
export function movePageSelection(move: (selection: Selection) => void): void {
  const held = (event: Event) => event.stopImmediatePropagation();
  window.addEventListener("selectionchange", held, true);
  try {
    move(getSelection()!);
  } finally {
    window.removeEventListener("selectionchange", held, true);
  }
}
