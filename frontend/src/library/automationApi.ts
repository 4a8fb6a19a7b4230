// What the window suites reach as window.__tovrinData (see automationHandle.ts).
import { currentNotices, raiseNotice, raisedNotices } from "../host/notices";
import { useStore } from "../store/mainStore";
import { libraryContext } from "./context";
import { noteTexts } from "./noteTexts";
import * as archive from "./archive";
import * as copies from "./copies";
import * as operations from "./operations";
import { renameNotebook, renameSection } from "./noteFolders";
import { startDataLayer, startLibraryWriters } from "./startup";
import { exportSettings, chooseSettingsImport, applySettingsImport } from "./settingsTransfer";
import { exportKeymap, importKeymap } from "./keymapTransfer";
import { flushMainStore } from "../store/mainStore";
import { parseKeys } from "./shortcutCatalogue";
import * as shortcutProfiles from "./shortcutProfiles";

const noticeFields = ({ kind, title, text, params, more, detail }: ReturnType<typeof currentNotices>[number]) => ({
  kind,
  title,
  text,
  params,
  more,
  detail,
});

export function automationApi() {
  return {
    ...operations,
    ...copies,
    ...archive,
    renameNotebook,
    renameSection,
    start: async () => {
      startLibraryWriters();
      await startDataLayer();
    },
    state: () => useStore.getState(),
    // Every note's text, the ones the page does not hold read from their files.
    noteTexts: async (ids: string[]) => Object.fromEntries(await noteTexts(libraryContext(), ids)),
    update: (partial: Record<string, unknown>) => useStore.getState().update(partial),
    tags: () => libraryContext().tags.getState().tags,
    quickNotes: () => libraryContext().quickNotes.getState().items,
    notices: () => currentNotices().map(noticeFields),
    raisedNotices: () => raisedNotices().map(noticeFields),
    raiseNotice,
    pendingSaves: () => libraryContext().queue.pendingKeys(),
    flush: () => flushMainStore(),
    exportSettings: () => exportSettings(),
    importSettings: async () => {
      const choice = await chooseSettingsImport();
      return choice.kind === "ready" ? applySettingsImport(choice.snapshot) : choice.kind;
    },
    shortcuts: { ...shortcutProfiles, parseKeys },
    exportKeymap: () => exportKeymap(),
    importKeymap: () => importKeymap(),
  };
}
