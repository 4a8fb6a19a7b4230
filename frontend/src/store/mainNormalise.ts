// The clean-up after the main store has loaded its entry.
import { defaultContinueWork, homeTab, type ContinueWork, type MainState } from "./mainState";
import { isPlainObject } from "./localStore";
import { enforcePreferences } from "./preferenceRules";
import { normaliseLineTags, normaliseNotebook, normaliseSavedPrompts } from "./libraryRules";
import { HOME_TAB_NOTE_ID, SPECIAL_TAB_NOTE_IDS, type EditorTab, type HubState } from "./types";
import { emptyHub } from "./firstLibrary";
import type { AiConversation } from "./conversations";
import { cutText } from "../blockeditor/cutText";

const MAX_TIME = 8.64e15;
const isSpecial = (noteId: string) => (SPECIAL_TAB_NOTE_IDS as readonly string[]).includes(noteId);

function normaliseRecent(state: MainState) {
  const ids = (Array.isArray(state.recentNoteIds) ? state.recentNoteIds : [])
    .filter((id): id is string => typeof id === "string" && !isSpecial(id))
    .filter((id, i, all) => all.indexOf(id) === i)
    .slice(0, 50);
  const openedAt: Record<string, number> = {};
  const stored = isPlainObject(state.recentNoteOpenedAt) ? state.recentNoteOpenedAt : {};
  for (const id of ids) {
    const at = stored[id];
    if (typeof at === "number" && at > 0 && at <= MAX_TIME) openedAt[id] = at;
  }
  return { recentNoteIds: ids, recentNoteOpenedAt: openedAt };
}

function normaliseContinueWork(value: unknown): ContinueWork {
  const stored = isPlainObject(value) ? value : {};
  const base = defaultContinueWork();
  const text = (v: unknown) => (typeof v === "string" ? v : null);
  const activity = isPlainObject(stored.contentActivity) ? stored.contentActivity : {};
  const entries = Object.entries(activity)
    .filter((e): e is [string, number] => typeof e[1] === "number")
    .sort((a, b) => b[1] - a[1])
    .slice(0, 300);
  const lastCheck = stored.dailyLastCheck;
  const prepared = stored.dailyPrepared;
  const dismissed = stored.homeResumeDismissed;
  return {
    ...base,
    contentActivity: Object.fromEntries(entries),
    dailyConsent: stored.dailyConsent === "granted" || stored.dailyConsent === "declined" ? stored.dailyConsent : null,
    dailyConsentAccount: text(stored.dailyConsentAccount),
    dailyTimeZone: text(stored.dailyTimeZone),
    dailyTargetNoteId: text(stored.dailyTargetNoteId),
    dailyDismissedRunId: text(stored.dailyDismissedRunId),
    dailyNotice: typeof stored.dailyNotice === "boolean" ? stored.dailyNotice : true,
    dailyLastCheck: isPlainObject(lastCheck) ? (lastCheck as unknown as ContinueWork["dailyLastCheck"]) : null,
    dailyPrepared:
      isPlainObject(prepared) &&
      typeof prepared.runId === "string" &&
      typeof prepared.noteId === "string" &&
      typeof prepared.accountKey === "string"
        ? (prepared as ContinueWork["dailyPrepared"])
        : null,
    homeResumeDismissed:
      isPlainObject(dismissed) && typeof dismissed.noteId === "string" && typeof dismissed.at === "number"
        ? { noteId: dismissed.noteId, at: dismissed.at }
        : null,
  };
}

const isHttpUrl = (url: unknown) => typeof url === "string" && url.length <= 2000 && /^https?:\/\//i.test(url);

function normaliseHub(value: unknown): HubState {
  const stored = isPlainObject(value) ? value : {};
  const ids = (v: unknown, max: number) =>
    Array.isArray(v) ? v.filter((id): id is string => typeof id === "string").slice(0, max) : [];
  const meta: Record<string, unknown> = {};
  for (const [id, raw] of Object.entries(isPlainObject(stored.researchMeta) ? stored.researchMeta : {}).slice(0, 500)) {
    if (!isPlainObject(raw)) continue;
    meta[id] = {
      ...raw,
      expertName: typeof raw.expertName === "string" ? cutText(raw.expertName, 80) : "",
      role: raw.role === "specialist" ? "specialist" : "main",
      topic: typeof raw.topic === "string" ? cutText(raw.topic, 300) : "",
      createdAt: typeof raw.createdAt === "number" ? raw.createdAt : 0,
      sources: (Array.isArray(raw.sources) ? raw.sources : [])
        .filter((s): s is Record<string, unknown> => isPlainObject(s) && isHttpUrl(s.url))
        .slice(0, 20)
        .map((s) => ({ ...s, title: typeof s.title === "string" ? cutText(s.title, 200) : "" })),
    };
  }
  const items = (Array.isArray(stored.aiItems) ? stored.aiItems : [])
    .filter(
      (i): i is Record<string, unknown> =>
        isPlainObject(i) && typeof i.noteId === "string" && ["rule", "about", "skill"].includes(i.kind as string),
    )
    .slice(0, 300)
    .map((i) =>
      i.memory === true
        ? { noteId: i.noteId as string, kind: i.kind, memory: true as const }
        : { noteId: i.noteId as string, kind: i.kind },
    );
  return {
    ...emptyHub(),
    activeProfileId: typeof stored.activeProfileId === "string" ? stored.activeProfileId : null,
    skipCount: typeof stored.skipCount === "number" ? Math.min(3, Math.max(0, Math.round(stored.skipCount))) : 0,
    dontShowAgain: stored.dontShowAgain === true,
    mutedNoteIds: ids(stored.mutedNoteIds, 200),
    researchOnIds: ids(stored.researchOnIds, 50),
    researchMeta: meta,
    aiItems: items as HubState["aiItems"],
  };
}

// Entries of a per-note map that pass `keep`; a map that is not an object becomes empty.
function keepRecords<T>(value: T, keep: (entry: unknown) => boolean): T {
  if (!isPlainObject(value)) return {} as T;
  return Object.fromEntries(Object.entries(value).filter(([, entry]) => keep(entry))) as T;
}

const wholeFields = (value: unknown, fields: string[]) =>
  isPlainObject(value) && fields.every((f) => Number.isInteger(value[f]) && (value[f] as number) >= 0);

function normaliseTabs(state: MainState, noteExists: (id: string) => boolean): Partial<MainState> {
  let tabs = (Array.isArray(state.editorTabs) ? state.editorTabs : [])
    .filter((tab) => typeof tab.noteId === "string" && (isSpecial(tab.noteId) || noteExists(tab.noteId)))
    .map((tab) => ({ ...tab, isDirty: typeof tab.isDirty === "boolean" ? tab.isDirty : false }));
  const result: Partial<MainState> = {};
  if (state.activeTabId !== null && !tabs.some((tab) => tab.id === state.activeTabId)) {
    const first = tabs[0];
    result.activeTabId = first ? first.id : null;
    result.activeNotebookId = first && !isSpecial(first.noteId) ? first.notebookId : null;
    result.activeFolderId = first && !isSpecial(first.noteId) ? first.folderId : null;
    result.activeNoteId = first && !isSpecial(first.noteId) ? first.noteId : null;
  }
  let home: EditorTab | undefined = tabs.find((tab) => tab.noteId === HOME_TAB_NOTE_ID);
  tabs = tabs.filter((tab) => tab !== home);
  home = home ?? homeTab();
  tabs.unshift(home);
  result.editorTabs = tabs;
  if (state.startupPage === "home") {
    Object.assign(result, { activeTabId: home.id, activeNotebookId: null, activeFolderId: null, activeNoteId: null });
  }
  return result;
}

function normaliseConversations(state: MainState): Partial<MainState> {
  const stored = state as MainState & { aiMessages?: unknown };
  let conversations = (Array.isArray(state.conversations) ? state.conversations : []).filter(isPlainObject);
  let activeConversationId = state.activeConversationId;
  let openIds = Array.isArray(state.openConversationIds) ? state.openConversationIds : [];
  const legacy = Array.isArray(stored.aiMessages) ? stored.aiMessages.filter(isPlainObject) : [];
  if (legacy.length > 0 && conversations.length === 0) {
    const firstUser = legacy.find((m) => m.role === "user");
    const title = typeof firstUser?.content === "string" ? cutText(firstUser.content, 50).trim() : "";
    const at = typeof legacy[0].timestamp === "number" ? legacy[0].timestamp : Date.now();
    const id = `conv-${at}`;
    conversations = [
      {
        id,
        title: title || "Previous Chat",
        messages: legacy as unknown as AiConversation["messages"],
        contextItems: [],
        createdAt: at,
        updatedAt: at,
        archived: false,
      },
    ];
    activeConversationId = id;
    openIds = [id];
  }
  conversations = conversations.map((c) => (Array.isArray(c.contextItems) ? c : { ...c, contextItems: [] }));
  // Nothing streams at start: an answer the last run left coming reads as stopped, so its chat can
  // take the next question.
  conversations = conversations.map((c) =>
    Array.isArray(c.messages) && c.messages.some((m) => m?.status === "streaming")
      ? {
          ...c,
          messages: c.messages.map((m) => (m?.status === "streaming" ? { ...m, status: "stopped" as const } : m)),
        }
      : c,
  );
  let defaultContextItems = Array.isArray(state.defaultContextItems) ? state.defaultContextItems : [];
  if (defaultContextItems.length === 0) {
    const latest = conversations
      .filter((c) => c.archived !== true)
      .sort((a, b) => (Number(b.updatedAt) || 0) - (Number(a.updatedAt) || 0))[0];
    if (latest) defaultContextItems = latest.contextItems as MainState["defaultContextItems"];
  }
  const ids = new Set(conversations.map((c) => c.id));
  openIds = openIds.filter((id) => ids.has(id));
  if (activeConversationId === null || !ids.has(activeConversationId)) activeConversationId = openIds[0] ?? null;
  return { conversations, activeConversationId, openConversationIds: openIds, defaultContextItems };
}

function noteRolesToConfigs(state: MainState): Partial<MainState> {
  const stored = state as MainState & { noteRoles?: unknown };
  const configs = { ...(isPlainObject(state.noteAiConfigs) ? state.noteAiConfigs : {}) } as MainState["noteAiConfigs"];
  if (Array.isArray(stored.noteRoles)) {
    for (const pair of stored.noteRoles) {
      const [id, role] = Array.isArray(pair) ? pair : [];
      if (typeof id !== "string" || configs[id]) continue;
      configs[id] = {
        role: role === "context" ? "context" : "rules",
        scope: "both",
        aiInstructions: "",
        selfInstructions: "",
      };
    }
  }
  return { noteAiConfigs: configs };
}

export function normaliseMainState<S extends MainState>(input: S, now = Date.now()): S {
  const state = { ...input } as S & { noteRoles?: unknown; aiMessages?: unknown };
  const notebooks = (Array.isArray(state.notebooks) ? state.notebooks : []).map((nb, i) =>
    normaliseNotebook(nb, i, now),
  );
  // The notes the tabs show, looked for in one pass without listing every note.
  const tabNoteIds = new Set(
    (Array.isArray(state.editorTabs) ? state.editorTabs : []).map((tab) => tab.noteId).filter((id) => !isSpecial(id)),
  );
  const noteIds = new Set<string>();
  if (tabNoteIds.size > 0) {
    for (const nb of notebooks)
      for (const f of nb.folders) for (const n of f.notes) if (tabNoteIds.has(n.id)) noteIds.add(n.id);
  }
  const withLibrary = { ...state, notebooks } as S;
  Object.assign(
    state,
    normaliseRecent(state),
    { continueWork: normaliseContinueWork(state.continueWork), pemroHub: normaliseHub(state.pemroHub) },
    enforcePreferences(state as unknown as Record<string, unknown>),
    {
      collapsedFolders: new Set(
        Array.isArray(state.collapsedFolders) ? state.collapsedFolders : [...(state.collapsedFolders ?? [])],
      ),
      notebooks,
      trashItems: Array.isArray(state.trashItems) ? state.trashItems : [],
      noteEditorPositions: keepRecords(state.noteEditorPositions, (v) =>
        wholeFields(v, ["selectionFrom", "selectionTo", "scrollTop"]),
      ),
      blockEditorViewports: keepRecords(state.blockEditorViewports, (v) => wholeFields(v, ["block", "offset"])),
      chatDrafts: keepRecords(state.chatDrafts, (v) => typeof v === "string" && v !== ""),
      noteReviewExclusions: keepRecords(state.noteReviewExclusions, (v) => Array.isArray(v) && v.length > 0),
      blockEditorSelections: isPlainObject(state.blockEditorSelections) ? state.blockEditorSelections : {},
      noteCheckpoints: {},
      noteChangeMarkers: {},
      closedTabsHistory: Array.isArray(state.closedTabsHistory) ? state.closedTabsHistory.slice(-20) : [],
      blockEditorEnabled: true,
      tagDefinitions: normaliseLineTags(state.tagDefinitions),
      savedPrompts: normaliseSavedPrompts(state.savedPrompts, now),
      notebookDirs: isPlainObject(state.notebookDirs) ? state.notebookDirs : {},
      folderDirs: isPlainObject(state.folderDirs) ? state.folderDirs : {},
    },
    normaliseTabs(withLibrary, (id) => noteIds.has(id)),
    noteRolesToConfigs(state),
    normaliseConversations(state),
  );
  delete state.noteRoles;
  delete state.aiMessages;
  return state;
}
