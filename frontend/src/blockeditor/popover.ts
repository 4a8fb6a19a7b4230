// A small floating panel beside an element of the editor: closes on Escape, on a press outside it
// and when the editor goes; focus returns to where it was.
export interface Popover {
  panel: HTMLElement;
  close(): void;
}

export function openPopover(anchor: HTMLElement, className: string, label: string, onClose?: () => void): Popover {
  document.querySelector(".be-popover")?.dispatchEvent(new Event("be-close"));
  const panel = document.createElement("div");
  panel.className = `be-popover ${className}`;
  panel.setAttribute("role", "dialog");
  panel.setAttribute("aria-label", label);
  panel.dir = getComputedStyle(anchor).direction === "rtl" ? "rtl" : "ltr";
  // Inside the editor's host, so the editor's theme and fonts apply.
  const host = anchor.closest(".be-host") ?? document.body;
  host.append(panel);
  const hostBox = host.getBoundingClientRect();
  const box = anchor.getBoundingClientRect();
  panel.style.top = `${box.bottom - hostBox.top + 4}px`;
  if (panel.dir === "rtl") panel.style.right = `${Math.max(0, hostBox.right - box.right)}px`;
  else panel.style.left = `${Math.max(0, box.left - hostBox.left)}px`;

  const before = document.activeElement as HTMLElement | null;
  let open = true;
  const close = () => {
    if (!open) return;
    open = false;
    document.removeEventListener("mousedown", outside, true);
    const hadFocus = panel.contains(document.activeElement);
    panel.remove();
    if (hadFocus) before?.focus({ preventScroll: true });
    onClose?.();
  };
  const outside = (event: MouseEvent) => {
    if (!panel.contains(event.target as Node)) close();
  };
  document.addEventListener("mousedown", outside, true);
  panel.addEventListener("be-close", close);
  panel.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    }
  });
  return { panel, close };
}
