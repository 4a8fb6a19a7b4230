// The library as the interface uses it: its operations and the helpers for names and paths.
export * from "./operations";
export { findNote, findFolder, folderWithDescendants, allNotes } from "./tree";
export { noteRelativePath, quickNoteRelativePath, sanitizeName, readableBaseName } from "./notePaths";
export { deriveAutoTitle, titleFollowsContent } from "./autoTitle";
export { libraryContext, setLibraryContext } from "./context";
export { newId } from "./ids";
