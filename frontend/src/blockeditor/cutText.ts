// Text shortened to a length the page sends or stores (a title, a line's label, a reminder's text):
// cut only between whole characters as a reader sees them. A cut inside a surrogate pair leaves a
// lone half, which JSON carries as an escape the core refuses, so a whole batch of titles or a
// whole library index would be refused with it; a cut between a letter and its marks, or inside an
// emoji sequence or a flag, leaves a different character than the one written.

// Lengths are UTF-16 units, as `String.length` counts them, so a cut text is never longer than
// the plain cut it replaces.
const graphemes =
  typeof Intl !== "undefined" && "Segmenter" in Intl
    ? new Intl.Segmenter(undefined, { granularity: "grapheme" })
    : null;

// How far before the cut the characters are segmented: longer than any character a person writes
// (a family emoji is 11 units), so a long text is never segmented whole.
const LOOK_BACK = 128;

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

// A regional indicator (half of a flag) ends at `at`: U+1F1E6 to U+1F1FF, as a surrogate pair.
const indicatorBefore = (text: string, at: number) =>
  at >= 2 &&
  text.charCodeAt(at - 2) === 0xd83c &&
  text.charCodeAt(at - 1) >= 0xdde6 &&
  text.charCodeAt(at - 1) <= 0xddff;

/** The longest start of `text` of at most `most` UTF-16 units that ends between whole characters. */
export function cutText(text: string, most: number): string {
  if (text.length <= most) return text;
  if (most <= 0) return "";
  // Never inside a surrogate pair, whatever else holds.
  const pairEnd = isLow(text.charCodeAt(most)) && isHigh(text.charCodeAt(most - 1)) ? most - 1 : most;
  if (!graphemes) return text.slice(0, pairEnd);
  let from = Math.max(0, most - LOOK_BACK);
  if (from > 0 && isLow(text.charCodeAt(from)) && isHigh(text.charCodeAt(from - 1))) from--;
  // Flags pair their indicators from the start of a run: the segmenting starts where the run does.
  while (indicatorBefore(text, from)) from -= 2;
  let end = from;
  for (const { index, segment } of graphemes.segment(text.slice(from, most + 2))) {
    if (from + index + segment.length > most) break;
    end = from + index + segment.length;
  }
  // A character longer than the room (a letter under a pile of marks) is cut between code points.
  return text.slice(0, end > from ? end : pairEnd);
}
