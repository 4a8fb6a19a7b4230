import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore } from "../host/notices";
import { LOCAL_KEYS } from "./localKeys";
import { createMainStore, MAIN_STORE_KEY } from "./mainStore";

const UNREADABLE_ENTRY_KEY = "vestimor-storage.unreadable";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";
import { HOME_TAB_NOTE_ID } from "./types";

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
const storedState = (storage: MemoryStorage) =>
  JSON.parse(storage.getItem(MAIN_STORE_KEY)!) as { state: Record<string, any>; version: number };

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
  noticeStore.setState({ notices: [] });
});
afterEach(() => vi.useRealTimers());

describe("main store migrations", () => {
  it.each([
    {
      file: "main-v0.json",
      check: (s: any) => {
        expect(s.appScale).toBe(120);
        expect(Object.values(s.interfaceScale)).toEqual([100, 100, 100, 100, 100, 100, 100]);
        expect(s.aiConnectionMode).toBe("local");
        expect(s.localAiProvider).toBe("lmstudio");
        expect(s.localBaseUrlByProvider.lmstudio).toBe("http://127.0.0.1:9999/v1");
        expect(s.aiProvider).toBe("lmstudio");
        expect(s.arabicFont).toBe("ibm-plex-arabic");
        expect(s.noteAiConfigs.n1).toEqual({ role: "rules", scope: "edit", aiInstructions: "", selfInstructions: "" });
        const note = s.notebooks[0].folders[0].notes[0];
        expect(note.tagIds).toEqual(["t1"]);
        expect(note).not.toHaveProperty("quickNoteOriginCategoryIds");
        expect(s.customField).toBe("kept");
      },
    },
    {
      file: "main-v3.json",
      check: (s: any) => {
        // only the version-4 and version-5 steps
        expect(s.appScale).toBe(100);
        expect(s.interfaceScale.editor).toBe(110);
        expect(s.aiConnectionMode).toBe("pemro");
        expect(s.arabicFont).toBe("ibm-plex-arabic");
        expect(s.interfaceArabicFont).toBe("ibm-plex-arabic");
        expect(s.noteAiConfigs.n1).toEqual({
          role: "context",
          scope: "both",
          aiInstructions: "",
          selfInstructions: "",
        });
        expect(s.notebooks[0].folders[0].notes[0].quickNoteOriginCategoryIds).toEqual(["t1"]);
      },
    },
    {
      file: "main-v4.json",
      check: (s: any) => {
        expect(s.arabicFont).toBe("ibm-plex-arabic");
        expect(s.interfaceArabicFont).toBe("cairo");
        expect(s.noteAiConfigs.n1).toEqual({ role: "weird" });
      },
    },
  ])("reads, migrates and writes back $file at once", ({ file, check }) => {
    storage.setItem(MAIN_STORE_KEY, fixture(file));
    const { store } = createMainStore(1000);
    check(store.getState());
    const written = storedState(storage);
    expect(written.version).toBe(5);
    // the stored form uses the stored names
    expect(written.state).toHaveProperty("sectionFolders");
    expect(written.state).not.toHaveProperty("folderDirs");
    if (file === "main-v0.json") {
      expect(written.state.customField).toBe("kept");
      expect(written.state.notebooks[0].sections[0].notes[0].tagIds).toEqual(["t1"]);
    }
  });

  it("keeps the seven areas when one differs in a version-0 entry", () => {
    const entry = JSON.parse(fixture("main-v0.json"));
    entry.state.interfaceScale.chat = 110;
    storage.setItem(MAIN_STORE_KEY, JSON.stringify(entry));
    const s = createMainStore().store.getState();
    expect(s.appScale).toBe(100);
    expect(s.interfaceScale.chat).toBe(110);
    expect(s.interfaceScale.editor).toBe(120);
  });
});

describe("main store load", () => {
  const entry = (state: Record<string, unknown>) => JSON.stringify({ state, version: 5 });
  const note = (id: string) => ({ id, title: " x ", content: "", createdAt: 1, updatedAt: 1, isPinned: true });

  it("drops tabs of missing notes and moves the active tab to the first remaining", () => {
    storage.setItem(
      MAIN_STORE_KEY,
      entry({
        notebooks: [
          { id: "nb", name: "N", createdAt: 1, updatedAt: 1, sections: [{ id: "s", name: "S", notes: [note("a")] }] },
        ],
        editorTabs: [
          { id: "t1", noteId: "a", notebookId: "nb", sectionId: "s", preview: false },
          { id: "t2", noteId: "gone", notebookId: "nb", sectionId: "s", preview: false, isDirty: false },
        ],
        activeTabId: "t2",
      }),
    );
    const s = createMainStore().store.getState();
    expect(s.editorTabs.map((t) => t.noteId)).toEqual([HOME_TAB_NOTE_ID, "a"]);
    expect(s.editorTabs[1]).toMatchObject({ folderId: "s", isDirty: false });
    expect(s.activeTabId).toBe("t1");
    expect([s.activeNotebookId, s.activeFolderId, s.activeNoteId]).toEqual(["nb", "s", "a"]);
    expect(s.notebooks[0].folders[0].notes[0]).toMatchObject({ title: "x", titleSource: "manual" });
    expect(s.notebooks[0].folders[0].notes[0]).not.toHaveProperty("isPinned");
  });

  it.each([
    [
      "a parent in another notebook",
      [{ id: "s1", name: "A", notes: [], parentSectionId: "other" }],
      [["s1", undefined]],
    ],
    [
      "a cycle",
      [
        { id: "s1", name: "A", notes: [], parentSectionId: "s2" },
        { id: "s2", name: "B", notes: [], parentSectionId: "s1" },
      ],
      [
        ["s1", undefined],
        ["s2", undefined],
      ],
    ],
    [
      "a child before its parent",
      [
        { id: "c", name: "C", notes: [], parentSectionId: "p" },
        { id: "p", name: "P", notes: [] },
      ],
      [
        ["p", undefined],
        ["c", "p"],
      ],
    ],
  ])("puts sections in tree order with %s", (_name, sections, expected) => {
    storage.setItem(MAIN_STORE_KEY, entry({ notebooks: [{ id: "nb", name: "N", sections }] }));
    const s = createMainStore(5000).store.getState();
    expect(s.notebooks[0].folders.map((f) => [f.id, f.parentFolderId])).toEqual(expected);
    expect(s.notebooks[0].createdAt).toBe(5000);
  });

  it.each([
    ["a first start with the legacy minimap entry", null, "true", true],
    ["a first start without it", null, "false", false],
    ["a later start keeps its own choice", { showMinimap: false }, "true", false],
  ])("shows the minimap on %s", (_name, state, legacy, shown) => {
    if (state) storage.setItem(MAIN_STORE_KEY, entry(state));
    storage.setItem("pemro.editor.minimapVisible", legacy);
    expect(createMainStore().store.getState().showMinimap).toBe(shown);
  });

  it.each([
    ["not JSON", "{not json"],
    ["a list", '[{"state":{}}]'],
    ["a number", "42"],
    ["null", "null"],
  ])("sets an entry that is %s aside and starts as after lost storage", (_name, text) => {
    storage.setItem(MAIN_STORE_KEY, text);
    const { store, load } = createMainStore();
    expect(load).toEqual({ hadEntry: false, failed: false, storageHadEntries: true });
    expect(store.getState().storageLoadFailed).toBe(false);
    expect(storage.getItem(UNREADABLE_ENTRY_KEY)).toBe(text);
    expect(storage.getItem(MAIN_STORE_KEY)).toBeNull();
  });

  it("dates a notebook without times from its notes however many it holds", () => {
    const notes = Array.from({ length: 70_000 }, (_, i) => ({
      id: `n${i}`,
      title: "x",
      content: "",
      createdAt: 10 + i,
      updatedAt: 10 + i,
    }));
    storage.setItem(
      MAIN_STORE_KEY,
      entry({ notebooks: [{ id: "nb", name: "N", sections: [{ id: "s", name: "S", notes }] }] }),
    );
    const { store, load } = createMainStore();
    expect(load.failed).toBe(false);
    expect(store.getState().notebooks[0]).toMatchObject({ createdAt: 10, updatedAt: 70_009 });
    expect(store.getState().notebooks[0].folders[0].notes).toHaveLength(70_000);
  });

  it("writes nothing over an entry it could not load", () => {
    vi.useFakeTimers();
    const text = entry({ notebooks: [{ id: "nb", name: "N", sections: "broken" }] });
    storage.setItem(MAIN_STORE_KEY, text);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { store, load } = createMainStore();
    expect(load).toEqual({ hadEntry: true, failed: true, storageHadEntries: true });
    expect(store.getState().storageLoadFailed).toBe(true);
    store.getState().update({ theme: "light" });
    vi.advanceTimersByTime(1000);
    expect(storage.getItem(MAIN_STORE_KEY)).toBe(text);
    error.mockRestore();
  });
});

describe("main store writes", () => {
  it("writes once per pause of 400 ms and copies the theme for the first paint", () => {
    vi.useFakeTimers();
    const { store } = createMainStore();
    store.getState().update({ theme: "light" });
    store.getState().update({ isSidebarOpen: false });
    vi.advanceTimersByTime(399);
    expect(storage.getItem(MAIN_STORE_KEY)).toBeNull();
    vi.advanceTimersByTime(1);
    const written = storedState(storage);
    expect(written.state).toMatchObject({ theme: "light", isSidebarOpen: false });
    expect(written.state.notebooks[0].sections[0].notes[0].content).toBe("");
    expect(storage.getItem(LOCAL_KEYS.startupTheme.key)).toBe("light");
  });

  it("keeps working in memory and warns once when the storage is full", () => {
    vi.useFakeTimers();
    const { store } = createMainStore();
    storage.failWrites = Object.assign(new Error("full"), { name: "QuotaExceededError" });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    store.getState().update({ theme: "light" });
    vi.advanceTimersByTime(400);
    store.getState().update({ theme: "dark" });
    vi.advanceTimersByTime(400);
    expect(store.getState().theme).toBe("dark");
    expect(currentNotices().map((n) => n.title)).toEqual(["noticeQuotaTitle"]);
    expect(warn).toHaveBeenCalledWith("localStorage quota exceeded — state not persisted for this update.");
    storage.failWrites = null;
    store.getState().update({ theme: "light" });
    vi.advanceTimersByTime(400);
    expect(storedState(storage).state.theme).toBe("light");
    warn.mockRestore();
  });
});

describe("loading the main entry", () => {
  it("writes nothing back when the entry needed no migration", () => {
    vi.useFakeTimers();
    const text = JSON.stringify({ state: { theme: "light", notebooks: [], customField: 1 }, version: 5 });
    storage.setItem(MAIN_STORE_KEY, text);
    createMainStore();
    vi.advanceTimersByTime(1000);
    expect(storage.getItem(MAIN_STORE_KEY)).toBe(text);
  });
});

describe("per-note interface maps", () => {
  it("drops positions that are not whole numbers from 0, empty drafts and empty exclusion lists", () => {
    storage.setItem(
      MAIN_STORE_KEY,
      JSON.stringify({
        version: 5,
        state: {
          noteEditorPositions: {
            a: { selectionFrom: 1, selectionTo: 2, scrollTop: 0, updatedAt: 1 },
            b: { selectionFrom: -1, selectionTo: 0, scrollTop: 0 },
          },
          blockEditorViewports: { a: { block: 1.5, offset: 0 } },
          chatDrafts: { c1: "hello", c2: "" },
          noteReviewExclusions: { a: ["x"], b: [] },
        },
      }),
    );
    const s = createMainStore().store.getState();
    expect(Object.keys(s.noteEditorPositions)).toEqual(["a"]);
    expect(s.blockEditorViewports).toEqual({});
    expect(s.chatDrafts).toEqual({ c1: "hello" });
    expect(s.noteReviewExclusions).toEqual({ a: ["x"] });
  });
});
