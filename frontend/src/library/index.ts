// The library as the interface uses it: its operations, settings files, versions, quick notes, imports and tags.
export * from "./operations";
export * from "./copies";
export * from "./archive";
export { renameNotebook, renameSection } from "./noteFolders";
export { exportSettings, chooseSettingsImport, applySettingsImport } from "./settingsTransfer";
export * from "./versions";
export * from "./quickNoteFiles";
export * from "./importPlacement";
export { wireEditorSession, forgetEditorSession, type EditorSessionWiring } from "./editorSession";
export * from "./noteTags";
export { setNotebookColor, NOTEBOOK_PALETTE } from "./notebookColor";
