// The picture a dragged note or section carries: a small label with its name. The web view's own
// picture of a list row comes out blank here (it is drawn without compositing).
import type { DragEvent } from "react";

export function setDragLabel(e: DragEvent, name: string): void {
  const label = document.createElement("div");
  label.className = "drag-label";
  label.textContent = name;
  // Under the pointer for the moment the web view takes its picture, then gone.
  label.style.left = `${e.clientX}px`;
  label.style.top = `${e.clientY}px`;
  document.body.append(label);
  e.dataTransfer.setDragImage(label, 12, 12);
  setTimeout(() => label.remove(), 0);
}
