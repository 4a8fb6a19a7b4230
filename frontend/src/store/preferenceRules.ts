// What the main store enforces of the preferences each time it loads its stored entry.
import { ARABIC_FONTS, ENGLISH_FONTS, FONT_KEYS } from "../blockeditor/fonts";
import { LOCAL_KEYS, readLocal, writeLocal } from "./localKeys";
import { isPlainObject } from "./localStore";
import { boolOr, clamp, isColour, isFiniteNumber, normaliseInterfaceScale, normaliseZoom, oneOf } from "./normalisers";
import {
  BUILTIN_BULLET_PRESETS,
  DEFAULT_NOTEBOOK_SORT_CONFIG,
  defaultHomePreferences,
  defaultPreferences,
  defaultTextStyles,
  HOME_SECTIONS,
  LOCAL_AI_DEFAULT_URLS,
  type BulletPreset,
  type HomePreferences,
  type HomeSection,
  type Preferences,
  type TextStyle,
  type TextStyleKey,
  type TextStyles,
} from "./preferences";

const CONTINUOUS_WEIGHTS: Record<string, [number, number]> = {
  inter: [400, 700],
  "ibm-plex": [400, 700],
  jetbrains: [400, 700],
  geist: [400, 700],
  "noto-naskh": [400, 700],
  cairo: [400, 700],
  outfit: [100, 900],
};
const FIXED_WEIGHTS: Record<string, number[]> = { "ibm-plex-arabic": [400, 500, 600, 700], tajawal: [400, 500, 700] };

// The weights a font offers, in steps of 100 where its range is continuous; any font's when none is chosen.
export function fontWeights(font: string): number[] {
  const fixed = FIXED_WEIGHTS[font];
  if (fixed) return [...fixed];
  const [low, high] = CONTINUOUS_WEIGHTS[font] ?? [100, 900];
  return Array.from({ length: (high - low) / 100 + 1 }, (_, i) => low + i * 100);
}

function normaliseWeight(weight: unknown, font: string): number | null {
  if (!isFiniteNumber(weight)) return null;
  const fixed = FIXED_WEIGHTS[font];
  if (fixed) return fixed.reduce((best, w) => (Math.abs(w - weight) < Math.abs(best - weight) ? w : best), fixed[0]);
  const [low, high] = CONTINUOUS_WEIGHTS[font] ?? [100, 900];
  return clamp(Math.round(weight), low, high);
}

export function normaliseTextStyles(value: unknown): TextStyles {
  const stored = isPlainObject(value) ? value : {};
  const defaults = defaultTextStyles();
  const result = {} as TextStyles;
  for (const key of Object.keys(defaults) as TextStyleKey[]) {
    const style = isPlainObject(stored[key]) ? (stored[key] as Record<string, unknown>) : {};
    const font = FONT_KEYS.includes(style.font as string) ? (style.font as string) : "";
    const normalised: TextStyle = {
      enabled: key === "paragraph" ? true : boolOr(style.enabled, defaults[key].enabled),
      font,
      size: isFiniteNumber(style.size) ? clamp(Math.round(style.size), 8, 128) : null,
      weight: normaliseWeight(style.weight, font),
      color: isColour(style.color) ? style.color.toLowerCase() : "",
    };
    result[key] = normalised;
  }
  return result;
}

const isKeyList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((k) => typeof k === "string");

export function normaliseBulletPresets(value: unknown): BulletPreset[] {
  let list: BulletPreset[] = (Array.isArray(value) ? value : [])
    .filter(isPlainObject)
    .filter((p) => typeof p.id === "string" && typeof p.name === "string" && typeof p.glyph === "string")
    .map((p) => {
      const preset: BulletPreset = { id: p.id as string, name: p.name as string, glyph: p.glyph as string };
      if (isKeyList(p.shortcut)) preset.shortcut = p.shortcut;
      if (isKeyList(p.shortcut2)) preset.shortcut2 = p.shortcut2;
      return preset;
    });
  const hasShortcut = (p: BulletPreset) => (p.shortcut?.length ?? 0) > 0 || (p.shortcut2?.length ?? 0) > 0;
  list = list.filter((p) => !(p.id === "dot" && p.name === "Dot" && p.glyph === "•" && !hasShortcut(p)));
  if (list.length === 0) return BUILTIN_BULLET_PRESETS.map((p) => ({ ...p }));
  const builtinIds = BUILTIN_BULLET_PRESETS.map((p) => p.id);
  // A missing built-in goes back after the nearest earlier built-in present.
  BUILTIN_BULLET_PRESETS.forEach((builtin, order) => {
    if (list.some((p) => p.id === builtin.id)) return;
    const earlier = builtinIds
      .slice(0, order)
      .reverse()
      .find((id) => list.some((p) => p.id === id));
    if (earlier !== undefined) {
      list.splice(list.findIndex((p) => p.id === earlier) + 1, 0, { ...builtin });
      return;
    }
    const later = builtinIds.slice(order + 1).find((id) => list.some((p) => p.id === id));
    if (later !== undefined)
      list.splice(
        list.findIndex((p) => p.id === later),
        0,
        { ...builtin },
      );
    else list.push({ ...builtin });
  });
  // The built-ins always stay; of the user's own, only the first four.
  let own = 0;
  return list.filter((p) => builtinIds.includes(p.id) || ++own <= 4);
}

// Once per browser storage, an upper-case "Letters" preset becomes lower-case.
function applyBulletLettersChange(presets: BulletPreset[]): BulletPreset[] {
  if (readLocal(LOCAL_KEYS.bulletLettersMigrated)) return presets;
  writeLocal(LOCAL_KEYS.bulletLettersMigrated, true);
  return presets.map((p) => (p.name === "Letters" && p.glyph === "alpha:upper" ? { ...p, glyph: "alpha:lower" } : p));
}

const RECENT_LIMITS = [3, 10, 20, 30, 40, 50];

export function normaliseHomePreferences(value: unknown): HomePreferences {
  const stored = isPlainObject(value) ? value : {};
  const home = defaultHomePreferences();
  const order = (Array.isArray(stored.sectionOrder) ? stored.sectionOrder : []).filter(
    (s, i, all): s is HomeSection => HOME_SECTIONS.includes(s as HomeSection) && all.indexOf(s) === i,
  );
  if (order.length > 0 && !order.includes("resume")) order.unshift("resume");
  for (const section of HOME_SECTIONS) if (!order.includes(section)) order.push(section);
  home.sectionOrder = order;
  const visible = isPlainObject(stored.visible) ? stored.visible : {};
  const collapsed = isPlainObject(stored.collapsed) ? stored.collapsed : {};
  const limits = isPlainObject(stored.previewLimits) ? stored.previewLimits : {};
  for (const section of HOME_SECTIONS) {
    if (typeof visible[section] === "boolean") home.visible[section] = visible[section] as boolean;
    if (typeof collapsed[section] === "boolean") home.collapsed[section] = collapsed[section] as boolean;
    const limit = limits[section];
    if (Number.isInteger(limit) && (limit as number) >= home.previewLimits[section]) {
      const cut = Math.min(limit as number, 10000);
      if (section !== "recent" || RECENT_LIMITS.includes(cut)) home.previewLimits[section] = cut;
    }
  }
  home.goalSort = oneOf(stored.goalSort, ["original", "recentlyEdited", "nameAscending", "nameDescending"], "original");
  home.density = oneOf(stored.density, ["comfortable", "compact"], "comfortable");
  home.sectionStyle = oneOf(stored.sectionStyle, ["bordered", "minimal"], "bordered");
  if (stored.recentInCard !== true) home.visible.recent = false;
  home.recentInCard = true;
  home.previewLimits.recent = 3;
  return home;
}

// Rebuilds the AI connection values from what is stored, old forms included.
function rebuildAiConnection(state: Record<string, unknown>): Partial<Preferences> {
  const oldProvider = typeof state.aiProvider === "string" ? state.aiProvider : "openai";
  const localAiProvider = oneOf(
    state.localAiProvider ?? (oldProvider !== "openai" ? oldProvider : "ollama"),
    ["ollama", "lmstudio", "custom"],
    "ollama",
  );
  const aiConnectionMode = oneOf(
    state.aiConnectionMode ?? (oldProvider === "openai" ? "openai" : "local"),
    ["pemro", "openai", "local"],
    "pemro",
  );
  const pemroModelId =
    typeof state.pemroModelId === "string" && state.pemroModelId ? state.pemroModelId : "openai/gpt-4o-mini";
  const stored = isPlainObject(state.localBaseUrlByProvider) ? state.localBaseUrlByProvider : {};
  const urls: Record<string, string> = { ...LOCAL_AI_DEFAULT_URLS };
  for (const [key, url] of Object.entries(stored)) if (typeof url === "string") urls[key] = url;
  urls.custom =
    typeof state.customLocalBaseUrl === "string"
      ? state.customLocalBaseUrl
      : typeof stored.custom === "string"
        ? stored.custom
        : "";
  urls[localAiProvider] =
    typeof state.localBaseUrl === "string" && state.localBaseUrl
      ? state.localBaseUrl
      : (LOCAL_AI_DEFAULT_URLS[localAiProvider] ?? "");
  return {
    localAiProvider,
    aiConnectionMode,
    pemroModelId,
    localBaseUrlByProvider: urls,
    aiProvider: aiConnectionMode === "local" ? localAiProvider : "openai",
  };
}

// The load-time rules of the preference table.
export function enforcePreferences(state: Record<string, unknown>): Partial<Preferences> {
  const d = defaultPreferences();
  const bool = (key: keyof Preferences, fallback: boolean) => boolOr(state[key], fallback);
  const notebookSort = isPlainObject(state.notebookSortConfig) ? state.notebookSortConfig : {};
  return {
    showBreadcrumb: bool("showBreadcrumb", true),
    breadcrumbMode: oneOf(state.breadcrumbMode, ["always", "explorerHidden"], "explorerHidden"),
    customDictionaryWords: Array.isArray(state.customDictionaryWords)
      ? (state.customDictionaryWords as unknown[]).filter((w): w is string => typeof w === "string")
      : [],
    showLastUpdatedInHistoryButton: bool("showLastUpdatedInHistoryButton", false),
    focusModeShowTabs: bool("focusModeShowTabs", true),
    focusModeShowToolbar: bool("focusModeShowToolbar", false),
    focusModeShowStatusBar: bool("focusModeShowStatusBar", true),
    focusModeShowLaunchers: bool("focusModeShowLaunchers", false),
    staticTitle: bool("staticTitle", false),
    markdownInputShortcuts: bool("markdownInputShortcuts", true),
    aiReviewAutoWrap: bool("aiReviewAutoWrap", false),
    ctrlNumberAction: oneOf(state.ctrlNumberAction, ["headings", "tabs"], "headings"),
    notifyNoShortcut: bool("notifyNoShortcut", true),
    showMarkedKeywordTip: bool("showMarkedKeywordTip", true),
    timeFormat: oneOf(state.timeFormat, ["12h", "24h"], "12h"),
    dateTimeDateFormat:
      typeof state.dateTimeDateFormat === "string" && state.dateTimeDateFormat.trim()
        ? state.dateTimeDateFormat
        : d.dateTimeDateFormat,
    dateTimeLocaleOverride:
      state.dateTimeLocaleOverride === "en" || state.dateTimeLocaleOverride === "ar"
        ? state.dateTimeLocaleOverride
        : null,
    deleteDelayEnabled: bool("deleteDelayEnabled", true),
    confirmNoteDeletion: bool("confirmNoteDeletion", true),
    pasteFormattingFallbackToPlain: bool("pasteFormattingFallbackToPlain", true),
    showTabSplitButton: bool("showTabSplitButton", false),
    interfaceScale: normaliseInterfaceScale(state.interfaceScale),
    appScale: normaliseZoom(state.appScale),
    interfaceFontFollowsEditor: bool("interfaceFontFollowsEditor", true),
    interfaceEnglishFont: oneOf(state.interfaceEnglishFont, ENGLISH_FONTS, "inter"),
    interfaceArabicFont: oneOf(state.interfaceArabicFont, ARABIC_FONTS, "ibm-plex-arabic"),
    pemroThinking: oneOf(state.pemroThinking, ["low", "medium", "high"], "low"),
    startupPage: state.startupPage === "home" ? "home" : "resume",
    homePreferences: normaliseHomePreferences(state.homePreferences),
    notebookSortConfig: { ...DEFAULT_NOTEBOOK_SORT_CONFIG, ...notebookSort } as Preferences["notebookSortConfig"],
    textStyles: normaliseTextStyles(state.textStyles),
    bulletPresets: applyBulletLettersChange(normaliseBulletPresets(state.bulletPresets)),
    ...rebuildAiConnection(state),
  };
}
