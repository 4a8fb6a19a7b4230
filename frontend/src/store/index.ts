// The page's persisted stores.
export { flushMainStore, useStore, type MainStore } from "./mainStore";
export { useQuickNotesStore } from "./quickNotesStore";
export { useTagsStore } from "./smallStores";
export { type Preferences } from "./preferences";
export * from "./types";
