// Texts of the search of all notes and of the quick notes' filter.
export const searchTextsEn = {
  searchTitle: "Find in all notes",
  searchPlaceholder: "Search titles and text…",
  searchScope: "Search in",
  searchScopeAll: "All notes",
  searchScopeSection: "This section",
  searchNoSection: "Choose a section in the explorer to search only there.",
  searchResultCount: { one: "{{count}} note", other: "{{count}} notes" },
  searchNoResults: "No note holds these words",
  searchFailed: "Couldn't search your notes. Try again.",
  searchReading: "Reading your notes…",
  searchRecent: "Recent searches",
  searchQuickPlaceholder: "Filter quick notes",
  searchQuickNone: "No quick note holds these words",
} as const;
