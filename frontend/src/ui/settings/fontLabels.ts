// The fonts' own names, the same in every language.
export const FONT_LABELS: Record<string, string> = {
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
