// The shell draws the tooltip of the control under the pointer and keeps it until the pointer
// moves. A dialog or alert the page opens by itself (a reminder coming due, a start-up prompt)
// comes up under a resting pointer, so the tooltip would stay drawn over it: it is taken down then.

const OPENED = '[role="dialog"][aria-modal="true"], [role="alert"]';

function opensDialog(node: Node): boolean {
  return node instanceof Element && (node.matches(OPENED) || node.querySelector(OPENED) !== null);
}

export function hideTooltipWhenDialogsOpen(hide: () => void, root: Node = document.body): () => void {
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      // Typing in a note adds nodes all the time; no dialog opens in there.
      if ((record.target as Element).closest?.('[contenteditable="true"]')) continue;
      if (Array.from(record.addedNodes).some(opensDialog)) return hide();
    }
  });
  observer.observe(root, { childList: true, subtree: true });
  return () => observer.disconnect();
}
