// The page's persisted stores.
export {
  useStore,
  mainStoreLoad,
  flushMainStore,
  MAIN_STORE_KEY,
  STARTUP_THEME_KEY,
  type MainStore,
} from "./mainStore";
export type { MainState, ContinueWork } from "./mainState";
export { useQuickNotesStore, type QuickNotesState } from "./quickNotesStore";
export { useTagsStore, useTaskTimerStore, useCalendarSortStore, useTaskTemplateStore } from "./smallStores";
export { APP_SETTING_KEYS, defaultPreferences, type Preferences, type PreferenceKey } from "./preferences";
export * from "./types";
