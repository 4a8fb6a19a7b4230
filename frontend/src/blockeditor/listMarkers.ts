// Ordered-list styles and the labels of numbers, letters and roman numerals.

export type MarkerType = "decimal" | "letters" | "roman";
export type OrderedLabel = "period" | "dash" | "close-paren" | "wrapped-paren";

interface OrderedStyle {
  label: OrderedLabel;
  decimalAt?: number;
  cycleFrom?: number;
}

const LABELS: OrderedLabel[] = ["period", "dash", "close-paren", "wrapped-paren"];

/** The ordered style of an attr base: "" or "ordered-style:<label>[;decimal-at=D|;cycle-from=D]". */
export function parseOrderedStyle(base: string): OrderedStyle {
  const match = /^ordered-style:([a-z-]+)(?:;(decimal-at|cycle-from)=([0-8]))?$/.exec(base);
  if (!match || !LABELS.includes(match[1] as OrderedLabel)) return { label: "period" };
  const style: OrderedStyle = { label: match[1] as OrderedLabel };
  if (match[2] === "decimal-at") style.decimalAt = Number(match[3]);
  if (match[2] === "cycle-from") style.cycleFrom = Number(match[3]);
  return style;
}

const MARKER_CYCLE: readonly MarkerType[] = ["decimal", "letters", "roman"];

export function markerType(indent: number, style: OrderedStyle): MarkerType {
  if (style.decimalAt === indent) return "decimal";
  const c = style.cycleFrom ?? 0;
  const level = indent >= c ? indent - c : indent;
  return MARKER_CYCLE[level % 3];
}

export function letters(n: number, upper = false): string {
  let out = "";
  let v = Math.max(1, Math.floor(n));
  while (v > 0) {
    v -= 1;
    out = String.fromCharCode(97 + (v % 26)) + out;
    v = Math.floor(v / 26);
  }
  return upper ? out.toUpperCase() : out;
}

function roman(n: number): string {
  if (n < 1 || n > 3999) return String(n);
  const table: [number, string][] = [
    [1000, "m"],
    [900, "cm"],
    [500, "d"],
    [400, "cd"],
    [100, "c"],
    [90, "xc"],
    [50, "l"],
    [40, "xl"],
    [10, "x"],
    [9, "ix"],
    [5, "v"],
    [4, "iv"],
    [1, "i"],
  ];
  let out = "";
  let v = n;
  for (const [value, text] of table) {
    while (v >= value) {
      out += text;
      v -= value;
    }
  }
  return out;
}

/** The text an ordered item shows, e.g. "3.", "c)", "(iv)". */
export function orderedMarkerText(n: number, indent: number, style: OrderedStyle): string {
  const type = markerType(indent, style);
  const body = type === "letters" ? letters(n) : type === "roman" ? roman(n) : String(n);
  switch (style.label) {
    case "dash":
      return `${body}-`;
    case "close-paren":
      return `${body})`;
    case "wrapped-paren":
      return `(${body})`;
    default:
      return `${body}.`;
  }
}
