// The data layer's start-up: rebuild from library.json and settings.json when the page's own
// storage was empty, then repair file names and read every note's text. The writers start when
// the main layout first shows.
import { raiseNotice } from "../host/notices";
import { mainStoreLoad, type MainStore } from "../store/mainStore";
import { localStorageAvailable } from "../store/localStore";
import { libraryContext, type LibraryContext } from "./context";
import { startDailyBackups } from "./dailyBackup";
import type { FirstStartFiles } from "./firstStartFiles";
import { hydrateNoteContentsFromFiles } from "./hydrate";
import { startWithoutLibraryIndex } from "./adoptFiles";
import { afterNextPaint } from "./nextPaint";
import { restoreLibraryFromDisk, startLibraryIndex } from "./libraryIndex";
import { nameNoteFolders, watchNewFolders } from "./noteFolders";
import { restoreSettingsFromDisk, startSettingsFile } from "./settingsTransfer";
import { startVanishWatch } from "./vanishedNotes";
import { keepShownTextsLoaded } from "./noteTexts";
import { watchOpenNoteFiles } from "./outsideChanges";

let restored: Promise<void> | null = null;

// A file that stands there but no longer reads as JSON: the core keeps it beside itself before the
// first save replaces it, and the user is told where.
async function noticeIfDamaged(file: string, read: Promise<string | null>): Promise<void> {
  const text = await read.catch(() => null);
  if (!text) return;
  try {
    JSON.parse(text);
  } catch {
    raiseNotice({ kind: "warning", title: "noticeFileDamagedTitle", text: "noticeFileDamagedText", params: { file } });
  }
}

// A first start rebuilds the library and the settings from library.json and settings.json, once
// a page; with no library.json it can read, from the note files in the folder (if any). The entry
// module runs this before the interface first draws, so that it draws the library it keeps
// showing; `files` are the files it asked for while the application loaded.
export function restoreFirstStart(
  ctx: LibraryContext = libraryContext(),
  load = mainStoreLoad,
  files?: FirstStartFiles | null,
): Promise<void> {
  if (restored) return restored;
  restored = (async () => {
    if (load.failed || load.hadEntry || !localStorageAvailable()) return;
    // Both files are asked for before either is awaited.
    const read = files ?? { library: ctx.storage.readLibraryIndex(), settings: ctx.storage.readSettingsFile() };
    const rebuilt = await restoreLibraryFromDisk(ctx, read.library).catch((error) => {
      console.error("Failed to restore the library from library.json:", error);
      return false;
    });
    if (!rebuilt) await startWithoutLibraryIndex(ctx, await read.library.catch(() => null));
    await restoreSettingsFromDisk(ctx, read.settings).catch((error) =>
      console.error("Failed to restore settings from settings.json:", error),
    );
    await noticeIfDamaged("library.json", read.library);
    await noticeIfDamaged("settings.json", read.settings);
  })();
  return restored;
}

let started: Promise<void> | null = null;

// Resolves once the frame after the current changes has been drawn, or soon in a window that
// draws no frames (minimised or hidden).
function nextFrameDrawn(): Promise<void> {
  if (typeof requestAnimationFrame !== "function" || document.visibilityState === "hidden") return Promise.resolve();
  return new Promise((resolve) => afterNextPaint(resolve));
}

export function startDataLayer(ctx: LibraryContext = libraryContext(), load = mainStoreLoad): Promise<void> {
  if (started) return started;
  started = (async () => {
    // After the stores have settled (they load synchronously when their modules are first run).
    await Promise.resolve();
    if (load.failed) {
      ctx.main.getState().update({ noteContentsHydrated: true });
      return;
    }
    await restoreFirstStart(ctx, load);
    await hydrateNoteContentsFromFiles(ctx, { shown: nextFrameDrawn, prepare: nameNoteFolders });
  })();
  return started;
}

// Resolves once the shown notes' texts are in the store (or the start reads none), or after
// `limitMs` at the latest.
export function shownNotesReady(limitMs: number, ctx: LibraryContext = libraryContext()): Promise<void> {
  const ready = (s: MainStore) => s.shownNotesRead || s.noteContentsHydrated;
  if (ready(ctx.main.getState())) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      stop();
      resolve();
    };
    const timer = setTimeout(done, limitMs);
    const stop = ctx.main.subscribe((s) => {
      if (ready(s)) done();
    });
  });
}

let stopWriters: (() => void) | null = null;

// Started once when the main layout first shows (a second call shares the first); answers the
// stop operation.
export function startLibraryWriters(ctx: LibraryContext = libraryContext()): () => void {
  if (!stopWriters) {
    const stops = [
      watchNewFolders(ctx),
      startLibraryIndex(ctx),
      startSettingsFile(ctx),
      startDailyBackups(ctx),
      startVanishWatch(ctx),
      keepShownTextsLoaded(ctx),
      watchOpenNoteFiles(ctx),
    ];
    stopWriters = () => {
      stops.forEach((stop) => stop());
      stopWriters = null;
    };
  }
  return stopWriters;
}
