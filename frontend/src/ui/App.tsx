import { lazy, Suspense, useEffect } from "react";
import { commands } from "../host/commands";
import { beforeWindowCloses } from "../host/bridge";
import { flushPendingSaves, libraryActions } from "./state/store";
import { useStore } from "../store";
import { keepStartupTheme } from "../store/localKeys";
import { HOME_TAB, SETTINGS_TAB } from "./state/tabs";
import { fontFamilies } from "./state/prefs";
import { useView } from "./state/view";
import { TitleBar } from "./frame/TitleBar";
import { NavColumn } from "./nav/NavColumn";
import { Explorer } from "./explorer/Explorer";
import { EditorFrame } from "./editor/EditorFrame";
import { HomeTab } from "./home/HomeTab";
import { SettingsPage } from "./settings/SettingsPage";
import { OverlayHost } from "./common/OverlayHost";
import { SelectionBubble } from "./editor/SelectionBubble";
import { SlashMenu } from "./editor/SlashMenu";
import { useOverlays } from "../shared/overlays";
import { textMenu } from "../shared/textMenu";
import { wireFieldPastes } from "../shared/fieldPastes";
import { useT } from "../shared/i18n";
import { useShortcutHandler } from "./useShortcuts";
import { startModalFocusTrap } from "./common/modalFocus";
import { hideTooltipWhenDialogsOpen } from "./common/dialogTooltip";
import { hideTooltip } from "./frame/windowControls";
import { PanelDock, usePanelPlacement } from "./quick/PanelDock";
import { useLookPreferences } from "./look/useLook";
import { TextStyleSettings } from "./settings/TextStyleSettings";
import { BulletSettings } from "./settings/BulletSettings";
import { PlacementSettings, ZoomSettings } from "./settings/ZoomSettings";
import { ShortcutSettings } from "./settings/ShortcutSettings";
import { TransferSettings } from "./settings/TransferSettings";
import { ResumeSettings } from "./settings/ResumeSettings";
import { LibrarySettings } from "./settings/LibrarySettings";
import { AboutDialog, checkWhatsNew, WhatsNewDialog } from "./about/AboutDialog";
import { BackupsPanel } from "../features/backups/BackupsPanel";
import { showMissingNotesNotice } from "../features/backups/MissingNotesNotice";
import { RemindersHost } from "../features/reminders/RemindersHost";
import { AccountSettings } from "../features/account/AccountSettings";
import { AccountHost } from "../features/account/AccountHost";
import { UpdatesHost, UpdatesSettings } from "../features/updates/UpdatesHost";
import { ImportDialog } from "../features/imports/ImportDialog";
import { ChatPanel } from "../features/ai/ChatPanel";
import { AiReview } from "./editor/AiReview";
import { HubHost } from "../features/ai/hub/HubDialogs";
import { AiSettings } from "../features/ai/AiSettings";
import { SearchPanel } from "./search/SearchPanel";
import { CommandPaletteHost } from "../features/palette/CommandPalette";
import { paletteActions, runFromPalette } from "./shortcutActions";
import { MarkDialogHost } from "../features/wordMarks/MarkDialog";
import { offerWelcome, WelcomeDialog } from "../features/welcome/WelcomeDialog";
import { startDebugSwitches } from "../features/diagnostics/diagnostics";
import { ResizeDiagnostic } from "../features/diagnostics/ResizeDiagnostic";
import { TemplatesDialogHost } from "../features/taskTemplates/TemplatesDialog";
import { GuideHost } from "../features/guides/GuideHost";
import { openEditorOf } from "./editor/openEditors";
import { removeRetiredKeys } from "../store/localKeys";
import { applyInlineCodeColour } from "./editor/inlineCodeColour";
import { flushOpenEditors, settleOpenEditors } from "./editor/openEditors";
import { putBackUnsavedTyping } from "./editor/typingPutBack";

// Before any editor is drawn: a picture shown while the first note opens is a diagnostic too.
startDebugSwitches();

const NoteHistory = lazy(() => import("./history/NoteHistory"));

// Theme, language, direction, fonts and zoom live on the root element so every layer follows them.
function useDocumentPreferences(): void {
  const theme = useStore((s) => s.theme);
  const language = useStore((s) => s.language);
  const englishFont = useStore((s) => s.englishFont);
  const arabicFont = useStore((s) => s.arabicFont);
  const sizeEn = useStore((s) => s.editorBaseFontSizeEn);
  const sizeAr = useStore((s) => s.editorBaseFontSizeAr);
  const appScale = useStore((s) => s.appScale);
  const noteWidth = useStore((s) => s.noteWidth);

  useEffect(() => {
    const root = document.documentElement;
    root.classList.toggle("dark", theme === "dark");
    keepStartupTheme(theme);
    commands.setTitlebarTheme({ theme }).catch(() => undefined);
  }, [theme]);

  useEffect(() => {
    const root = document.documentElement;
    root.lang = language;
    root.dir = language === "ar" ? "rtl" : "ltr";
  }, [language]);

  useEffect(() => {
    const style = document.documentElement.style;
    const english = fontFamilies[englishFont] ?? fontFamilies.inter;
    const arabic = fontFamilies[arabicFont] ?? fontFamilies["ibm-plex-arabic"];
    style.setProperty("--font-ui", `${english}, ${arabic}, system-ui, sans-serif`);
    style.setProperty("--font-editor", `${english}, ${arabic}, system-ui, sans-serif`);
    style.setProperty("--editor-size", `${language === "ar" ? sizeAr : sizeEn}px`);
    style.setProperty(
      "--note-measure",
      noteWidth === "full" ? "none" : `${(noteWidth === "wide" ? 72 : 50) * sizeEn}px`,
    );
    style.setProperty("zoom", appScale === 100 ? "" : String(appScale / 100));
  }, [englishFont, arabicFont, sizeEn, sizeAr, appScale, noteWidth, language]);
}

// The start-up benchmark reads when the library was first drawn with the shown notes' texts. A
// component of its own, so that the flag redraws nothing else.
function LibraryShownMark() {
  const shownNotesRead = useStore((s) => s.shownNotesRead);
  useEffect(() => {
    if (shownNotesRead) requestAnimationFrame(() => performance.mark("library-shown"));
  }, [shownNotesRead]);
  return null;
}

function MainArea() {
  const t = useT();
  const tab = useStore((s) => s.editorTabs.find((x) => x.id === s.activeTabId));
  if (!tab) return <p className="empty-hint">{t("noNoteOpen", { key: "Ctrl+N" })}</p>;
  if (tab.noteId === HOME_TAB) return <HomeTab />;
  if (tab.noteId === SETTINGS_TAB) {
    return (
      <SettingsPage
        extra={{
          library: <LibrarySettings />,
          textStyles: <TextStyleSettings />,
          bullets: <BulletSettings />,
          zoom: <ZoomSettings />,
          panels: <PlacementSettings />,
          shortcuts: <ShortcutSettings />,
          transfer: <TransferSettings />,
          resume: <ResumeSettings />,
          backups: <BackupsPanel />,
          account: <AccountSettings />,
          ai: <AiSettings />,
          updates: <UpdatesSettings />,
        }}
      />
    );
  }
  return <EditorFrame key={tab.noteId} noteId={tab.noteId} />;
}

export default function App() {
  const focusMode = useView((s) => s.focusMode);
  const sidebarOpen = useStore((s) => s.isSidebarOpen);
  const historyNoteId = useView((s) => s.historyNoteId);
  const dialog = useView((s) => s.dialog);
  const searchOpen = useView((s) => s.searchOpen);
  const hydrated = useStore((s) => s.noteContentsHydrated);
  useDocumentPreferences();
  useLookPreferences();
  useShortcutHandler();
  useEffect(() => startModalFocusTrap(), []);
  useEffect(() => hideTooltipWhenDialogsOpen(() => void hideTooltip()), []);
  const docked = usePanelPlacement();

  useEffect(() => {
    if (!hydrated) return;
    void showMissingNotesNotice(libraryActions.openNote);
    void putBackUnsavedTyping(libraryActions.openNote, libraryActions.renameNote, libraryActions.settleNoteSaves);
  }, [hydrated]);

  useEffect(() => {
    void libraryActions.start();
    removeRetiredKeys();
    applyInlineCodeColour();
    offerWelcome();
    void checkWhatsNew();
    const hide = () => {
      if (document.visibilityState !== "hidden") return;
      flushOpenEditors();
      flushPendingSaves();
    };
    // Every note is in its file before the window goes: the change the typing has not handed over
    // yet, then each save underway.
    const unregisterClose = beforeWindowCloses(async () => {
      flushOpenEditors();
      // A paste going in, and the keys typed behind it, are in the note first.
      await settleOpenEditors();
      flushPendingSaves();
      await libraryActions.settleNoteSaves();
    });
    document.addEventListener("visibilitychange", hide);
    window.addEventListener("pagehide", flushPendingSaves);
    // The web view's own menu (Back, Reload…) never shows; ours open where they are wanted.
    const noMenu = (e: MouseEvent) => {
      if (e.defaultPrevented) return;
      e.preventDefault();
      const editable = (e.target as HTMLElement).closest<HTMLElement>("input, textarea, [contenteditable=true]");
      if (editable) useOverlays.getState().openMenu(e.clientX, e.clientY, textMenu(editable));
    };
    window.addEventListener("contextmenu", noMenu);
    const stopFieldPastes = wireFieldPastes(document);
    return () => {
      stopFieldPastes();
      document.removeEventListener("visibilitychange", hide);
      window.removeEventListener("pagehide", flushPendingSaves);
      unregisterClose();
      window.removeEventListener("contextmenu", noMenu);
    };
  }, []);

  return (
    <div
      className={[focusMode ? "app focus-mode" : "app", docked === "footer" ? "with-footer" : ""].join(" ").trim()}
      data-hydrated={hydrated ? "true" : "false"}
    >
      <TitleBar />
      <div className="workspace">
        {!focusMode && sidebarOpen && <NavColumn />}
        {!focusMode && sidebarOpen && <Explorer />}
        <main className="main-area">
          <MainArea />
          <AiReview />
        </main>
        <PanelDock where="floating" />
        {!focusMode && <ChatPanel openNote={(id) => libraryActions.openNote(id, { newTab: true })} />}
      </div>
      <PanelDock where="footer" />
      {historyNoteId && (
        <Suspense fallback={null}>
          <NoteHistory noteId={historyNoteId} />
        </Suspense>
      )}
      {dialog?.kind === "about" && <AboutDialog />}
      {dialog?.kind === "whatsNew" && <WhatsNewDialog version={dialog.version} />}
      <RemindersHost openNote={libraryActions.openNote} />
      <AccountHost />
      <UpdatesHost />
      <ImportDialog />
      <HubHost openNote={(id) => libraryActions.openNote(id, { newTab: true })} />
      {searchOpen && <SearchPanel />}
      <CommandPaletteHost actions={paletteActions} run={runFromPalette} />
      <MarkDialogHost refocus={(noteId) => openEditorOf(noteId)?.focus()} />
      <WelcomeDialog />
      <ResizeDiagnostic />
      <TemplatesDialogHost />
      <GuideHost />
      <SelectionBubble />
      <SlashMenu />
      <OverlayHost />
      <LibraryShownMark />
    </div>
  );
}
