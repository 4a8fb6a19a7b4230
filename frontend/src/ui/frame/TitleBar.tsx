import { useEffect, useRef, useState } from "react";
import { libraryActions } from "../state/store";
import { findNote } from "../../library/tree";
import { useStore } from "../../store";
import { HOME_TAB, SETTINGS_TAB } from "../state/tabs";
import type { EditorTab } from "../../store/types";
import { useT } from "../../shared/i18n";
import {
  closeWindow,
  isMaximized,
  minimizeWindow,
  setCloseButton,
  startDragging,
  toggleMaximize,
} from "./windowControls";
import { Icon } from "../common/Icon";
import { useOverlays } from "../../shared/overlays";
import { tabMenu } from "../actions";

function TabLabel({ tab }: { tab: EditorTab }) {
  const t = useT();
  const title = useStore((s) =>
    tab.noteId === HOME_TAB || tab.noteId === SETTINGS_TAB
      ? null
      : (findNote(s.notebooks, tab.noteId)?.note.title ?? null),
  );
  if (tab.noteId === HOME_TAB)
    return (
      <>
        <Icon name="home" />
        <span className="tab-title">{t("home")}</span>
      </>
    );
  if (tab.noteId === SETTINGS_TAB)
    return (
      <>
        <Icon name="settings" />
        <span className="tab-title">{t("settings")}</span>
      </>
    );
  return (
    <span className="tab-title" dir="auto">
      {title ?? t("untitled")}
    </span>
  );
}

export function TitleBar() {
  const t = useT();
  const tabs = useStore((s) => s.editorTabs);
  const activeTabId = useStore((s) => s.activeTabId);
  const activate = libraryActions.activateTab;
  const closeTab = libraryActions.closeTab;
  const [maximized, setMaximized] = useState(false);
  const resizeTimer = useRef<number>();

  useEffect(() => {
    void isMaximized().then(setMaximized);
    const onResize = () => {
      window.clearTimeout(resizeTimer.current);
      resizeTimer.current = window.setTimeout(() => void isMaximized().then(setMaximized), 120);
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  // The shell takes the close button's clicks itself (a busy page would answer them late), so it
  // is told where the button is each time the layout moves it.
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const button = closeButton.current;
    if (!button) return;
    let told = "";
    const tell = () => {
      const box = button.getBoundingClientRect();
      const key = [box.x, box.y, box.width, box.height].join();
      if (key === told) return;
      told = key;
      void setCloseButton(box);
    };
    // Its size, the window's, and the writing direction (which puts it at the other end) move it.
    const watch = new ResizeObserver(tell);
    watch.observe(button);
    watch.observe(document.documentElement);
    const direction = new MutationObserver(tell);
    direction.observe(document.documentElement, { attributes: true, attributeFilter: ["dir"] });
    return () => {
      watch.disconnect();
      direction.disconnect();
      void setCloseButton(new DOMRectReadOnly());
    };
  }, []);

  // Tabs keep a readable width; when they do not fit, the strip scrolls (the wheel too) and the
  // chosen tab is brought into view.
  const strip = useRef<HTMLDivElement>(null);
  useEffect(() => {
    strip.current?.querySelector(".tab.active")?.scrollIntoView({ block: "nearest", inline: "nearest" });
  }, [activeTabId, tabs.length]);
  const onWheel = (event: React.WheelEvent<HTMLDivElement>) => {
    if (Math.abs(event.deltaY) > Math.abs(event.deltaX)) event.currentTarget.scrollLeft += event.deltaY;
  };

  // Only the bar's own empty space moves the window; tabs and buttons keep their clicks.
  const onDragArea = (event: React.MouseEvent) => {
    if (event.target !== event.currentTarget || event.button !== 0) return;
    if (event.detail === 2)
      void toggleMaximize()
        .then(() => isMaximized())
        .then(setMaximized);
    else void startDragging();
  };

  return (
    <header className="titlebar" onMouseDown={onDragArea} data-drag-region>
      <div className="brand" aria-hidden="true" onMouseDown={onDragArea}>
        <span className="brand-mark" />
      </div>
      <div className="tabs" role="tablist" ref={strip} onMouseDown={onDragArea} onWheel={onWheel}>
        {tabs.map((tab) => (
          <div
            key={tab.id}
            role="tab"
            tabIndex={tab.id === activeTabId ? 0 : -1}
            aria-selected={tab.id === activeTabId}
            className={["tab", tab.id === activeTabId ? "active" : "", tab.preview ? "preview" : ""].join(" ")}
            data-tab-note={tab.noteId}
            onMouseDown={(e) => {
              if (e.button === 1) {
                e.preventDefault();
                closeTab(tab.id);
              }
            }}
            onClick={() => activate(tab.id)}
            onContextMenu={(e) => {
              e.preventDefault();
              if (tab.noteId !== HOME_TAB) useOverlays.getState().openMenu(e.clientX, e.clientY, tabMenu(tab.id));
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter" || e.key === " ") activate(tab.id);
              // The menu key or Shift+F10 opens the tab's menu below it, as a right click does.
              else if ((e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) && tab.noteId !== HOME_TAB) {
                e.preventDefault();
                const box = e.currentTarget.getBoundingClientRect();
                useOverlays.getState().openMenu(box.left, box.bottom + 4, tabMenu(tab.id));
              }
            }}
          >
            <TabLabel tab={tab} />
            {tab.noteId !== HOME_TAB && (
              <button
                className="tab-close"
                aria-label={t("closeTab")}
                tabIndex={-1}
                onClick={(e) => {
                  e.stopPropagation();
                  closeTab(tab.id);
                }}
              >
                <Icon name="close" />
              </button>
            )}
          </div>
        ))}
      </div>
      <div className="window-buttons">
        <button
          className="window-button"
          aria-label={t("minimize")}
          title={t("minimize")}
          onClick={() => void minimizeWindow()}
        >
          <Icon name="minimize" />
        </button>
        <button
          className="window-button"
          aria-label={maximized ? t("restore") : t("maximize")}
          title={maximized ? t("restore") : t("maximize")}
          onClick={() =>
            void toggleMaximize()
              .then(() => isMaximized())
              .then(setMaximized)
          }
        >
          <Icon name={maximized ? "restore" : "maximize"} />
        </button>
        <button
          ref={closeButton}
          className="window-button close"
          aria-label={t("close")}
          title={t("close")}
          onClick={() => void closeWindow()}
        >
          <Icon name="close" />
        </button>
      </div>
    </header>
  );
}
