// The font keys, the one list of them: what the font-family mark, a Tasks block's text format, a text style
// and the interface's fonts store, the Latin-script fonts first, then the Arabic ones.
export const ENGLISH_FONTS = ["inter", "outfit", "ibm-plex", "jetbrains", "geist"] as const;
export const ARABIC_FONTS = ["noto-naskh", "cairo", "ibm-plex-arabic", "tajawal"] as const;
export const FONT_KEYS: readonly string[] = [...ENGLISH_FONTS, ...ARABIC_FONTS];

// The family each key stands for, also the font's name shown in every language.
export const FONT_FAMILIES: Readonly<Record<string, string>> = {
  inter: "Inter",
  outfit: "Outfit",
  "ibm-plex": "IBM Plex Sans",
  jetbrains: "JetBrains Mono",
  geist: "Geist Mono",
  "noto-naskh": "Noto Naskh Arabic",
  cairo: "Cairo",
  "ibm-plex-arabic": "IBM Plex Sans Arabic",
  tajawal: "Tajawal",
} satisfies Record<(typeof ENGLISH_FONTS | typeof ARABIC_FONTS)[number], string>;

const FONT_FALLBACK = "'Segoe UI', system-ui, -apple-system, sans-serif";

/** The CSS font-family value written for a key; an unknown key gives "". */
export function fontFamilyValue(key: string): string {
  const family = FONT_FAMILIES[key];
  return family ? `'${family}', ${FONT_FALLBACK}` : "";
}

export function fontKeyOfFamily(family: string): string | null {
  const first = family
    .split(",")[0]
    .trim()
    .replace(/^["']|["']$/g, "");
  for (const [key, name] of Object.entries(FONT_FAMILIES)) if (name === first) return key;
  return null;
}
