// An answer's Markdown shown as HTML. The text converter escapes every character of the answer
// and writes only its own elements, so an answer can never bring markup, scripts or styles of
// its own; web addresses become links afterwards, through the DOM, never through markup.
import { convertText } from "../../blockeditor/importConvert";

export const answerHtml = (markdown: string): string => convertText(markdown);

const ADDRESS = /\bhttps?:\/\/[^\s<>"'`)\]]+[^\s<>"'`)\].,;:!?]/g;

/** Turns the web addresses in the text of `root` into links that the chat opens itself. */
export function linkAddresses(root: HTMLElement): void {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!(node.parentElement?.closest("a, code, pre") ?? null)) texts.push(node as Text);
  }
  for (const text of texts) {
    const value = text.data;
    const matches = [...value.matchAll(ADDRESS)];
    if (!matches.length) continue;
    const parts = root.ownerDocument.createDocumentFragment();
    let at = 0;
    for (const match of matches) {
      const start = match.index ?? 0;
      parts.append(value.slice(at, start));
      const link = root.ownerDocument.createElement("a");
      link.href = match[0];
      link.textContent = match[0];
      link.className = "ai-link";
      link.rel = "noopener noreferrer";
      parts.append(link);
      at = start + match[0].length;
    }
    parts.append(value.slice(at));
    text.replaceWith(parts);
  }
}
