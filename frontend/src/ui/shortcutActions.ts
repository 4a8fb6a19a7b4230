// What each shortcut of the catalogue does. Every catalogue id is either in ACTIONS or in
// UNAVAILABLE_SHORTCUTS (its feature is not built), so the shortcuts screen can say which keys do
// nothing. An action answers false when it does not apply where the key was pressed, so the key
// keeps its ordinary meaning there (Tab moves the focus outside a note, Ctrl+Z undoes in a field).
import { keysText, primaryKeys, QUICK_NOTES_WINDOW_SHORTCUTS, SHORTCUTS } from "../library/shortcutCatalogue";
import { activeProfile } from "../library/shortcutProfiles";
import { readText } from "../host/clipboard";
import { LONG_PASTE_CHARS } from "../blockeditor/longPaste";
import { commands } from "../host/commands";
import { storedImageData } from "../features/images/editorImages";
import { referenceInChat, toggleChatPanel } from "../features/ai/chat";
import { decideChanges, goToChange, openChangeCount } from "../features/ai/edits/edits";
import { openFile } from "../host/dialog";
import { libraryActions } from "./state/store";
import { findNote } from "../library/tree";
import { useStore } from "../store";
import { useView } from "./state/view";
import {
  newNote,
  newNotebook,
  newSection,
  openSettings,
  renameNote,
  renameNotebook,
  renameSection,
  saveNoteFileAs,
  copyNoteMarkdown,
  openRecolour,
} from "./actions";
import { enterFocusMode, leaveFocusMode } from "./editor/focusMode";
import { openEditorOf } from "./editor/openEditors";
import { reviewHasFocus } from "./editor/AiReview";
import { goToLine } from "../features/lines/goToLine";
import { toggleQuickMark, useWordMarks } from "../features/wordMarks/wordMarks";
import { useQuickNotesTab } from "../features/quickNotes/quickNotesTab";
import { focusedNoteEditor, historyNoteEditor, type NoteEditorHandle } from "./editor/editorSurface";
import { formatDate, formatTime } from "./editor/dateStamp";
import { keepCheckpoint } from "./editor/changeMarkers";
import { addQuickNote } from "./quick/QuickNotes";
import { ask, toast, useOverlays, type MenuItem } from "../shared/overlays";
import { currentT, dateLocale } from "../shared/i18n";
import { HOME_TAB, SETTINGS_TAB } from "./state/tabs";
import { steppedScale, zoomAreaOf } from "./look/zoomAreas";
import { caretPoint, openLineTagsMenu } from "./tags/lineTagsMenu";
import { shortcutActionKey } from "../strings/actionNames.en";
import {
  insertTable,
  lastHeadingLevel,
  lastListType,
  lastTableSize,
  makeList,
  ORDERED_SAMPLES,
  parseTableSize,
  setHeading,
  setOrderedStyle,
  tableSizeText,
} from "./editor/lastChoices";
import {
  applyColour,
  colourMenu,
  copyFormat,
  fontFamilyMenu,
  fontSizeMenu,
  inlineCodeColourMenu,
  lastColour,
  pasteFormat,
  type ColourKind,
} from "./editor/formatMenus";
import {
  noteOfItem,
  recentPaletteItems,
  rememberPaletteItem,
  usePalette,
  type PaletteItem,
} from "../features/palette/palette";
import { paletteCommand, paletteCommands } from "./paletteCommands";
import { useTemplateDialog } from "../features/taskTemplates/taskTemplates";

/** Where a shortcut was pressed: the note editor holding the focus, if any. */
interface ShortcutContext {
  editor: NoteEditorHandle | null;
  /** The editor whose history undo and redo reach, also from a field of a table or Tasks block; `editor` when left out. */
  history?: NoteEditorHandle | null;
}

type Action = (context: ShortcutContext) => boolean | void;

/** Shortcuts of features this application does not have yet; the shortcuts screen marks them. */
export const UNAVAILABLE_SHORTCUTS: readonly string[] = [];

export const isShortcutAvailable = (id: string): boolean => !UNAVAILABLE_SHORTCUTS.includes(id);

function activeNoteTab(): string | null {
  const s = useStore.getState();
  const tab = s.editorTabs.find((t) => t.id === s.activeTabId);
  return tab && tab.noteId !== HOME_TAB && tab.noteId !== SETTINGS_TAB ? tab.noteId : null;
}

function reviewKey(act: (noteId: string) => void): boolean {
  const noteId = activeNoteTab();
  if (!noteId || !reviewHasFocus(noteId) || openChangeCount(noteId) === 0) return false;
  act(noteId);
  return true;
}

/** The handle of the active tab's note editor, if it is shown. */
function openNoteEditor(): NoteEditorHandle | null {
  const id = activeNoteTab();
  const root = id ? document.querySelector(`.editor-frame[data-note-id="${CSS.escape(id)}"] .be-editor`) : null;
  return root ? focusedNoteEditor(root) : null;
}

/** The editor of the note where the keys were pressed, else of the active tab's note. */
function noteEditorOf(context: ShortcutContext) {
  const id = activeNoteTab();
  return context.editor?.editor ?? (id ? openEditorOf(id) : null);
}

function cycleTab(step: number): void {
  const s = useStore.getState();
  const index = s.editorTabs.findIndex((t) => t.id === s.activeTabId);
  const next = s.editorTabs[(index + step + s.editorTabs.length) % s.editorTabs.length];
  if (next) libraryActions.activateTab(next.id);
}

// The zoom keys change the whole window, or in the "editor" zoom mode the area under the pointer.
function zoom(step: number | "reset"): void {
  const s = useStore.getState();
  if (s.interfaceZoomMode === "editor") {
    const hovered = Array.from(document.querySelectorAll(":hover")).at(-1) ?? null;
    libraryActions.setPreference(
      "interfaceScale",
      steppedScale(s.interfaceScale, zoomAreaOf(hovered) ?? "editor", step),
    );
  } else {
    libraryActions.setPreference("appScale", step === "reset" ? 100 : s.appScale + step);
  }
}

function toggle(
  key: "showStatusBar" | "showBreadcrumb" | "spellcheckEnabled" | "showLineNumbers" | "showMinimap",
): void {
  libraryActions.setPreference(key, !useStore.getState()[key]);
}

function openHome(): void {
  useView.getState().setView("library");
  libraryActions.activateTab(useStore.getState().editorTabs[0]?.id ?? "");
}

// Settings opens as a tab; the part asked for is scrolled to once it is drawn.
function openSettingsAt(selector: string): void {
  openSettings();
  let frames = 30;
  const scroll = () => {
    const target = document.querySelector(selector);
    if (target) target.scrollIntoView({ block: "start" });
    else if (--frames > 0) requestAnimationFrame(scroll);
  };
  requestAnimationFrame(scroll);
}

/** An editing action on the focused note; elsewhere the key is left alone. */
const edit =
  (action: (editor: NoteEditorHandle) => boolean): Action =>
  ({ editor }) =>
    editor ? (action(editor), true) : false;

function typeStamp(editor: NoteEditorHandle | null, kind: "date" | "time" | "both"): boolean {
  if (!editor) return false;
  const s = useStore.getState();
  const now = new Date();
  const date = formatDate(now, s.dateTimeDateFormat, dateLocale(s.language));
  const time = formatTime(now, s.timeFormat);
  editor.insertText(kind === "date" ? date : kind === "time" ? time : `${date} ${time}`);
  return true;
}

function currentLinkAddress(): string {
  const node = window.getSelection()?.anchorNode ?? null;
  const element = node instanceof Element ? node : node?.parentElement;
  return element?.closest(".be-editor a")?.getAttribute("href") ?? "";
}

/** Makes the change an entry that asked first answered with, or puts the caret back in the note when it was cancelled. */
function afterAnswer(editor: NoteEditorHandle | null | undefined, asked: Promise<(() => void) | null>): void {
  void asked.then((change) => (change ? change() : editor?.focus()));
}

async function askLink(editor: NoteEditorHandle): Promise<(() => void) | null> {
  const t = currentT();
  const address = await ask({
    title: t("linkTitle"),
    label: t("linkAddress"),
    input: true,
    initial: currentLinkAddress(),
    confirmLabel: t("ok"),
  });
  return address === null ? null : () => void editor.setLink(address.trim());
}

// A picture chosen in the file dialog and stored beside the notes, to be inserted; null when the
// dialog was cancelled or the picture could not be stored (said in a toast).
async function askImage(editor: NoteEditorHandle): Promise<(() => void) | null> {
  const path = await openFile({
    filters: [{ name: currentT()("imageFiles"), extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg", "bmp"] }],
  });
  if (!path) return null;
  try {
    const saved = await commands.saveImageAssetFromPath({ path });
    const image = await storedImageData(saved.ref, saved.fileSize);
    return () => void editor.insertImage(image);
  } catch (error) {
    toast(currentT()("imageInsertFailed"), { tone: "error" });
    console.error("Could not store the picture:", error);
    return null;
  }
}

// The catalogue's actions that ask something before they change the note.
const ASKING_ACTIONS: Record<string, (editor: NoteEditorHandle) => Promise<(() => void) | null>> = {
  "insert-image": askImage,
  "add-edit-link": askLink,
};

// The keys typed while the shell reads the clipboard go in after the text. A long text goes in as
// a long paste does, a piece at a time with its progress shown: typed in whole, it would hold the
// page for minutes.
async function pastePlain(editor: NoteEditorHandle): Promise<void> {
  const read = readText().catch(() => "");
  await editor.editor.pasteLater(
    read.then((text) => {
      if (text.length > LONG_PASTE_CHARS) return { html: "", text };
      if (text) editor.insertText(text);
      return null;
    }),
  );
}

// The menus a shortcut opens: actions of the catalogue, at the caret when a note has the focus.
function menuPosition(): { x: number; y: number } {
  const selection = window.getSelection();
  const rect = selection && selection.rangeCount ? selection.getRangeAt(0).getBoundingClientRect() : null;
  if (rect && (rect.left || rect.bottom)) return { x: rect.left, y: rect.bottom + 4 };
  const box = (document.activeElement ?? document.body).getBoundingClientRect();
  return { x: box.left + 24, y: box.top + 24 };
}

/**
 * Menu entries running the catalogue's actions `ids` where `context` says; null is a separator.
 * The entry of `focus`, when given, has the focus as the menu opens.
 */
export function actionMenuItems(
  ids: (string | null)[],
  context: ShortcutContext,
  focus: string | null = null,
): MenuItem[] {
  const t = currentT();
  const profile = activeProfile();
  return ids.map((id) =>
    id === null
      ? { separator: true, label: "" }
      : {
          label: t(shortcutActionKey(id)),
          shortcut: keysText(primaryKeys(profile, id)) || undefined,
          action: () => void ACTIONS[id](context),
          ask: ASKING_ACTIONS[id] && context.editor ? () => ASKING_ACTIONS[id](context.editor!) : undefined,
          focused: id === focus,
        },
  );
}

function openMenuAtCaret(items: MenuItem[]): boolean {
  const { x, y } = menuPosition();
  useOverlays.getState().openMenu(x, y, items);
  return true;
}

const openActionMenu = (ids: (string | null)[], context: ShortcutContext): boolean =>
  openMenuAtCaret(actionMenuItems(ids, context));

/** A menu of values for the focused note's selection, built when the key is pressed. */
const valueMenu =
  (items: (editor: NoteEditorHandle) => MenuItem[]): Action =>
  ({ editor }) => {
    if (!editor) return false;
    const { x, y } = menuPosition();
    useOverlays.getState().openMenu(x, y, items(editor));
    return true;
  };

const applyLastColour =
  (kind: ColourKind): Action =>
  ({ editor }) =>
    editor ? (applyColour(editor, kind, lastColour(kind)), true) : false;

/** A menu for the focused note, its entries built when the key is pressed. */
const editorMenu =
  (items: (context: ShortcutContext) => MenuItem[]): Action =>
  (context) =>
    context.editor ? openMenuAtCaret(items(context)) : false;

// The size typed for a new table; null when cancelled or not a size (said in a toast).
async function askTableSize(): Promise<{ cols: number; rows: number } | null> {
  const t = currentT();
  const answer = await ask({
    title: t("insertTableSized"),
    label: t("tableSizeLabel"),
    input: true,
    initial: tableSizeText(lastTableSize()),
    confirmLabel: t("ok"),
  });
  if (answer === null) return null;
  const size = parseTableSize(answer);
  if (!size) toast(t("tableSizeInvalid"), { tone: "error" });
  return size;
}

// A table of the size typed, which the field offers again the next time.
function sizedTableItem(label: string, editor: NoteEditorHandle | undefined | null): MenuItem {
  const askInsert = async () => {
    const size = editor ? await askTableSize() : null;
    return editor && size ? () => void insertTable(editor, size) : null;
  };
  return {
    label,
    ask: askInsert,
    action: () => afterAnswer(editor, askInsert()),
  };
}

// The editor's menus, each a list of the catalogue's actions (null: a separator). The selection
// bubble and the "/" menu offer the same entries.
export const FORMAT_MENU: (string | null)[] = [
  "bold",
  "italic",
  "underline",
  "strike",
  "inline-code",
  null,
  "open-text-color-palette",
  "open-highlight-color-palette",
  "open-font-family-menu",
  "open-font-size-menu",
  "increase-font-size",
  "decrease-font-size",
  null,
  "copy-formatting",
  "paste-formatting",
  null,
  "clear-formatting",
  "clear-everything",
];
export const HEADING_MENU: (string | null)[] = [
  "paragraph",
  "heading1",
  "heading2",
  "heading3",
  "heading4",
  "heading5",
  "heading6",
];
export const LIST_MENU: (string | null)[] = ["bullet-list", "ordered-list", "task-list", null, "indent", "outdent"];
const INSERT_MENU: (string | null)[] = [
  "insert-image",
  "add-edit-link",
  "horizontal-divider",
  "code-block",
  "blockquote",
  null,
  "insert-date",
  "insert-time",
  "insert-date-time",
];

/** The insert menu: the catalogue's inserting actions, then the blocks that no shortcut inserts. */
export function insertMenuItems(context: ShortcutContext): MenuItem[] {
  const t = currentT();
  const block = (label: string, kind: "tasks" | "table"): MenuItem => ({
    label,
    action: () => {
      context.editor?.focus();
      context.editor?.insertBlock(kind);
    },
  });
  return [
    ...actionMenuItems(INSERT_MENU, context),
    { separator: true, label: "" },
    block(t("insertTasks"), "tasks"),
    {
      label: t("insertTasksTemplate"),
      action: () => void (context.editor && useTemplateDialog.getState().openInsert(context.editor)),
    },
    block(t("insertTable"), "table"),
    sizedTableItem(t("insertTableSized"), context.editor),
  ];
}

/** The heading menu, starting on the level used last. */
const headingMenuItems = (context: ShortcutContext): MenuItem[] =>
  actionMenuItems(HEADING_MENU, context, `heading${lastHeadingLevel()}`);

/** The list menu, starting on the kind used last, then each numbering style. */
function listMenuItems(context: ShortcutContext): MenuItem[] {
  const t = currentT();
  const numbering = ORDERED_SAMPLES.map(([label, sample]): MenuItem => ({
    label: t("orderedStyleItem", { sample }),
    action: () => void (context.editor && setOrderedStyle(context.editor, label)),
  }));
  return [
    ...actionMenuItems(LIST_MENU, context, `${lastListType()}-list`),
    { separator: true, label: "" },
    ...numbering,
  ];
}

// The format menu, and the colour of inline code after its actions.
function formatMenuItems(context: ShortcutContext): MenuItem[] {
  const t = currentT();
  return [
    ...actionMenuItems(FORMAT_MENU, context),
    { separator: true, label: "" },
    { label: t("inlineCodeColour"), action: () => void openMenuAtCaret(inlineCodeColourMenu(t)) },
  ];
}

// Where the palette was opened from: its actions run there once it closes.
let paletteContext: ShortcutContext = { editor: null };

// The palette lists neither itself nor the key that runs its last item again.
const NOT_IN_PALETTE = ["palette", "reuse-last-action"];

/** The catalogue's actions as the palette lists them, each that can run with its keys, then the library's own. */
export function paletteActions(): PaletteItem[] {
  const t = currentT();
  const profile = activeProfile();
  return SHORTCUTS.filter((s) => ACTIONS[s.id] && !NOT_IN_PALETTE.includes(s.id))
    .map((s) => ({
      id: s.id,
      label: t(shortcutActionKey(s.id)),
      detail: keysText(primaryKeys(profile, s.id)),
      kind: "action" as const,
    }))
    .concat(paletteCommands().map((c) => ({ id: c.id, label: t(c.label), detail: "", kind: "action" as const })));
}

const afterNextPaint = (run: () => void) => requestAnimationFrame(() => requestAnimationFrame(run));

// Runs a palette item (an action's id or a note's) where `context` says; an action that does not
// apply there says so. Kept as the item used last when it ran.
function runPaletteItem(id: string, context: ShortcutContext): void {
  const noteId = noteOfItem(id);
  if (noteId) {
    if (!findNote(useStore.getState().notebooks, noteId)) return;
    useView.getState().setView("library");
    libraryActions.openNote(noteId);
    rememberPaletteItem(id);
    return;
  }
  const command = paletteCommand(id);
  if (command) {
    if (command.run(context.editor ?? openNoteEditor())) rememberPaletteItem(id);
    else toast(currentT()("paletteNotHere", { action: currentT()(command.label) }), { tone: "warning" });
    return;
  }
  if (!ACTIONS[id] || NOT_IN_PALETTE.includes(id)) return;
  // The quick-notes window's own actions work once it shows.
  if (QUICK_NOTES_WINDOW_SHORTCUTS.includes(id) && useView.getState().view !== "quick") {
    useView.getState().setView("quick");
    rememberPaletteItem(id);
    afterNextPaint(() => runShortcut(id, { editor: null }));
    return;
  }
  if (runShortcut(id, context)) rememberPaletteItem(id);
  else toast(currentT()("paletteNotHere", { action: currentT()(shortcutActionKey(id)) }), { tone: "warning" });
}

/**
 * Carries out the item chosen in the palette (none: it was closed) where the keyboard was when it
 * opened; a note's editor gets its caret back where it was.
 */
export function runFromPalette(item: PaletteItem | null, before: HTMLElement | null): void {
  const context = paletteContext;
  paletteContext = { editor: null };
  if (context.editor) context.editor.focus();
  else if (before?.isConnected) before.focus();
  if (item) runPaletteItem(item.id, context);
}

export const ACTIONS: Record<string, Action> = {
  save: ({ editor }) => {
    const id = activeNoteTab();
    if (!id) return;
    // The text typed last is part of the checkpoint.
    editor?.editor.flushChange();
    keepCheckpoint(id);
    void libraryActions.saveVersion(id).then((made) => {
      if (made) toast(currentT()("versionSaved"));
    });
  },
  // "Save as" works on the note of the active tab; elsewhere the key does nothing.
  "save-as": () => {
    const id = activeNoteTab();
    return id ? saveNoteFileAs(id, "markdown") : false;
  },
  "save-as-html": () => {
    const id = activeNoteTab();
    return id ? saveNoteFileAs(id, "html") : false;
  },
  recolor: () => {
    const id = activeNoteTab();
    void openRecolour(id ? [id] : []);
  },
  "copy-markdown": () => {
    const id = activeNoteTab();
    return id ? (void copyNoteMarkdown(id), true) : false;
  },
  undo: ({ editor, history = editor }) => (history ? (history.undo(), true) : false),
  redo: ({ editor, history = editor }) => (history ? (history.redo(), true) : false),
  "paste-plain": ({ editor }) => (editor ? (void pastePlain(editor), true) : false),
  bold: edit((e) => e.toggleMark("bold")),
  italic: edit((e) => e.toggleMark("italic")),
  underline: edit((e) => e.toggleMark("underline")),
  strike: edit((e) => e.toggleMark("strike")),
  "inline-code": edit((e) => e.toggleMark("code")),
  paragraph: edit((e) => e.setBlockKind("paragraph")),
  heading1: edit((e) => setHeading(e, 1)),
  heading2: edit((e) => setHeading(e, 2)),
  heading3: edit((e) => setHeading(e, 3)),
  heading4: edit((e) => setHeading(e, 4)),
  heading5: edit((e) => setHeading(e, 5)),
  heading6: edit((e) => setHeading(e, 6)),
  "open-heading-menu": editorMenu(headingMenuItems),
  "clear-formatting": edit((e) => e.clearFormatting(false)),
  "clear-everything": edit((e) => e.clearFormatting(true)),
  "open-format-menu": editorMenu(formatMenuItems),
  "open-text-color-palette": valueMenu((editor) => colourMenu(editor, "text", currentT())),
  "open-highlight-color-palette": valueMenu((editor) => colourMenu(editor, "highlight", currentT())),
  "apply-text-color": applyLastColour("text"),
  "apply-highlight-color": applyLastColour("highlight"),
  "open-font-family-menu": valueMenu((editor) => fontFamilyMenu(editor, currentT())),
  "open-font-size-menu": valueMenu((editor) => fontSizeMenu(editor, currentT())),
  "increase-font-size": edit((e) => e.stepFontSize(1)),
  "decrease-font-size": edit((e) => e.stepFontSize(-1)),
  "copy-formatting": ({ editor }) => {
    if (!editor) return false;
    copyFormat(editor);
    toast(currentT()("formatCopied"));
  },
  "paste-formatting": ({ editor }) => {
    if (!editor) return false;
    if (!pasteFormat(editor)) toast(currentT()("formatNothingCopied"));
  },
  alignleft: edit((e) => e.setAlign(1)),
  aligncenter: edit((e) => e.setAlign(2)),
  alignright: edit((e) => e.setAlign(3)),
  alignjustify: edit((e) => e.setAlign(4)),
  "open-alignment-menu": editorMenu((context) =>
    actionMenuItems(["alignleft", "aligncenter", "alignright", "alignjustify"], context),
  ),
  "bullet-list": edit((e) => makeList(e, "bullet")),
  "ordered-list": edit((e) => makeList(e, "ordered")),
  "task-list": edit((e) => e.setBlockKind("task")),
  "open-list-menu": editorMenu(listMenuItems),
  outdent: edit((e) => e.indent(-1)),
  indent: edit((e) => e.indent(1)),
  blockquote: edit((e) => e.setBlockKind("quote")),
  "code-block": edit((e) => e.setBlockKind("code")),
  "insert-image": ({ editor }) => (editor ? (afterAnswer(editor, askImage(editor)), true) : false),
  "add-edit-link": ({ editor }) => (editor ? (afterAnswer(editor, askLink(editor)), true) : false),
  "horizontal-divider": edit((e) => e.insertBlock("divider")),
  "insert-date": ({ editor }) => typeStamp(editor, "date"),
  "insert-time": ({ editor }) => typeStamp(editor, "time"),
  "insert-date-time": ({ editor }) => typeStamp(editor, "both"),
  "open-date-time-customize": () => openSettingsAt('[data-pref="timeFormat"]'),
  // Blocks that no shortcut of the catalogue inserts are offered here too.
  "open-insert-menu": (context) => {
    return context.editor ? openMenuAtCaret(insertMenuItems(context)) : false;
  },
  "open-view-menu": (context) =>
    openActionMenu(
      [
        "toggle-sidebar",
        "toggle-status-bar",
        "toggle-breadcrumb",
        "toggle-line-numbers",
        "toggle-minimap",
        "toggle-spellcheck",
        "toggle-theme",
        "focus-mode",
        null,
        "zoom-in",
        "zoom-out",
        "zoom-reset",
      ],
      context,
    ),
  "toggle-spellcheck": () => toggle("spellcheckEnabled"),
  "open-tags-menu": ({ editor }) => (editor ? (openLineTagsMenu(editor, caretPoint() ?? { x: 0, y: 0 }), true) : false),
  "toggle-status-bar": () => toggle("showStatusBar"),
  "toggle-line-numbers": () => toggle("showLineNumbers"),
  "toggle-minimap": () => toggle("showMinimap"),
  "toggle-breadcrumb": () => toggle("showBreadcrumb"),
  "toggle-theme": () => libraryActions.setPreference("theme", useStore.getState().theme === "dark" ? "light" : "dark"),
  "version-history": () => {
    const id = activeNoteTab();
    if (id) useView.getState().setHistoryNote(id);
  },
  closetab: () => {
    const s = useStore.getState();
    if (s.activeTabId) libraryActions.closeTab(s.activeTabId);
  },
  nexttab: () => cycleTab(1),
  lefttab: () => cycleTab(-1),
  righttab: () => cycleTab(1),
  reopen: () => {
    const s = useStore.getState();
    const last = s.closedTabsHistory.at(-1);
    if (last && findNote(s.notebooks, last.noteId)) {
      useStore.getState().update({ closedTabsHistory: s.closedTabsHistory.slice(0, -1) });
      libraryActions.openNote(last.noteId, { newTab: true });
    }
  },
  // F2 renames the section, notebook or note focused in the navigation or the list, else the open note.
  rename: () => {
    const focus = document.activeElement as HTMLElement | null;
    const section = focus?.closest<HTMLElement>(".section-row[data-section-id]")?.dataset.sectionId;
    if (section) return void renameSection(section);
    const notebook = focus?.closest(".notebook-row")
      ? focus.closest<HTMLElement>("[data-notebook-id]")?.dataset.notebookId
      : undefined;
    if (notebook) return void renameNotebook(notebook);
    const focused = focus?.closest<HTMLElement>(".note-row[data-note-id]")?.dataset.noteId;
    const id = focused ?? activeNoteTab();
    if (id) void renameNote(id);
  },
  replace: () => {
    if (activeNoteTab()) useView.getState().setFindOpen(true);
  },
  "open-settings": openSettings,
  "open-home": openHome,
  // The notebooks' overview is the Home tab.
  "back-overview": openHome,
  "open-my-pemro": () => openSettingsAt("#settings-account"),
  "dir-rtl": edit((e) => e.setDirection(2)),
  "dir-ltr": edit((e) => e.setDirection(1)),
  "toggle-sidebar": () => useStore.getState().update({ isSidebarOpen: !useStore.getState().isSidebarOpen }),
  "toggle-ai-chat": () => toggleChatPanel(),
  "reference-ai": () => {
    const noteId = activeNoteTab();
    const text = window.getSelection()?.toString() ?? "";
    if (!noteId || !text.trim()) return false;
    referenceInChat(noteId, text, (title) => currentT()("aiQuoteFrom", { title }));
  },
  // The review keys act only while the note has open AI changes and the keyboard is in the note or its
  // review; elsewhere the keys keep their meaning.
  acceptai: () => reviewKey((noteId) => void decideChanges(noteId, "accept")),
  rejectai: () => reviewKey((noteId) => void decideChanges(noteId, "reject")),
  "prev-change": () => reviewKey((noteId) => void goToChange(noteId, -1)),
  "next-change": () => reviewKey((noteId) => void goToChange(noteId, 1)),
  "focus-mode": () => void (useView.getState().focusMode ? leaveFocusMode() : enterFocusMode()),
  "new-notebook": () => void newNotebook(),
  "new-section": () => {
    const id = useStore.getState().activeNotebookId;
    if (id) void newSection(id);
  },
  "new-note": () => {
    useView.getState().setView("library");
    void newNote();
  },
  "open-quick-notes": () => useView.getState().setView("quick"),
  // The drafts open from anywhere: no other action has their keys.
  "open-quick-note-drafts": () => {
    useQuickNotesTab.getState().setTab("drafts");
    useView.getState().setView("quick");
  },
  "new-quick-note": () => {
    if (useView.getState().view !== "quick") return false;
    addQuickNote();
  },
  find: () => useView.getState().setSearchOpen(true),
  "search-quick-notes": () => {
    if (useView.getState().view !== "quick") return false;
    const field = document.querySelector<HTMLInputElement>("[data-quick-filter]");
    field?.focus();
    field?.select();
  },
  "open-calendar": () => useView.getState().setView("calendar"),
  "zoom-in": () => zoom(5),
  "zoom-out": () => zoom(-5),
  "zoom-reset": () => zoom("reset"),
  palette: (context) => {
    paletteContext = context;
    usePalette.getState().setOpen(true);
  },
  gotoline: (context) => {
    const editor = noteEditorOf(context);
    return editor ? (void goToLine(editor), true) : false;
  },
  // The mark dialog of the open note, starting with the words selected (or under the caret).
  mark: (context) => {
    const id = activeNoteTab();
    if (!id) return false;
    useWordMarks.getState().openDialog(id, noteEditorOf(context)?.wordAtCaret() ?? "");
  },
  "quick-mark": (context) => {
    const id = activeNoteTab();
    const editor = noteEditorOf(context);
    if (!id || !editor) return false;
    const t = currentT();
    const word = editor.wordAtCaret();
    if (!word) return void toast(t("quickMarkNoWord"));
    const done = toggleQuickMark(id, word);
    toast(done === "full" ? t("markTooMany") : t(done === "added" ? "quickMarkAdded" : "quickMarkRemoved", { word }));
  },
  "reuse-last-action": (context) => {
    const last = recentPaletteItems()[0];
    if (last) runPaletteItem(last, context);
    else toast(currentT()("paletteNothingToReuse"));
  },
};

/** Runs a shortcut's action where it was pressed; false when it does not apply there. */
export function runShortcut(
  id: string,
  context: ShortcutContext = { editor: focusedNoteEditor(), history: historyNoteEditor() },
): boolean {
  const action = ACTIONS[id];
  if (!action) return false;
  // The key never reaches the editor, which would read the selection its keys and clicks made first.
  context.editor?.editor.readSelection();
  return action(context) !== false;
}
