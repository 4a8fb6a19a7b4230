// While a modal dialog is open the keyboard stays in it: Tab and Shift+Tab go round its own
// controls, and a focus that lands behind it (the tab strip, the window buttons under the dimmed
// backdrop) is brought back in. Dialogs opened over dialogs: the last one opened holds the focus.

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

/** The innermost open modal dialog, if any. */
function openModal(root: ParentNode = document): HTMLElement | null {
  const all = root.querySelectorAll<HTMLElement>('[role="dialog"][aria-modal="true"]');
  return all.length ? all[all.length - 1] : null;
}

/** An unchecked radio button whose group has a checked one: the group is one stop, the checked button. */
function radioBehindItsGroup(e: HTMLElement, dialog: HTMLElement): boolean {
  if (!(e instanceof HTMLInputElement) || e.type !== "radio" || e.checked || !e.name) return false;
  return Array.from(dialog.querySelectorAll<HTMLInputElement>('input[type="radio"]')).some(
    (other) => other.name === e.name && other.checked,
  );
}

function focusables(dialog: HTMLElement): HTMLElement[] {
  // Left out of the Tab order by their own tabindex (a field's calendar button, say), as the browser does.
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (e) =>
      e.tabIndex >= 0 &&
      !e.closest("[inert], [hidden]") &&
      e.getClientRects().length > 0 &&
      !radioBehindItsGroup(e, dialog),
  );
}

/** The control Tab (or Shift+Tab) moves to from `from` in the dialog, going round at either end. */
export function nextInDialog(dialog: HTMLElement, from: Element | null, backwards: boolean): HTMLElement | null {
  const list = focusables(dialog);
  if (!list.length) return null;
  const at = from ? list.indexOf(from as HTMLElement) : -1;
  if (at < 0) return backwards ? list[list.length - 1] : list[0];
  return list[(at + (backwards ? list.length - 1 : 1)) % list.length];
}

export function startModalFocusTrap(doc: Document = document): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== "Tab" || event.ctrlKey || event.altKey || event.metaKey) return;
    const dialog = openModal(doc);
    if (!dialog || (doc.activeElement as Element | null)?.closest?.('[role="menu"]')) return;
    const next = nextInDialog(dialog, doc.activeElement, event.shiftKey);
    event.preventDefault();
    next?.focus();
  };
  // A menu opened from the dialog stands outside it and takes the keyboard while it is open.
  const onFocus = (event: FocusEvent) => {
    const dialog = openModal(doc);
    const target = event.target as Element;
    if (!dialog || dialog.contains(target) || target.closest?.('[role="menu"]')) return;
    nextInDialog(dialog, null, false)?.focus();
  };
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("focusin", onFocus, true);
  return () => {
    doc.removeEventListener("keydown", onKey, true);
    doc.removeEventListener("focusin", onFocus, true);
  };
}
