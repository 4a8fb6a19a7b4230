// OneNote's note tags arrive as small icons in front of the tagged paragraph, each with the tag's
// name where it has one (a tag drawn as a highlight leaves an empty mark with its name). An icon
// never becomes text: a check box makes the paragraph a task, and a check box of a tag of its own
// name marks it with that tag too; a tag named as one of the library's line tags, or else an icon
// whose shape is one of them, marks the line with that tag, a tag of any other name marks it with
// a line tag of that name made for it (where the caller makes them), and any other icon is dropped.

export const isTagIcon = (el: Element) => el.classList.contains("note-tag-icon");

// Each shape is known by the start of its glyph's outline, which the converter writes as fixed text.
// Each with the library's tag of that shape and the icon a line tag draws it with.
const GLYPHS: [string, string, string][] = [
  ["M12 18.26l-7.053 3.948", "important", "star"],
  ["M11 16h2v2h-2zM12 4a4.5", "question", "question"],
  ["M9 21h6v1H9zM12 2a7 7", "idea", "idea"],
  ["M4 3h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H9l-5 4", "weird", "speech"], // speech bubble
  ["M10.6 13.4a1 1 0 0 1 0-1.4l3-3", "link", "link"], // chain link
];

export interface IconMeaning {
  /** Set for a check box: whether it is ticked. */
  checkbox?: { checked: boolean };
  tag?: string;
}

/** How a tag the library does not have looks, as far as a line tag can show it. */
export interface TagLook {
  /** One of the line tags' icons. */
  icon: string;
  /** Colours as "#rrggbb". */
  color?: string;
  textColor?: string;
  highlightColor?: string;
}

export interface TagLookup {
  /** The id of the library's line tag of that name, if there is one. */
  lineTagNamed?: (name: string) => string | undefined;
  /** The id of a line tag made for a tag of that name the library does not have. */
  lineTagMade?: (name: string, look: TagLook) => string | undefined;
}

function hexColour(css: string | null | undefined): string | undefined {
  const value = (css ?? "").trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(value)) return value;
  const rgb = /^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$/.exec(value);
  if (!rgb) return undefined;
  const parts = rgb.slice(1).map(Number);
  return parts.every((n) => n <= 255) ? `#${parts.map((n) => n.toString(16).padStart(2, "0")).join("")}` : undefined;
}

// The converter colours an icon through a rule of the page's style sheet named after a class of it.
const iconFills = new WeakMap<Document, Map<string, string>>();
function iconFill(icon: Element): string | undefined {
  const doc = icon.ownerDocument;
  let fills = iconFills.get(doc);
  if (!fills) {
    fills = new Map();
    for (const style of Array.from(doc.querySelectorAll("style")))
      for (const m of (style.textContent ?? "").matchAll(/\.([\w-]+) > svg, \.\1 > img \{[^}]*?fill: ([^;}]+)/g))
        fills.set(m[1], m[2].trim());
    iconFills.set(doc, fills);
  }
  for (const name of Array.from(icon.classList)) {
    const fill = hexColour(fills.get(name));
    if (fill) return fill;
  }
  return undefined;
}

function glyphOf(icon: Element): [string, string, string] | undefined {
  const svg = Array.from(icon.children).find((c) => c.localName === "svg");
  if (!svg) return undefined;
  for (const path of Array.from(svg.getElementsByTagName("path"))) {
    const d = (path.getAttribute("d") ?? "").trim();
    const known = GLYPHS.find(([start]) => d.startsWith(start));
    if (known) return known;
  }
  return undefined;
}

// A tag of a shape no line tag draws gets a plain mark, one drawn as a highlight a bullet.
function lookOf(icon: Element): TagLook {
  const wrapper = icon.parentElement as HTMLElement | null;
  const look: TagLook = { icon: icon.classList.contains("-none") ? "bullet" : "bookmark" };
  const color = iconFill(icon);
  if (color) look.color = color;
  const text = hexColour(wrapper?.style?.color);
  if (text) look.textColor = text;
  const highlight = hexColour(wrapper?.style?.backgroundColor);
  if (highlight) look.highlightColor = highlight;
  return look;
}

// OneNote's own check-box tag: its box alone says all it means.
const PLAIN_TASK = "to do";

export function iconMeaning(icon: Element, lookup: TagLookup = {}): IconMeaning {
  const name = (icon.getAttribute("data-tag-name") ?? "").replace(/\s+/g, " ").trim();
  if (icon.getAttribute("role") === "checkbox") {
    // A check box of a tag of its own ("Project C") keeps the tag too, so its lines stay found by it.
    const checkbox = { checked: icon.getAttribute("aria-checked") === "true" };
    if (!name || name.toLowerCase() === PLAIN_TASK) return { checkbox };
    const tag = lookup.lineTagNamed?.(name) ?? lookup.lineTagMade?.(name, { ...lookOf(icon), icon: "check" });
    return tag ? { checkbox, tag } : { checkbox };
  }
  const named = name ? lookup.lineTagNamed?.(name) : undefined;
  if (named) return { tag: named };
  const glyph = glyphOf(icon);
  if (glyph) return { tag: glyph[1] };
  const made = name ? lookup.lineTagMade?.(name, lookOf(icon)) : undefined;
  return made ? { tag: made } : {};
}
