// The note's editing surface inside a pane: the block editor mounted for one note, its undo
// history kept per note, and the text shown again when it changes from outside the editor.
import { useEffect, useRef, useState } from "react";
import { libraryActions } from "../state/store";
import { findNote } from "../../library/tree";
import { libraryContext } from "../../library/context";
import { loadNoteTexts, textHeld } from "../../library/noteTexts";
import { onBeforeFileText } from "../../library/outsideChanges";
import { useStore } from "../../store";
import { mountNoteEditor, type NoteEditorHandle } from "./editorSurface";
import type { EditorCaret } from "../../blockeditor/types";
import { caretRequested, closedEditor, editorClosing, registerOpenEditor } from "./openEditors";
import { wireEditorSession, type EditorSessionWiring } from "../../library";
import { keysTaken, typingInto } from "../../host/bridge";
import { caretPlace, movesCaret, textReadWithCaret } from "./typingPlace";
import { offerNoteCopy } from "../../features/noteCopies";
import { lastPlace, wireWorkTracking, type WorkTracking } from "../../library/workTracking";
import { noteContentEdited } from "../../features/ai/recap/recapRun";
import { lineTagLooks, openLineTagsMenu } from "../tags/lineTagsMenu";
import { bulletKeyDown, bulletMenu } from "./bulletPresets";
import { lineReminderItems, remindAboutTask } from "./lineReminders";
import { copyLineLinkItems } from "./lineLinks";
import { wireWordMarks } from "../../features/wordMarks/wordMarks";
import { wireChangeMarkers, type ChangeMarkers } from "./changeMarkers";
import { openPicture, openPictureItems, pictureAt } from "../../features/images/openPicture";

async function resumeAt(noteId: string, editor: NoteEditorHandle["editor"], stale: () => boolean): Promise<void> {
  const start = editor.caret();
  const place = await lastPlace(noteId);
  if (!place || stale() || caretRequested(noteId)) return;
  const now = editor.caret();
  // The user has moved the caret meanwhile: it stays where they put it.
  if (now?.blockId !== start?.blockId || now?.offset !== start?.offset) return;
  // The focus is taken only from nothing or from this note's own editor, never from a field in use.
  const active = document.activeElement;
  const focus = !active || active === document.body || !!active.closest?.(".note-list, .tree, .editor-frame");
  editor.setCaret({ blockId: place.blockId, offset: place.offset }, { focus });
}

export function NoteBody({
  noteId,
  editorRef,
  onReady,
}: {
  noteId: string;
  editorRef?: React.MutableRefObject<NoteEditorHandle | null>;
  /** Called each time the note's editor has mounted and `editorRef` holds it. */
  onReady?: () => void;
}) {
  const host = useRef<HTMLDivElement>(null);
  const hydrated = useStore((s) => s.noteContentsHydrated);
  // A note whose text is still in its file opens once the text is read: the editor never starts
  // from an empty text that is not the note's.
  const held = useStore((s) => {
    const found = findNote(s.notebooks, noteId);
    return !found || textHeld(found.note);
  });
  useEffect(() => {
    if (hydrated && !held) void loadNoteTexts(libraryContext(), [noteId]);
  }, [hydrated, held, noteId]);
  const setContent = libraryActions.setNoteContent;
  const handle = useRef<NoteEditorHandle | null>(null);
  const lastText = useRef<string>("");

  const [ready, setReady] = useState(false);

  useEffect(() => {
    if (!hydrated || !held || !host.current) return;
    const element = host.current;
    let cancelled = false;
    let unsubscribe = () => {};
    let session: EditorSessionWiring | null = null;
    let markers: ChangeMarkers | null = null;
    let tracking: WorkTracking | null = null;
    let edited = false;
    let unregister = () => {};
    let unwireMarks = () => {};
    let stopFileText = () => {};
    let mine: NoteEditorHandle | null = null;
    // The note's editor left with a paste still going in is gone first: its text is the note's.
    const mounting = closedEditor(noteId).then(() => {
      if (cancelled) return null;
      const location = findNote(useStore.getState().notebooks, noteId);
      lastText.current = location?.note.content ?? "";
      return mountNoteEditor(element, {
        text: lastText.current,
        noteId,
        dir: location?.note.documentDirection,
        onChange: (html) => {
          const keys = keysTaken();
          if (cancelled) {
            // The last change as the note is left, or a paste that went in after, with the keys typed
            // behind it: saved, while the pane, its caret and its session are gone or another note's.
            setContent(noteId, html, keys ?? undefined);
            noteContentEdited(noteId);
            return;
          }
          const before = lastText.current;
          lastText.current = html;
          edited = true;
          // The text holds every key the page has taken so far; the ones after go in at the caret.
          if (keys !== null && mine) textReadWithCaret(noteId, keys, mine.editor);
          setContent(noteId, html, keys ?? undefined);
          session?.changed();
          markers?.edited();
          tracking?.edited(before, findNote(useStore.getState().notebooks, noteId)?.note.title ?? "");
          noteContentEdited(noteId);
        },
        lineTags: lineTagLooks(),
        onTagGutter: (at) => {
          if (handle.current) openLineTagsMenu(handle.current, at);
        },
        onTaskReminder: (blockId, taskId, taskTitle) => remindAboutTask(noteId, blockId, taskId, taskTitle),
      });
    });
    void mounting.then(
      (mounted) => {
        if (!mounted) return;
        if (cancelled) return mounted.destroy();
        mine = mounted;
        handle.current = mounted;
        // The undo history outlives the pane: kept per note and put back when the note opens again.
        session = wireEditorSession(noteId, mounted.editor);
        // The checkpoint and the changed-line markers are kept with the session and come back with it.
        const marked = (markers = wireChangeMarkers(noteId, mounted.editor, session));
        void session.restore().then((extras) => {
          if (!cancelled) marked.opened(extras);
        });
        tracking = wireWorkTracking(noteId, mounted.editor);
        unwireMarks = wireWordMarks(noteId, mounted.editor);
        // The caret goes back where the note was last edited, unless it was sent somewhere else.
        if (!caretRequested(noteId)) void resumeAt(noteId, mounted.editor, () => cancelled || edited);
        unregister = registerOpenEditor(noteId, mounted.editor);
        // Typing still in the editor reaches the note before the note takes its file's text.
        // The caret stays in its line when the note takes its file's text, while the person types there.
        let caretKept: EditorCaret | null = null;
        stopFileText = onBeforeFileText((id) => {
          if (id !== noteId) return;
          mounted.editor.flushChange();
          caretKept = element.contains(document.activeElement) ? mounted.editor.caret() : null;
          // The note takes the text at once after this, or not at all.
          queueMicrotask(() => (caretKept = null));
        });
        if (editorRef) editorRef.current = mounted;
        setReady(true);
        onReady?.();
        // Text changed from outside the editor (a restored version, a replace) is shown again.
        unsubscribe = useStore.subscribe((state) => {
          const text = findNote(state.notebooks, noteId)?.note.content;
          if (text !== undefined && text !== lastText.current) {
            lastText.current = text;
            mounted.setText(text);
            if (caretKept)
              mounted.editor.setCaret({ blockId: caretKept.blockId, offset: caretKept.offset }, { focus: true });
            caretKept = null;
          }
        });
      },
      (error) => console.error("The note editor could not start:", error),
    );
    return () => {
      cancelled = true;
      unsubscribe();
      unregister();
      stopFileText();
      unwireMarks();
      tracking?.dispose();
      markers?.dispose();
      // The session is read from the editor at once, before the editor goes.
      if (session) {
        void session.flush();
        session.dispose();
      }
      if (handle.current) {
        handle.current.destroy();
        editorClosing(noteId, handle.current.editor);
      }
      handle.current = null;
      if (editorRef) editorRef.current = null;
      setReady(false);
    };
  }, [hydrated, held, noteId, setContent, editorRef, onReady]);

  const here = () => (handle.current ? caretPlace(handle.current.editor) : null);

  return (
    <div
      className="note-body"
      ref={host}
      data-ready={ready ? "true" : "false"}
      onKeyDownCapture={(e) => bulletKeyDown(e, handle.current)}
      onCopy={offerNoteCopy}
      onCut={offerNoteCopy}
      // The shell keeps the keys typed here until a save holds them, and where they went.
      onFocusCapture={() => typingInto(noteId, here())}
      onPointerUpCapture={() => typingInto(noteId, here())}
      onKeyUpCapture={(e) => {
        if (movesCaret(e)) typingInto(noteId, here());
      }}
      onBlurCapture={(e) => {
        const to = e.relatedTarget;
        if (to instanceof Node && !e.currentTarget.contains(to)) typingInto(null);
      }}
      onDoubleClick={(e) => {
        const picture = pictureAt(e.target);
        if (picture) void openPicture(picture);
      }}
      onContextMenu={(e) =>
        bulletMenu(e, handle.current, [
          ...openPictureItems(e),
          ...lineReminderItems(noteId, e, handle.current),
          ...copyLineLinkItems(noteId, e, handle.current),
        ])
      }
    >
      {!ready && <div className="splash-mark note-splash" aria-hidden="true" />}
    </div>
  );
}
