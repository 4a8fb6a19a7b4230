// The style of a list marker (bullet, number or checkbox) kept after a block's attr base:
// base, U+001E, then "color:" and a colour, or "style:" and a settings list.
import { MARKER_SEPARATOR } from "./model";

export interface MarkerStyle {
  c?: string; // colour
  h?: string; // highlight
  f?: string; // font key
  s?: number; // size in px
  b?: boolean;
  i?: boolean;
  u?: boolean;
  x?: boolean;
  hd?: number; // heading level the item was made from
}

const KEYS: (keyof MarkerStyle)[] = ["c", "h", "f", "s", "b", "i", "u", "x", "hd"];
const HEX_COLOUR = /^#[0-9a-fA-F]{3,8}$/;
const RGB_COLOUR = /^rgba?\([^()]*\)$/i;
const NAMED_COLOUR = /^[A-Za-z]{3,20}$/;
const FONT_KEY = /^[a-z0-9-]{1,40}$/;

export function isMarkerColour(value: string): boolean {
  return HEX_COLOUR.test(value) || RGB_COLOUR.test(value) || NAMED_COLOUR.test(value);
}

/** The value checked and converted, or undefined when it fails its check. */
function checked(key: keyof MarkerStyle, raw: unknown): string | number | boolean | undefined {
  switch (key) {
    case "c":
    case "h":
      return typeof raw === "string" && isMarkerColour(raw.trim()) ? raw.trim() : undefined;
    case "f":
      return typeof raw === "string" && FONT_KEY.test(raw) ? raw : undefined;
    case "s": {
      const n = typeof raw === "number" ? raw : typeof raw === "string" && raw.trim() !== "" ? Number(raw) : NaN;
      return Number.isFinite(n) ? Math.min(72, Math.max(8, Math.round(n))) : undefined;
    }
    case "hd": {
      const n = typeof raw === "number" ? raw : typeof raw === "string" && /^\d+$/.test(raw) ? Number(raw) : NaN;
      return Number.isInteger(n) && n >= 1 && n <= 6 ? n : undefined;
    }
    default:
      return raw === true || raw === "1" ? true : undefined;
  }
}

export function cleanMarkerStyle(style: MarkerStyle): MarkerStyle {
  const out: MarkerStyle = {};
  for (const key of KEYS) {
    const value = checked(key, style[key]);
    if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  }
  return out;
}

/** A settings list ("c=%23f00;b=1"); unknown keys and undecodable values are skipped. */
export function parseSettingsList(text: string): MarkerStyle {
  const raw: Record<string, string> = {};
  for (const pair of text.split(";")) {
    const at = pair.indexOf("=");
    if (at <= 0) continue;
    const key = pair.slice(0, at);
    if (!(KEYS as string[]).includes(key)) continue;
    try {
      raw[key] = decodeURIComponent(pair.slice(at + 1));
    } catch {
      // an undecodable value is left out
    }
  }
  return cleanMarkerStyle(raw as unknown as MarkerStyle);
}

export function settingsList(style: MarkerStyle): string {
  const clean = cleanMarkerStyle(style);
  const parts: string[] = [];
  for (const key of KEYS) {
    const value = clean[key];
    if (value === undefined) continue;
    parts.push(`${key}=${value === true ? "1" : encodeURIComponent(String(value))}`);
  }
  return parts.join(";");
}

/** The style of an attr without one; shared, never to be changed. */
export const NO_STYLE: MarkerStyle = Object.freeze({});

export function splitAttr(attr: string): { base: string; style: MarkerStyle } {
  const at = attr.indexOf(MARKER_SEPARATOR);
  if (at < 0) return { base: attr, style: NO_STYLE };
  const rest = attr.slice(at + 1);
  let style: MarkerStyle = {};
  if (rest.startsWith("color:")) style = cleanMarkerStyle({ c: rest.slice("color:".length) });
  else if (rest.startsWith("style:")) style = parseSettingsList(rest.slice("style:".length));
  return { base: attr.slice(0, at), style };
}

export function joinAttr(base: string, style: MarkerStyle): string {
  const clean = cleanMarkerStyle(style);
  const keys = Object.keys(clean);
  if (keys.length === 0) return base;
  if (keys.length === 1 && clean.c !== undefined) return `${base}${MARKER_SEPARATOR}color:${clean.c}`;
  return `${base}${MARKER_SEPARATOR}style:${settingsList(clean)}`;
}

/** The part of a style that paragraphs and task items keep: colour, size and heading level. */
export function reducedStyle(style: MarkerStyle): MarkerStyle {
  if (style === NO_STYLE) return NO_STYLE;
  const out: MarkerStyle = {};
  if (style.c !== undefined) out.c = style.c;
  if (style.s !== undefined) out.s = style.s;
  if (style.hd !== undefined) out.hd = style.hd;
  return out;
}
