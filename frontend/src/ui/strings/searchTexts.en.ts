// Texts of the search of all notes and of the quick notes' filter.
export const searchTextsEn = {
  "search.title": "Find in all notes",
  "search.placeholder": "Search titles and text…",
  "search.scope": "Search in",
  "search.scopeAll": "All notes",
  "search.scopeSection": "This section",
  "search.noSection": "Choose a section in the explorer to search only there.",
  "search.resultCount": { one: "{{count}} note", other: "{{count}} notes" },
  "search.noResults": "No note holds these words",
  "search.reading": "Reading your notes…",
  "search.recent": "Recent searches",
  "search.quickPlaceholder": "Filter quick notes",
  "search.quickNone": "No quick note holds these words",
} as const;
