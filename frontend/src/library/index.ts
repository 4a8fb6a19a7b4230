// The library as the interface uses it: its operations, start-up, files and shortcut profiles.
export * from "./operations";
export { renameNotebook, renameSection, nameNoteFolders, missingNoteRestores, noteRestorePaths } from "./noteFolders";
export { startDataLayer, startLibraryWriters } from "./startup";
export { backUpNotesToday, localDayKey } from "./dailyBackup";
export {
  exportSettings,
  chooseSettingsImport,
  applySettingsImport,
  type SettingsImportChoice,
} from "./settingsTransfer";
export { exportKeymap, importKeymap, type KeymapReport } from "./keymapTransfer";
export * as shortcuts from "./shortcuts";
export { findNote, findSection, sectionWithDescendants, allNotes } from "./tree";
export { noteRelativePath, quickNoteRelativePath, sanitizeName, readableBaseName } from "./notePaths";
export { deriveAutoTitle, titleFollowsContent } from "./autoTitle";
export { libraryContext, setLibraryContext } from "./context";
export { newId } from "./ids";
export * from "./versions";
export * from "./quickNoteFiles";
export * from "./importPlacement";
export { wireEditorSession, forgetEditorSession, type SessionEditor, type EditorSessionWiring } from "./editorSession";
export * from "./noteTags";
export { setNotebookColor, NOTEBOOK_PALETTE } from "./notebookColor";
