// Bullet presets as the settings and the editor use them: their labels, the user's own presets
// (at most four beside the built-ins), their keys, and finding the preset a key press names.
import { BUILTIN_BULLET_PRESETS, type BulletPreset } from "../../store/preferences";
import type { StringKey } from "../../strings";

export const OWN_PRESET_LIMIT = 4;

const BUILTIN_NAMES: Record<string, StringKey> = {
  circle: "bulletNameCircle",
  square: "bulletNameSquare",
  arrow: "bulletNameArrow",
  dash: "bulletNameDash",
  alpha: "bulletNameAlpha",
  star: "bulletNameStar",
};

export const isBuiltinPreset = (preset: BulletPreset) => BUILTIN_BULLET_PRESETS.some((b) => b.id === preset.id);

// The string key of a built-in preset's name; the user's own presets show the name they carry.
export const builtinNameKey = (preset: BulletPreset): StringKey | null =>
  isBuiltinPreset(preset) ? (BUILTIN_NAMES[preset.id] ?? null) : null;

// What a list shows for a glyph: lettered bullets show their first label.
export function glyphSample(glyph: string): string {
  if (glyph === "alpha:lower") return "a.";
  if (glyph === "alpha:upper") return "A.";
  return glyph;
}

type AddPresetResult =
  { ok: true; presets: BulletPreset[] } | { ok: false; reason: "blank" | "tooLong" | "limit" | "exists" };

export function addOwnPreset(presets: BulletPreset[], text: string, id: string): AddPresetResult {
  const glyph = text.trim();
  if (!glyph) return { ok: false, reason: "blank" };
  if ([...new Intl.Segmenter().segment(glyph)].length > 3) return { ok: false, reason: "tooLong" };
  if (presets.filter((p) => !isBuiltinPreset(p)).length >= OWN_PRESET_LIMIT) return { ok: false, reason: "limit" };
  if (presets.some((p) => p.glyph === glyph)) return { ok: false, reason: "exists" };
  return { ok: true, presets: [...presets, { id, name: glyph, glyph }] };
}

export const removeOwnPreset = (presets: BulletPreset[], id: string): BulletPreset[] =>
  presets.filter((p) => p.id !== id || isBuiltinPreset(p));

export function setPresetKeys(presets: BulletPreset[], id: string, keys: string[]): BulletPreset[] {
  return presets.map((p) => {
    if (p.id !== id) return p;
    const { shortcut: _old, ...rest } = p;
    return keys.length ? { ...rest, shortcut: keys } : rest;
  });
}

const same = (a: string[] | undefined, b: string[]) => !!a && a.length === b.length && a.every((k, i) => k === b[i]);

export function presetForKeys(presets: BulletPreset[], keys: string[]): BulletPreset | null {
  if (keys.length === 0) return null;
  return presets.find((p) => same(p.shortcut, keys) || same(p.shortcut2, keys)) ?? null;
}
