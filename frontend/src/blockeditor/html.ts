// Escaping for the note HTML writer.

const TEXT_ENTITIES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** Text content: "&", "<", ">" and the double quote; the apostrophe stays. */
export function escapeText(text: string): string {
  return /[&<>"]/.test(text) ? text.replace(/[&<>"]/g, (c) => TEXT_ENTITIES[c]) : text;
}

/** Attribute values: as text, and the apostrophe too. */
export function escapeAttr(text: string): string {
  return /[&<>"']/.test(text) ? text.replace(/[&<>"']/g, (c) => TEXT_ENTITIES[c]) : text;
}

/** Inside tables only the double quote is replaced. */
export function quoteOnly(text: string): string {
  return text.replace(/"/g, "&quot;");
}
