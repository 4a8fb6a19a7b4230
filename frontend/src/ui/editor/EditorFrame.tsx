import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { libraryActions, useSaveStates } from "../state/store";
import { findNote } from "../../library/tree";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { Icon } from "../common/Icon";
import { beforeWindowCloses, keptAt, keysTaken, typingInto, type TypingPlace } from "../../host/bridge";
import { movesCaret } from "./typingPlace";
import { useWordCount } from "./wordCount";
import { useView } from "../state/view";
import type { NoteEditorHandle } from "./editorSurface";
import { NoteBody } from "./NoteBody";
import { FindBar } from "./FindBar";
import { SpellInput } from "../../features/spelling/SpellInput";
import { useSpellingOff } from "../../features/spelling/editorSpelling";
import { enterFocusMode, leaveFocusMode } from "./focusMode";
import { TagBar } from "../tags/TagBar";
import { openLineTagsMenu } from "../tags/lineTagsMenu";
import "../../features/lines/lineNumbers.css";
import { printNoteFrame } from "../../features/printing/printNote";
import { Minimap } from "../../features/minimap/Minimap";

const SplitEditorPane = lazy(() => import("../split/SplitEditorPane"));

function SaveStatus({ noteId }: { noteId: string }) {
  const t = useT();
  const state = useSaveStates((s) => s[noteId]);
  const content = useStore((s) => findNote(s.notebooks, noteId)?.note.content ?? "");
  const words = useWordCount(content);
  const spellingOff = useSpellingOff();

  return (
    <footer className="status-bar">
      <span>{t("wordCount", { count: words })}</span>
      {spellingOff && (
        <span
          className="status-warning status-spelling-off"
          data-spelling-off=""
          title={`${t("spellingOffTitle", spellingOff)}. ${t("spellingOffText", spellingOff)}`}
        >
          {t("spellingOffStatus", spellingOff)}
        </span>
      )}
      <span className="status-spacer" />
      {state?.kind === "failed" && <span className="status-error">{t("saveFailed")}</span>}
      {state?.kind === "saving" && <span className="status-quiet">{t("saving")}</span>}
      {state?.kind === "saved" && (
        <span className="status-quiet" data-save-state="saved">
          {t("saved")}
        </span>
      )}
    </footer>
  );
}

// Where typing into the title goes: in place of its selected part.
function titlePlace(field: HTMLInputElement): TypingPlace {
  return { title: { start: field.selectionStart ?? 0, end: field.selectionEnd ?? 0 } };
}

function TitleField({ noteId }: { noteId: string }) {
  const t = useT();
  const title = useStore((s) => findNote(s.notebooks, noteId)?.note.title ?? "");
  const rename = libraryActions.renameNote;
  const [value, setValue] = useState(title);
  useEffect(() => setValue(title), [title]);
  const fieldOf = useCallback(
    () =>
      document.querySelector<HTMLInputElement>(`.editor-frame[data-note-id="${CSS.escape(noteId)}"] input.note-title`),
    [noteId],
  );
  // The keys typed into the title are the note's, as the shell keeps them until a rename holds them.
  const commit = useCallback(
    (field: HTMLInputElement | null) => {
      const next = field?.value ?? value;
      const keys = keysTaken();
      const place = field ? titlePlace(field) : null;
      const renamed = next.trim() !== title ? rename(noteId, next) : Promise.resolve();
      return renamed.then(() => {
        if (keys !== null) return keptAt(noteId, keys, place);
      });
    },
    [noteId, rename, title, value],
  );
  // A title still being typed when the window closes is the note's too.
  useEffect(
    () =>
      beforeWindowCloses(() => {
        const field = fieldOf();
        if (field && document.activeElement === field) return commit(field);
      }),
    [commit, fieldOf],
  );
  const focusFor = useView((s) => s.titleFocusNoteId);
  useEffect(() => {
    if (focusFor !== noteId) return;
    const field = fieldOf();
    if (!field) return;
    field.focus();
    field.select();
    useView.getState().focusTitleOf(null);
  }, [focusFor, noteId, fieldOf]);
  const tellPlace = (field: HTMLInputElement) => typingInto(noteId, titlePlace(field));
  return (
    <SpellInput
      className="note-title"
      dir="auto"
      value={value}
      placeholder={t("titlePlaceholder")}
      aria-label={t("titlePlaceholder")}
      onReplace={(next) => {
        setValue(next);
        if (next.trim() !== title) void rename(noteId, next);
      }}
      onChange={(e) => setValue(e.target.value)}
      // Focused and then selected whole in one go: the place is read once both are done.
      onFocus={(e) => {
        const field = e.currentTarget;
        queueMicrotask(() => tellPlace(field));
      }}
      onPointerUpCapture={(e) => tellPlace(e.currentTarget)}
      onKeyUpCapture={(e) => {
        if (movesCaret(e)) tellPlace(e.currentTarget);
      }}
      onBlur={(e) => {
        // The window going to the background keeps the field the keyboard's.
        if (e.relatedTarget instanceof Node) typingInto(null);
        void commit(e.currentTarget);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          void commit(e.currentTarget);
          (
            e.currentTarget
              .closest(".editor-frame")
              ?.querySelector(".note-document [contenteditable=true]") as HTMLElement | null
          )?.focus();
        }
        if (e.key === "Escape") {
          setValue(title);
          // What was typed is given up: nothing of it is to be kept.
          const keys = keysTaken();
          if (keys !== null) void keptAt(noteId, keys, titlePlace(e.currentTarget));
          e.currentTarget.blur();
        }
      }}
    />
  );
}

export function EditorFrame({ noteId }: { noteId: string }) {
  const t = useT();
  const location = useStore((s) => findNote(s.notebooks, noteId));
  const showStatusBar = useStore((s) => s.showStatusBar);
  const showBreadcrumb = useStore((s) => s.showBreadcrumb);
  const showLineNumbers = useStore((s) => s.showLineNumbers);
  const showMinimap = useStore((s) => s.showMinimap);
  const findOpen = useView((s) => s.findOpen);
  const focusMode = useView((s) => s.focusMode);
  const splitNoteId = useView((s) => s.splitNoteId);
  const setSplit = useView((s) => s.setSplitNote);
  const setHistory = useView((s) => s.setHistoryNote);
  const editor = useRef<NoteEditorHandle | null>(null);
  const tagsButton = useRef<HTMLButtonElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const [editorMounts, setEditorMounts] = useState(0);
  const noteReady = useCallback(() => setEditorMounts((n) => n + 1), []);
  const blockShapes = useCallback(() => editor.current?.editor.blockShapes() ?? null, []);
  const openTags = () => {
    if (!editor.current) return;
    const box = tagsButton.current?.getBoundingClientRect();
    openLineTagsMenu(editor.current, box ? { x: box.left, y: box.bottom + 4 } : { x: 0, y: 0 });
  };

  if (!location) return null;
  return (
    <div
      className={["editor-area", splitNoteId ? "split" : "", showLineNumbers ? "line-numbers" : ""].join(" ").trim()}
    >
      <article className="editor-frame" data-note-id={noteId}>
        <div className="editor-toolbar">
          {showBreadcrumb && (
            <span className="breadcrumb" dir="auto">
              <span className="notebook-swatch" style={{ background: location.notebook.color ?? "var(--accent)" }} />
              {location.notebook.name} <span className="crumb-sep">/</span> {location.section.name}
            </span>
          )}
          <span className="toolbar-spacer" />
          <button
            className="icon-button"
            aria-label={t("findReplace")}
            title={`${t("findReplace")} (Ctrl+F)`}
            onClick={() => useView.getState().setFindOpen(true)}
          >
            <Icon name="search" />
          </button>
          <button
            className="icon-button"
            ref={tagsButton}
            aria-label={t("lineTags")}
            title={t("lineTags")}
            data-action="line-tags"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => openTags()}
          >
            <Icon name="tag" />
          </button>
          <button
            className="icon-button"
            aria-label={t("printNote")}
            title={t("printNote")}
            data-action="print"
            onClick={(e) => {
              const frame = e.currentTarget.closest<HTMLElement>(".editor-frame");
              if (frame)
                void printNoteFrame(frame, location.note.title, () => editor.current?.editor.drawWhole() ?? (() => {}));
            }}
          >
            <Icon name="print" />
          </button>
          <button
            className="icon-button"
            aria-label={t("versionHistory")}
            title={t("versionHistory")}
            data-action="history"
            onClick={() => setHistory(noteId)}
          >
            <Icon name="history" />
          </button>
          <button
            className="icon-button"
            aria-label={t("splitEditor")}
            title={t("splitEditor")}
            data-action="split"
            onClick={() => setSplit(splitNoteId ? null : noteId)}
          >
            <Icon name="split" />
          </button>
          <button
            className="icon-button"
            aria-label={focusMode ? t("leaveFocusMode") : t("focusMode")}
            title={focusMode ? t("leaveFocusMode") : `${t("focusMode")} (F11)`}
            data-action="focus"
            onClick={() => void (focusMode ? leaveFocusMode() : enterFocusMode())}
          >
            <Icon name="focus" />
          </button>
        </div>
        {findOpen && <FindBar editor={editor} noteId={noteId} />}
        <div className="editor-body">
          <div className="editor-scroll" ref={scroller}>
            <div className="editor-column">
              <TitleField noteId={noteId} />
              <TagBar noteId={noteId} />
              <NoteBody noteId={noteId} editorRef={editor} onReady={noteReady} />
            </div>
          </div>
          {showMinimap && <Minimap noteId={noteId} shapes={blockShapes} scroller={scroller} ready={editorMounts} />}
        </div>
        {/* Keyed by the note: another note's count is never shown while this one's is counted. */}
        {showStatusBar && <SaveStatus key={noteId} noteId={noteId} />}
      </article>
      {splitNoteId && (
        <Suspense
          fallback={
            <div className="editor-frame split-pane">
              <div className="splash-mark note-splash" />
            </div>
          }
        >
          <SplitEditorPane currentNoteId={noteId} />
        </Suspense>
      )}
    </div>
  );
}
