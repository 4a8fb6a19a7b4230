// OneNote's note tags arrive as small icons in front of the tagged paragraph, each with the tag's
// name where it has one (a tag drawn as a highlight leaves an empty mark with its name). An icon
// never becomes text: a check box makes the paragraph a task, a tag named as one of the library's
// line tags, or else an icon whose shape is one of them, marks the line with that tag, and any
// other icon is dropped.

export const isTagIcon = (el: Element) => el.classList.contains("note-tag-icon");

// Each shape is known by the start of its glyph's outline, which the converter writes as fixed text.
const GLYPHS: [string, string][] = [
  ["M12 18.26l-7.053 3.948", "important"], // star
  ["M11 16h2v2h-2zM12 4a4.5", "question"], // question mark
  ["M9 21h6v1H9zM12 2a7 7", "idea"], // light bulb
  ["M4 3h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H9l-5 4", "weird"], // speech bubble
  ["M10.6 13.4a1 1 0 0 1 0-1.4l3-3", "link"], // chain link
];

export interface IconMeaning {
  /** Set for a check box: whether it is ticked. */
  checkbox?: { checked: boolean };
  tag?: string;
}

export function iconMeaning(icon: Element, lineTagNamed?: (name: string) => string | undefined): IconMeaning {
  if (icon.getAttribute("role") === "checkbox")
    return { checkbox: { checked: icon.getAttribute("aria-checked") === "true" } };
  const name = icon.getAttribute("data-tag-name");
  const named = name ? lineTagNamed?.(name) : undefined;
  if (named) return { tag: named };
  const svg = Array.from(icon.children).find((c) => c.localName === "svg");
  if (!svg) return {};
  for (const path of Array.from(svg.getElementsByTagName("path"))) {
    const d = (path.getAttribute("d") ?? "").trim();
    const known = GLYPHS.find(([start]) => d.startsWith(start));
    if (known) return { tag: known[1] };
  }
  return {};
}
