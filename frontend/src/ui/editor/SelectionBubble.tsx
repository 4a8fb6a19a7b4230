// The formatting bubble: over text selected in a note, the format menu's marks and colours, and the
// whole format menu behind "More". It sits above the selection (below it near the window's top),
// never over it, and takes no focus: the selection stays as it was and the keys stay the note's.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useT } from "../../shared/i18n";
import { keysText, primaryKeys } from "../../library/shortcutCatalogue";
import { activeProfile } from "../../library/shortcutProfiles";
import { shortcutActionKey } from "../../strings/actionNames.en";
import { FORMAT_MENU, runShortcut } from "../shortcutActions";
import { focusedNoteEditor, type NoteEditorHandle } from "./editorSurface";
import "./editorPopups.css";

// The format menu's first two groups (the marks, then the colours, fonts and sizes): the marks and
// the two colour palettes stand in the bubble, the rest of the menu is one press further.
const MARKS = FORMAT_MENU.slice(0, FORMAT_MENU.indexOf(null));
const COLOURS = ["open-text-color-palette", "open-highlight-color-palette"].filter((id) => FORMAT_MENU.includes(id));

const GLYPHS: Record<string, string> = {
  bold: "B",
  italic: "I",
  underline: "U",
  strike: "S",
  "inline-code": "</>",
  "open-text-color-palette": "A",
  "open-highlight-color-palette": "H",
};

const GAP = 8;

type Shown = { editor: NoteEditorHandle; box: DOMRect };

/** The selection's box, when text of a focused note is selected. */
function selectedText(): Shown | null {
  const editor = focusedNoteEditor();
  const selection = window.getSelection();
  if (!editor || !selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  if (!editor.root.contains(range.commonAncestorContainer)) return null;
  const box = range.getBoundingClientRect();
  return box.width || box.height ? { editor, box } : null;
}

export function SelectionBubble() {
  const t = useT();
  const [shown, setShown] = useState<Shown | null>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const bubble = useRef<HTMLDivElement>(null);

  // Follows the selection; while the mouse is still selecting, the bubble waits for the button to rise.
  useEffect(() => {
    let frame = 0;
    let pressing = false;
    const look = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => setShown(pressing ? null : selectedText()));
    };
    const down = (e: MouseEvent) => {
      if (bubble.current?.contains(e.target as Node)) return;
      pressing = true;
      setShown(null);
    };
    const up = () => {
      pressing = false;
      look();
    };
    document.addEventListener("selectionchange", look);
    document.addEventListener("mousedown", down, true);
    document.addEventListener("mouseup", up, true);
    window.addEventListener("scroll", look, true);
    window.addEventListener("resize", look);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("selectionchange", look);
      document.removeEventListener("mousedown", down, true);
      document.removeEventListener("mouseup", up, true);
      window.removeEventListener("scroll", look, true);
      window.removeEventListener("resize", look);
    };
  }, []);

  // Above the selection, centred on it; below it where there is no room above.
  useLayoutEffect(() => {
    if (!shown || !bubble.current) return setPlace(null);
    const own = bubble.current.getBoundingClientRect();
    const { box } = shown;
    const above = box.top - own.height - GAP;
    const below = Math.min(box.bottom + GAP, window.innerHeight - own.height - GAP);
    const top = above >= GAP ? above : below;
    const centre = box.left + box.width / 2 - own.width / 2;
    setPlace({ left: Math.max(GAP, Math.min(centre, window.innerWidth - own.width - GAP)), top });
  }, [shown]);

  if (!shown) return null;
  const profile = activeProfile();
  const button = (id: string) => {
    const keys = keysText(primaryKeys(profile, id));
    const label = t(shortcutActionKey(id));
    return (
      <button
        key={id}
        type="button"
        className={`bubble-button bubble-${id}`}
        data-action={id}
        aria-label={label}
        title={keys ? `${label} (${keys})` : label}
        tabIndex={-1}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => {
          runShortcut(id, { editor: shown.editor });
          // A mark changes the text under the bubble; a palette opens a menu of its own.
          requestAnimationFrame(() => setShown(selectedText()));
        }}
      >
        {GLYPHS[id] ?? "…"}
      </button>
    );
  };
  return (
    <div
      ref={bubble}
      className="selection-bubble"
      role="toolbar"
      aria-label={t("selectionBubbleLabel")}
      data-feature="selection-bubble"
      style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: "hidden" }}
    >
      {MARKS.map((id) => button(id!))}
      <span className="bubble-separator" />
      {COLOURS.map(button)}
      <span className="bubble-separator" />
      {button("open-format-menu")}
    </div>
  );
}
