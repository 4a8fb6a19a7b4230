// Invisible direction controls in text from outside. Embeddings and overrides (U+202A-U+202E) make
// text show in an order other than the one it is stored in, so they never go into a note; isolates
// (U+2066-U+2069) only keep a run apart and may stay, when each one that opens is closed on its line.
// Marks at a line's start (LRM, RLM, ALM) say which way the line reads.
const OVERRIDES = /[\u202A-\u202E]/g;
const OPENS_ISOLATE = /[\u2066-\u2068]/;
const CLOSES_ISOLATE = "\u2069";
const LEADING_MARKS = /^([ \t]*)([\u200E\u200F\u061C]+)/;

/** The line without embeddings and overrides, and without isolates that do not balance. */
function balancedLine(line: string): string {
  const chars = [...line.replace(OVERRIDES, "")];
  const open: number[] = [];
  const dropped = new Set<number>();
  chars.forEach((char, i) => {
    if (OPENS_ISOLATE.test(char)) open.push(i);
    else if (char === CLOSES_ISOLATE && open.pop() === undefined) dropped.add(i);
  });
  for (const i of open) dropped.add(i);
  return dropped.size ? chars.filter((_, i) => !dropped.has(i)).join("") : chars.join("");
}

export function withoutOverrides(text: string): string {
  return /[\u202A-\u202E\u2066-\u2069]/.test(text) ? text.split("\n").map(balancedLine).join("\n") : text;
}

/** A line with the direction marks at its start set aside, and the direction the last of them gives. */
export function leadingMarks(line: string): { line: string; dir: "ltr" | "rtl" | null } {
  const found = LEADING_MARKS.exec(line);
  if (!found) return { line, dir: null };
  const last = found[2][found[2].length - 1];
  return { line: found[1] + line.slice(found[0].length), dir: last === "\u200E" ? "ltr" : "rtl" };
}
