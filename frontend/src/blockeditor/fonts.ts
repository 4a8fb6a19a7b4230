// Font keys of the font-family mark and the family each stands for.
export const FONT_FAMILIES: Record<string, string> = {
  inter: "Inter",
  outfit: "Outfit",
  "ibm-plex": "IBM Plex Sans",
  jetbrains: "JetBrains Mono",
  geist: "Geist Mono",
  "noto-naskh": "Noto Naskh Arabic",
  cairo: "Cairo",
  "ibm-plex-arabic": "IBM Plex Sans Arabic",
  tajawal: "Tajawal",
};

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
