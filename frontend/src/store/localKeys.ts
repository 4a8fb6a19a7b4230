// The small local-storage keys of the interface, each read through its validator: a value that is
// missing or not of the expected form reads as the default.
import { readKey, removeKey, writeKey, isPlainObject } from "./localStore";

interface KeySpec<T> {
  key: string;
  read(text: string | null): T;
  write?(value: T): string;
}

const json = (text: string | null): unknown => {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
};
const flag = (key: string, whenMissing: boolean): KeySpec<boolean> => ({
  key,
  read: (t) => (t === "1" ? true : t === "0" ? false : whenMissing),
  write: (v) => (v ? "1" : "0"),
});
const choice = <T extends string>(key: string, values: readonly T[], fallback: T): KeySpec<T> => ({
  key,
  read: (t) => (values.includes(t as T) ? (t as T) : fallback),
  write: (v) => v,
});
const wholeNumber = (key: string, low: number, high: number, fallback: number): KeySpec<number> => ({
  key,
  read: (t) => {
    const n = t === null ? NaN : Number.parseInt(t, 10);
    return Number.isFinite(n) ? Math.min(high, Math.max(low, n)) : fallback;
  },
  write: (v) => String(v),
});
const stringList = (key: string, max: number): KeySpec<string[]> => ({
  key,
  read: (t) => {
    const v = json(t);
    return Array.isArray(v) ? v.filter((s): s is string => typeof s === "string").slice(0, max) : [];
  },
  write: (v) => JSON.stringify(v.slice(0, max)),
});
// JSON whose shape the owning module checks: anything unparsable reads as undefined.
const jsonValue = (key: string): KeySpec<unknown> => ({ key, read: json, write: (v) => JSON.stringify(v) });
const text = (key: string): KeySpec<string | null> => ({ key, read: (t) => t, write: (v) => v ?? "" });
const idSet = (key: string): KeySpec<Set<string>> => ({
  key,
  read: (t) => {
    const v = json(t);
    return new Set(Array.isArray(v) ? v.map(String) : []);
  },
  write: (v) => JSON.stringify([...v]),
});
const colourSlots = (key: string): KeySpec<(string | null)[]> => ({
  key,
  read: (t) => {
    const v = json(t);
    const list = Array.isArray(v) ? v : [];
    return Array.from({ length: 40 }, (_, i) => (typeof list[i] === "string" ? (list[i] as string) : null));
  },
  write: (v) => JSON.stringify(v),
});

/** The background of inline code until the user chooses another. */
export const INLINE_CODE_DEFAULT = "#545092";

// The main store's entry, the library itself (written by mainStore): absent on a first start.
export const MAIN_STORE_KEY = "vestimor-storage";

/** The navigation column's width bounds, in pixels. */
export const NAV_WIDTH_MIN = 56;
export const NAV_WIDTH_MAX = 360;
export const NOTEBOOK_PANEL_ROWS_MIN = 1;
export const NOTEBOOK_PANEL_ROWS_MAX = 12;

export const LOCAL_KEYS = {
  startupTheme: choice("pemro.startup-theme", ["light", "dark"] as const, "dark"),
  welcome: {
    key: "pemro.welcome",
    read: (t: string | null) => (t === "pending" || t === "done" ? t : null),
    write: (v: "pending" | "done" | null) => v ?? "",
  } as KeySpec<"pending" | "done" | null>,
  lastSeenVersion: text("pemro.lastSeenVersion"),
  // The main entry's text when it could not be read, kept for a person to look at.
  unreadableMainEntry: text("vestimor-storage.unreadable"),
  shortcutBindings: jsonValue("pemro.shortcut.bindings"),
  shortcutUnbound: idSet("pemro.shortcut.unbound"),
  shortcutProfiles: jsonValue("pemro.shortcut.profiles.v1"),
  activeShortcutProfile: text("pemro.shortcut.activeProfileId"),
  minimapVisible: { key: "pemro.editor.minimapVisible", read: (t: string | null) => t === "true" } as KeySpec<boolean>,
  bulletLettersMigrated: flag("pemro.bullet.alphaLowerDefaultMigrated", false),
  calendarDayPreviewHidden: flag("pemro.calendar.dayPreviewHidden", false),
  printNewPagePerHeading2: flag("pemro.print.newPagePerHeading2", false),
  notebookOverviewSearchScope: choice("pemro.notebookOverview.searchScope", ["all", "section"] as const, "section"),
  navWidth: wholeNumber("pemro.nav.width", NAV_WIDTH_MIN, NAV_WIDTH_MAX, 252),
  commandPaletteRecent: stringList("cmd-palette-recent", 3),
  reminderAddDraft: jsonValue("pemro.reminders.addDraft"),
  reminderGroupSort: jsonValue("pemro.reminders.groupSort"),
  // Set on the first read of the group sort, which drops the orders older versions stored.
  reminderGroupSortCleaned: flag("pemro.reminders.groupSort.snoozedSoonestFirst", false),
  remindersTitleHistory: {
    key: "pemro.reminders.titleHistory",
    read: (t: string | null) => {
      const v = json(t);
      const list = Array.isArray(v) ? v.filter((s): s is string => typeof s === "string" && s.trim() !== "") : [];
      return list.filter((s, i) => list.indexOf(s) === i).slice(0, 10);
    },
    write: (v: string[]) => JSON.stringify(v.slice(0, 10)),
  } as KeySpec<string[]>,
  remindersCollapsedGroups: {
    key: "pemro.reminders.collapsedGroups",
    read: (t: string | null) => {
      const v = json(t);
      return Array.isArray(v) ? v.filter((s): s is string => typeof s === "string") : t === null ? ["history"] : [];
    },
    write: (v: string[]) => JSON.stringify(v),
  } as KeySpec<string[]>,
  // The background of inline code; a note's code with a colour of its own keeps that one.
  inlineCodeHighlightColor: {
    key: "pemro.editor.inlineCodeHighlightColor.v1",
    read: (t: string | null) => (t && /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(t) ? t : INLINE_CODE_DEFAULT),
    write: (v: string) => v,
  } as KeySpec<string>,
  customFontColors: colourSlots("pemro.editor.customFontColors.v1"),
  customHighlightColors: colourSlots("pemro.editor.customHighlightColors.v1"),
  recentFontColors: stringList("pemro.editor.recentFontColors.v1", 8),
  recentHighlightColors: stringList("pemro.editor.recentHighlightColors.v1", 8),
  lastFontColor: {
    key: "pemro.editor.lastFontColor.v1",
    read: (t: string | null) => t || null,
    write: (v: string | null) => v ?? "",
  } as KeySpec<string | null>,
  lastHighlightColor: {
    key: "pemro.editor.lastHighlightColor.v1",
    read: (t: string | null) => t || null,
    write: (v: string | null) => v ?? "",
  } as KeySpec<string | null>,
  lastCustomTableSize: {
    key: "pemro.editor.lastCustomTableSize.v1",
    read: (t: string | null) => {
      const v = json(t);
      const ok = (n: unknown) => Number.isInteger(n) && (n as number) > 0;
      return isPlainObject(v) && ok(v.cols) && ok(v.rows)
        ? { cols: v.cols as number, rows: v.rows as number }
        : { cols: 3, rows: 2 };
    },
    write: (v: { cols: number; rows: number }) => JSON.stringify(v),
  } as KeySpec<{ cols: number; rows: number }>,
  lastHeadingLevel: {
    key: "pemro.editor.lastHeadingLevel.v1",
    read: (t: string | null) => {
      const n = Number(t);
      return Number.isInteger(n) && n >= 1 && n <= 6 ? n : 1;
    },
    write: (v: number) => String(v),
  } as KeySpec<number>,
  lastListType: choice("pemro.toolbar.lastListType", ["bullet", "ordered"] as const, "bullet"),
  lastOrderedListStyle: choice(
    "pemro.toolbar.lastOrderedListStyle",
    ["period", "dash", "close-paren", "wrapped-paren"] as const,
    "period",
  ),
  lastBulletGlyph: {
    key: "pemro.toolbar.lastBulletGlyph",
    read: (t: string | null) => (t && t.length <= 64 ? t : null),
    write: (v: string | null) => v ?? "",
  } as KeySpec<string | null>,
  hubGroupCollapsed: flag("pemro.explorer.myPemroCollapsed", true),
  // The hub's drafts, checked by the hub itself; a goal-plan text too long to be a draft reads as none.
  hubSetupDraft: jsonValue("pemro.hub.setupDraft"),
  hubResearchDraft: jsonValue("pemro.hub.researchDraft"),
  goalPlanDraft: {
    key: "pemro.goalPlan.v1",
    read: (t: string | null) => (t !== null && t.length > 200_000 ? undefined : json(t)),
    write: (v: unknown) => JSON.stringify(v),
  } as KeySpec<unknown>,
  notebookPanelRows: wholeNumber(
    "pemro.explorer.notebookPanelRows",
    NOTEBOOK_PANEL_ROWS_MIN,
    NOTEBOOK_PANEL_ROWS_MAX,
    5,
  ),
  recolorAutoContrast: {
    key: "pemro.recolor-auto-contrast",
    read: (t: string | null) => t !== "0",
    write: (v: boolean) => (v ? "1" : "0"),
  } as KeySpec<boolean>,
  compareOverviewRuler: {
    key: "pemro.compare.overview-ruler",
    read: (t: string | null) => t !== "0",
    write: (v: boolean) => (v ? "1" : "0"),
  } as KeySpec<boolean>,
  compareIgnoreWhiteSpace: {
    key: "notecompare.ignoreWS",
    read: (t: string | null) => t === "true",
    write: (v: boolean) => String(v),
  } as KeySpec<boolean>,
  // Where the AI guide's list of notes was scrolled to, so that it opens there again.
  aiGuideScrollTop: wholeNumber("pemro.aiGuide.scrollTop", 0, Number.MAX_SAFE_INTEGER, 0),
  // Set when the user skips the OneNote import guide; removed when they ask to see it again.
  onenoteImportGuideDismissed: {
    key: "pemro.onenoteImportGuideDismissed",
    read: (t: string | null) => t === "1",
    write: () => "1",
  } as KeySpec<boolean>,
  // The line link copied last; a record without its address and link reads as none.
  lastCopiedParagraphLink: {
    key: "pemro.lastCopiedParagraphLink.v1",
    read: (t: string | null) => {
      const v = json(t);
      if (!isPlainObject(v) || typeof v.address !== "string" || typeof v.href !== "string") return null;
      return {
        address: v.address,
        href: v.href,
        noteTitle: typeof v.noteTitle === "string" ? v.noteTitle : "",
        line: typeof v.line === "number" ? v.line : 0,
        lineText: typeof v.lineText === "string" ? v.lineText : "",
        copiedAt: typeof v.copiedAt === "number" ? v.copiedAt : 0,
      };
    },
    write: (v: CopiedLineLink | null) => (v ? JSON.stringify(v) : ""),
  } as KeySpec<CopiedLineLink | null>,
  // The look a new word mark starts with: the one used last.
  markColor: {
    key: "pemro.block-dialog-mark-color",
    read: (t: string | null) => (t && /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(t) ? t : "#fde047"),
    write: (v: string) => v,
  } as KeySpec<string>,
  markColorMode: choice("pemro.block-dialog-mark-color-mode", ["color", "none"] as const, "color"),
  markMode: choice("pemro.block-dialog-mark-mode", ["highlight", "textColor"] as const, "highlight"),
  markFormats: stringList("pemro.block-dialog-mark-formats", 8),
  resizeDiagnosticMode: choice(
    "pemro.resizeDiagnosticMode",
    ["off", "no-chrome", "no-panels", "minimal"] as const,
    "off",
  ),
  // The editor's diagnostic console output, each switched on by "1".
  imageAssetDebug: flag("imageAssetDebug", false),
  tableRowDebug: flag("tableRowDebug", false),
  tableColFitDebug: flag("tableColFitDebug", false),
  tableHistoryDebug: flag("tableHistoryDebug", false),
  dragScrollDebug: flag("dragScrollDebug", false),
  tableScrollJumpDebug: flag("tableScrollJumpDebug", false),
};

export function readLocal<T>(spec: KeySpec<T>): T {
  return spec.read(readKey(spec.key));
}

export function writeLocal<T>(spec: KeySpec<T>, value: T): void {
  if (!spec.write) return;
  writeKey(spec.key, spec.write(value));
}

export function clearLocal(spec: { key: string }): void {
  removeKey(spec.key);
}

// The one writer of the theme the page paints before its scripts run (index.html reads it),
// following the main entry's theme. A write that fails leaves no stale theme behind.
export function keepStartupTheme(theme: unknown): void {
  const { key } = LOCAL_KEYS.startupTheme;
  if ((theme !== "light" && theme !== "dark") || readKey(key) === theme) return;
  if (!writeKey(key, theme)) removeKey(key);
}

/** Keys an earlier version kept and nothing reads any more; removed at start. */
const RETIRED_KEYS = ["pemro.comparePerf"];

export function removeRetiredKeys(): void {
  for (const key of RETIRED_KEYS) removeKey(key);
}

/** The link to a line of a note copied last. */
export interface CopiedLineLink {
  address: string;
  href: string;
  noteTitle: string;
  line: number;
  lineText: string;
  copiedAt: number;
}

/** A word mark of a note, as stored. */
export interface StoredWordMark {
  id: string;
  find: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  useRegex: boolean;
  color: string;
  mode: "highlight" | "textColor";
  colorMode: "color" | "none";
  formats?: string[];
}

/** The most marks a note keeps, and the longest text a mark looks for. */
export const MOST_WORD_MARKS = 50;
const LONGEST_WORD_MARK = 500;

function readWordMark(v: unknown): StoredWordMark | null {
  if (!isPlainObject(v) || typeof v.id !== "string" || !v.id || typeof v.find !== "string" || !v.find) return null;
  if (v.find.length > LONGEST_WORD_MARK) return null;
  const mark: StoredWordMark = {
    id: v.id,
    find: v.find,
    caseSensitive: v.caseSensitive === true,
    wholeWord: v.wholeWord === true,
    useRegex: v.useRegex === true,
    color: typeof v.color === "string" ? v.color : "",
    mode: v.mode === "textColor" ? "textColor" : "highlight",
    colorMode: v.colorMode === "none" ? "none" : "color",
  };
  if (Array.isArray(v.formats)) mark.formats = v.formats.filter((f): f is string => typeof f === "string");
  return mark;
}

/** The word marks of one note ("pemro.block-dialog-marks." and its id); malformed entries are left out. */
export const wordMarksKey = (noteId: string): KeySpec<StoredWordMark[]> => ({
  key: `pemro.block-dialog-marks.${noteId}`,
  read: (t) => {
    const v = json(t);
    const list = Array.isArray(v) ? v.map(readWordMark).filter((m): m is StoredWordMark => m !== null) : [];
    return list.slice(0, MOST_WORD_MARKS);
  },
  write: (v) => JSON.stringify(v.slice(0, MOST_WORD_MARKS)),
});

// The last ten searches of a field, newest first, without blanks or repeats (ignoring case).
function searchHistoryKey(field: string): string {
  return `pemro.search-input-history.${field}`;
}

export function readSearchHistory(field: string): string[] {
  const v = json(readKey(searchHistoryKey(field)));
  return Array.isArray(v) ? v.filter((s): s is string => typeof s === "string" && s.trim() !== "").slice(0, 10) : [];
}

export function addSearchHistory(field: string, search: string): string[] {
  const trimmed = search.trim();
  if (!trimmed) return readSearchHistory(field);
  const list = [trimmed, ...readSearchHistory(field).filter((s) => s.toLowerCase() !== trimmed.toLowerCase())].slice(
    0,
    10,
  );
  writeKey(searchHistoryKey(field), JSON.stringify(list));
  return list;
}
