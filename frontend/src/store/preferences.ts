// The user's preferences held by the main store: their defaults, and the keys that settings.json
// carries, in the order it writes them.
import type { NotebookSortConfig, SortConfig } from "./types";

export interface BulletPreset {
  id: string;
  name: string;
  glyph: string;
  shortcut?: string[];
  shortcut2?: string[];
}

export interface TextStyle {
  enabled: boolean;
  font: string;
  size: number | null;
  weight: number | null;
  color: string;
}

export type TextStyleKey = "paragraph" | "h1" | "h2" | "h3" | "h4" | "h5" | "h6";
export type TextStyles = Record<TextStyleKey, TextStyle>;

export const ZOOM_AREAS = [
  "editor",
  "noteChrome",
  "explorer",
  "chat",
  "archive",
  "notebookOverview",
  "notebookList",
] as const;
export type ZoomArea = (typeof ZOOM_AREAS)[number];

export const HOME_SECTIONS = ["resume", "goals", "today", "recent"] as const;
export type HomeSection = (typeof HOME_SECTIONS)[number];

export interface HomePreferences {
  sectionOrder: HomeSection[];
  visible: Record<HomeSection, boolean>;
  collapsed: Record<HomeSection, boolean>;
  previewLimits: Record<HomeSection, number>;
  goalSort: "original" | "recentlyEdited" | "nameAscending" | "nameDescending";
  density: "comfortable" | "compact";
  sectionStyle: "bordered" | "minimal";
  recentInCard: boolean;
}

export const BUILTIN_BULLET_PRESETS: BulletPreset[] = [
  { id: "circle", name: "Circle", glyph: "◦" },
  { id: "square", name: "Square", glyph: "▪" },
  { id: "arrow", name: "Arrow", glyph: "▸" },
  { id: "dash", name: "Dash", glyph: "–" },
  { id: "alpha", name: "Letters", glyph: "alpha:lower" },
  { id: "star", name: "Star", glyph: "✦" },
];

export const LOCAL_AI_DEFAULT_URLS: Record<string, string> = {
  ollama: "http://localhost:11434/v1",
  lmstudio: "http://localhost:1234/v1",
  custom: "",
};

export function defaultTextStyles(): TextStyles {
  const style = (enabled: boolean): TextStyle => ({ enabled, font: "", size: null, weight: null, color: "" });
  return {
    paragraph: style(true),
    h1: style(true),
    h2: style(true),
    h3: style(true),
    h4: style(true),
    h5: style(false),
    h6: style(false),
  };
}

export function defaultHomePreferences(): HomePreferences {
  return {
    sectionOrder: [...HOME_SECTIONS],
    visible: { resume: true, goals: true, today: true, recent: false },
    collapsed: { resume: false, goals: false, today: false, recent: false },
    previewLimits: { resume: 1, goals: 4, today: 4, recent: 3 },
    goalSort: "original",
    density: "comfortable",
    sectionStyle: "bordered",
    recentInCard: true,
  };
}

const DEFAULT_SORT_CONFIG: SortConfig = { by: "none", dir: "asc", roleGroup: false, roleDirRulesFirst: true };
export const DEFAULT_NOTEBOOK_SORT_CONFIG: NotebookSortConfig = { by: "none", dir: "asc" };

export function defaultPreferences() {
  return {
    theme: "dark" as "dark" | "light",
    autoRecolorOnThemeSwitch: true,
    showRecolorImportPrompt: true,
    defaultLinkColor: "#928bff",
    showBreadcrumb: true,
    breadcrumbMode: "explorerHidden" as "always" | "explorerHidden",
    showMinimap: false,
    showLineNumbers: true,
    showStatusBar: true,
    noteWidth: "readable" as "readable" | "wide" | "full",
    spellcheckEnabled: true,
    customDictionaryWords: [] as string[],
    showLastUpdatedInHistoryButton: false,
    focusModeShowTabs: true,
    focusModeShowToolbar: false,
    focusModeShowStatusBar: true,
    focusModeShowLaunchers: false,
    staticTitle: false,
    markdownInputShortcuts: true,
    aiReviewAutoWrap: false,
    ctrlNumberAction: "headings" as "headings" | "tabs",
    notifyNoShortcut: true,
    notifyAutoDirection: true,
    showMarkedKeywordTip: true,
    timeFormat: "12h" as "12h" | "24h",
    dateTimeDateFormat: "yyyy/mm/dd - ddd",
    dateTimeLocaleOverride: null as "en" | "ar" | null,
    deleteDelayEnabled: false,
    confirmNoteDeletion: true,
    pasteFormattingFallbackToPlain: true,
    showTabSplitButton: false,
    bulletPresets: BUILTIN_BULLET_PRESETS.map((preset) => ({ ...preset })),
    interfaceScale: Object.fromEntries(ZOOM_AREAS.map((area) => [area, 100])) as Record<ZoomArea, number>,
    appScale: 100,
    interfaceZoomMode: "app" as "app" | "editor",
    language: "en" as "en" | "ar",
    englishFont: "inter",
    arabicFont: "ibm-plex-arabic",
    editorBaseFontSizeEn: 14,
    editorBaseFontSizeAr: 14,
    textStyles: defaultTextStyles(),
    interfaceFontFollowsEditor: true,
    interfaceEnglishFont: "inter",
    interfaceArabicFont: "ibm-plex-arabic",
    aiFormattingLevel: "full" as "full" | "rich" | "off",
    aiCompletionSound: true,
    aiPersonality: "russell",
    aiModel: "gpt-4o-mini",
    aiConnectionMode: "pemro" as "pemro" | "openai" | "local",
    localAiProvider: "ollama" as "ollama" | "lmstudio" | "custom",
    pemroModelId: "openai/gpt-4o-mini",
    pemroThinking: "low" as "low" | "medium" | "high",
    localBaseUrlByProvider: { ...LOCAL_AI_DEFAULT_URLS } as Record<string, string>,
    aiProvider: "openai",
    localBaseUrl: LOCAL_AI_DEFAULT_URLS.ollama,
    customLocalBaseUrl: "",
    localModel: "",
    localModelByProvider: {} as Record<string, string>,
    aiShortcuts: [] as unknown[],
    startupPage: "resume" as "resume" | "home",
    homePreferences: defaultHomePreferences(),
    defaultSortConfig: { ...DEFAULT_SORT_CONFIG } as SortConfig,
    notebookSortConfig: { ...DEFAULT_NOTEBOOK_SORT_CONFIG } as NotebookSortConfig,
    sidebarPanelWidth: 230,
    aiChatPanelWidth: 240,
  };
}

export type Preferences = ReturnType<typeof defaultPreferences>;
type PreferenceKey = keyof Preferences;

export const APP_SETTING_KEYS = Object.keys(defaultPreferences()) as PreferenceKey[];
