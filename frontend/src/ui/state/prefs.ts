// The preferences the interface uses, with their defaults and the bounds enforced when set.
export interface Preferences {
  theme: "dark" | "light";
  language: "en" | "ar";
  englishFont: "inter" | "outfit" | "ibm-plex" | "jetbrains" | "geist";
  arabicFont: "noto-naskh" | "cairo" | "ibm-plex-arabic" | "tajawal";
  editorBaseFontSizeEn: number;
  editorBaseFontSizeAr: number;
  appScale: number;
  interfaceZoomMode: "app" | "editor";
  noteWidth: "readable" | "wide" | "full";
  showLineNumbers: boolean;
  showStatusBar: boolean;
  showBreadcrumb: boolean;
  spellcheckEnabled: boolean;
  markdownInputShortcuts: boolean;
  staticTitle: boolean;
  timeFormat: "12h" | "24h";
  startupPage: "resume" | "home";
  confirmNoteDeletion: boolean;
  sidebarPanelWidth: number;
}

export const defaultPreferences: Preferences = {
  theme: "dark",
  language: "en",
  englishFont: "inter",
  arabicFont: "ibm-plex-arabic",
  editorBaseFontSizeEn: 14,
  editorBaseFontSizeAr: 14,
  appScale: 100,
  interfaceZoomMode: "app",
  noteWidth: "readable",
  showLineNumbers: true,
  showStatusBar: true,
  showBreadcrumb: true,
  spellcheckEnabled: true,
  markdownInputShortcuts: true,
  staticTitle: false,
  timeFormat: "12h",
  startupPage: "resume",
  confirmNoteDeletion: true,
  sidebarPanelWidth: 230,
};

export const ENGLISH_FONTS = ["inter", "outfit", "ibm-plex", "jetbrains", "geist"] as const;
export const ARABIC_FONTS = ["noto-naskh", "cairo", "ibm-plex-arabic", "tajawal"] as const;

export const fontFamilies: Record<string, string> = {
  inter: '"Inter"',
  outfit: '"Outfit"',
  "ibm-plex": '"IBM Plex Sans"',
  jetbrains: '"JetBrains Mono"',
  geist: '"Geist Mono"',
  "noto-naskh": '"Noto Naskh Arabic"',
  cairo: '"Cairo"',
  "ibm-plex-arabic": '"IBM Plex Sans Arabic"',
  tajawal: '"Tajawal"',
};

export function clampZoom(value: number): number {
  if (!Number.isFinite(value)) return 100;
  return Math.min(170, Math.max(75, Math.round(value / 5) * 5));
}

export function clampFontSize(value: number): number {
  if (!Number.isFinite(value)) return 14;
  return Math.min(24, Math.max(8, Math.round(value)));
}

// A value is kept only when it is one the preference allows; anything else keeps the current one.
export function applyPreference<K extends keyof Preferences>(prefs: Preferences, key: K, value: Preferences[K]): Preferences {
  let next: unknown = value;
  if (key === "appScale") next = clampZoom(Number(value));
  else if (key === "editorBaseFontSizeEn" || key === "editorBaseFontSizeAr") next = clampFontSize(Number(value));
  else if (key === "noteWidth" && !["readable", "wide", "full"].includes(String(value))) next = "readable";
  else if (key === "startupPage" && !["resume", "home"].includes(String(value))) return prefs;
  else if (typeof defaultPreferences[key] !== typeof value) return prefs;
  return { ...prefs, [key]: next };
}
