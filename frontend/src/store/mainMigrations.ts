// Steps that bring a stored main-store entry of an older version up to the current one.
import { LOCAL_AI_DEFAULT_URLS, ZOOM_AREAS } from "./preferences";
import { isPlainObject } from "./localStore";
import { normaliseInterfaceScale } from "./normalisers";

type Json = Record<string, unknown>;

function normaliseNoteAiConfig(value: unknown) {
  const config = isPlainObject(value) ? value : {};
  return {
    role: config.role === "context" ? "context" : "rules",
    scope: config.scope === "chat" || config.scope === "edit" ? config.scope : "both",
    aiInstructions: typeof config.aiInstructions === "string" ? config.aiInstructions : "",
    selfInstructions: typeof config.selfInstructions === "string" ? config.selfInstructions : "",
  };
}

export function migrateMainState(input: Json, version: number): Json {
  const state: Json = isPlainObject(input) ? { ...input } : {};
  if (version < 1) {
    const scale = normaliseInterfaceScale(state.interfaceScale);
    const values = ZOOM_AREAS.map((area) => scale[area]);
    const mode = state.interfaceZoomMode ?? "app";
    if (mode === "app" && values.every((value) => value === values[0]) && values[0] !== 100) {
      state.appScale = values[0];
      state.interfaceScale = Object.fromEntries(ZOOM_AREAS.map((area) => [area, 100]));
    } else {
      state.appScale = 100;
      state.interfaceScale = scale;
    }
  }
  if (version < 2) {
    const provider = typeof state.aiProvider === "string" ? state.aiProvider : "openai";
    const isOpenAi = provider === "openai";
    state.aiConnectionMode = isOpenAi ? "openai" : "local";
    const local = isOpenAi ? "ollama" : provider;
    state.localAiProvider = local;
    state.pemroModelId = "openai/gpt-4o-mini";
    const urls: Json = { ...LOCAL_AI_DEFAULT_URLS };
    urls.custom = typeof state.customLocalBaseUrl === "string" ? state.customLocalBaseUrl : "";
    urls[local] =
      typeof state.localBaseUrl === "string" && state.localBaseUrl
        ? state.localBaseUrl
        : (LOCAL_AI_DEFAULT_URLS[local] ?? "");
    state.localBaseUrlByProvider = urls;
  }
  if (version < 3 && Array.isArray(state.notebooks)) {
    state.notebooks = state.notebooks.map((notebook) => {
      if (!isPlainObject(notebook)) return notebook;
      const key = Array.isArray(notebook.folders) ? "folders" : "sections";
      const sections = notebook[key];
      if (!Array.isArray(sections)) return notebook;
      return {
        ...notebook,
        [key]: sections.map((section) => {
          if (!isPlainObject(section) || !Array.isArray(section.notes)) return section;
          return {
            ...section,
            notes: section.notes.map((note) => {
              if (!isPlainObject(note) || !("quickNoteOriginCategoryIds" in note)) return note;
              const { quickNoteOriginCategoryIds: origin, ...rest } = note;
              return Array.isArray(origin) && origin.length > 0 ? { ...rest, tagIds: origin } : rest;
            }),
          };
        }),
      };
    });
  }
  if (version < 5) {
    for (const key of ["arabicFont", "interfaceArabicFont"]) {
      if (state[key] === "noto-naskh") state[key] = "ibm-plex-arabic";
    }
  }
  if (version < 4 && isPlainObject(state.noteAiConfigs)) {
    state.noteAiConfigs = Object.fromEntries(
      Object.entries(state.noteAiConfigs).map(([id, config]) => [id, normaliseNoteAiConfig(config)]),
    );
  }
  return state;
}
