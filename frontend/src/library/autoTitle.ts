// The title of a note whose title follows its content: the first heading, paragraph, list item,
// quote, code block or table cell with text, white space collapsed, at most 100 characters.
import { cutText } from "../blockeditor/cutText";

const TITLE_ELEMENTS = "h1, h2, h3, h4, p, li, blockquote, pre, td";

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

export function deriveAutoTitle(html: string): string {
  if (!html || !html.trim() || typeof DOMParser === "undefined") return "";
  const body = new DOMParser().parseFromString(html, "text/html").body;
  let text = "";
  for (const element of body.querySelectorAll(TITLE_ELEMENTS)) {
    text = collapse(element.textContent ?? "");
    if (text) break;
  }
  if (!text) text = collapse(body.textContent ?? "");
  return cutText(text, 100).trim();
}

export const DEFAULT_NOTE_TITLE = "Untitled";
export const DEFAULT_QUICK_NOTE_TITLE = "Untitled quick note";

/** Whether the title follows the content; without a title source, when it is blank or the default. */
export function titleFollowsContent(
  note: { titleSource?: string; title: string },
  defaultTitle = DEFAULT_NOTE_TITLE,
): boolean {
  if (note.titleSource === "auto") return true;
  if (note.titleSource === undefined)
    return !note.title.trim() || note.title.trim().toLowerCase() === defaultTitle.toLowerCase();
  return false;
}

/** The title a quick note whose title follows its content gets. */
export function quickNoteAutoTitle(html: string): string {
  return deriveAutoTitle(html) || DEFAULT_QUICK_NOTE_TITLE;
}
