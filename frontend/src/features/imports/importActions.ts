// The user's ways into an import: the Import menu (files, OneNote, PDF, folder) and files or
// folders dropped onto the note list.
import { raiseNotice } from "../../host/notices";
import { useStore } from "../../store";
import { translate, type StringKey } from "../../strings";
import { dropGuard, dropKey } from "../dropGuard";
import { fromFileSystemEntry, type DroppedEntry } from "./folderWalk";
import { extensionOf } from "./importFiles";
import {
  chooseFiles,
  chooseFolder,
  chooseOneNote,
  choosePdf,
  droppedFilesSelection,
  droppedPathsSelection,
  droppedSelection,
  type Selection,
} from "./importSources";
import { importBusy, runImport } from "./importSession";
import { failureText } from "../../host/failures";
import { uriListPaths } from "../uriList";
import { onenoteGuideFirst } from "../guides/guides";
import { measure } from "../../blockeditor/importWalk";

const text = (key: StringKey) => translate(useStore.getState().language, key);

const focused = () =>
  document.activeElement instanceof HTMLElement && document.activeElement !== document.body
    ? document.activeElement
    : null;

// When the import is over the keyboard focus goes back to where the user started it, unless it
// has moved on meanwhile or that place is gone.
function giveFocusBack(to: HTMLElement | null): void {
  requestAnimationFrame(() => {
    const now = document.activeElement;
    const lost = !now || now === document.body || !now.isConnected || !!now.closest(".import-dialog");
    if (to?.isConnected && lost) to.focus();
  });
}

async function start(
  choose: () => Promise<Selection | null>,
  failureTitle: StringKey = "importsFailedTitle",
  from = focused(),
): Promise<void> {
  if (importBusy()) return;
  try {
    let chosen: Selection | null;
    try {
      const start = performance.now();
      chosen = await choose();
      measure("choose", start);
    } catch (error) {
      raiseNotice({
        kind: "error",
        title: failureTitle,
        detail: failureText(error),
      });
      return;
    }
    await runImport(chosen);
  } finally {
    giveFocusBack(from);
  }
}

const importFiles = (from?: HTMLElement | null) => start(() => chooseFiles(text("importsMenuFiles")), undefined, from);
/** Imports a OneNote file the user picks, after the OneNote import guide when that is due. */
export function importOneNote(from?: HTMLElement | null): void {
  const go = () => void start(() => chooseOneNote(text("importsMenuOnenote")), undefined, from);
  if (!onenoteGuideFirst(go)) go();
}
const importPdf = (from?: HTMLElement | null) => start(() => choosePdf(text("importsMenuPdf")), undefined, from);
const importFolder = (from?: HTMLElement | null) =>
  start(() => chooseFolder("Choose a folder to import"), "importsPickerFailedTitle", from);

// Built when the menu opens, so the focus of that moment (the Import button, say) is where it returns.
export function importMenuItems(): { label: string; action: () => void }[] {
  const from = focused();
  return [
    { label: text("importsMenuFiles"), action: () => void importFiles(from) },
    { label: text("importsMenuOnenote"), action: () => importOneNote(from) },
    { label: text("importsMenuPdf"), action: () => void importPdf(from) },
    { label: text("importsMenuFolder"), action: () => void importFolder(from) },
  ];
}

// Files from outside (not our own note or section drags) may be dropped onto the list.
export function acceptsImportDrop(types: readonly string[]): boolean {
  return (
    !types.some((t) => t.startsWith("application/x-tovrin-")) &&
    (types.includes("Files") || types.includes("text/uri-list"))
  );
}

// A drop carries browser files (with folder entries where the web view gives them), or, from the
// desktop's file manager, only the files' addresses.
export function importDrop(data: DataTransfer): void {
  if (!dropGuard.claim("page", dropKey(data))) return;
  const files: File[] = [];
  const folders: DroppedEntry[] = [];
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== "file") continue;
    const entry = item.webkitGetAsEntry?.();
    if (entry?.isDirectory) folders.push(fromFileSystemEntry(entry));
    else {
      const file = item.getAsFile();
      if (file) files.push(file);
    }
  }
  // A notebook's table of contents is read with the sections beside it, so it goes by its path.
  const notebook = files.some((f) => extensionOf(f.name) === "onetoc2");
  if ((files.length === 0 && folders.length === 0) || notebook) {
    const paths = uriListPaths(data.getData("text/uri-list"));
    if (paths.length) void start(() => droppedPathsSelection(paths));
    if (paths.length || !notebook) return;
  }
  void start(() => droppedSelection(droppedFilesSelection(files), folders));
}
