// The "/" menu: typed at the start of a line or after a space in a note, it offers the insert,
// heading and list menus' entries, narrowed by what is typed after the "/". The arrows choose,
// Enter runs the entry in place of the typed "/…", Escape closes it and leaves the text as typed.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { MenuItem } from "../../shared/overlays";
import { useT } from "../../shared/i18n";
import { actionMenuItems, HEADING_MENU, insertMenuItems, LIST_MENU } from "../shortcutActions";
import { focusedNoteEditor, type NoteEditorHandle } from "./editorSurface";
import { slashEntries, slashOpening, slashQuery } from "./slashQuery";
import "./editorPopups.css";

interface Open {
  editor: NoteEditorHandle;
  /** Where the "/" stands in its line. */
  at: number;
  query: string;
  /** The caret's box when the "/" was typed. */
  box: { left: number; right: number; top: number; bottom: number };
}

function entriesFor(editor: NoteEditorHandle): MenuItem[] {
  const context = { editor };
  return [
    ...insertMenuItems(context),
    { separator: true, label: "" },
    ...actionMenuItems(HEADING_MENU, context),
    { separator: true, label: "" },
    ...actionMenuItems(LIST_MENU, context),
  ];
}

function caretBox(): Open["box"] | null {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  const rects = range.getClientRects();
  const box = rects.length ? rects[rects.length - 1] : range.getBoundingClientRect();
  if (box.left || box.top || box.height) return box;
  // An empty line has no box of its own: its block's does.
  const node = selection.focusNode;
  const block = node instanceof Element ? node : node?.parentElement;
  return block ? block.getBoundingClientRect() : null;
}

export function SlashMenu() {
  const t = useT();
  const [open, setOpen] = useState<Open | null>(null);
  const [active, setActive] = useState(0);
  const list = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const openRef = useRef(open);
  openRef.current = open;

  const entries = open ? slashEntries(entriesFor(open.editor), open.query) : [];
  const choices = entries.filter((e) => !e.separator);
  const entriesRef = useRef(choices);
  entriesRef.current = choices;

  // Typing in a note opens, narrows and closes the menu. The editor has taken the typed text in by
  // the time the input event reaches the window.
  useEffect(() => {
    let frame = 0;
    const look = (opening: boolean) => {
      const current = openRef.current;
      const editor = focusedNoteEditor();
      if (!editor || (current && current.editor !== editor)) return setOpen(null);
      const before = editor.textBeforeCaret();
      if (current) {
        const query = slashQuery(before, current.at);
        if (query === null) setOpen(null);
        else if (query !== current.query) {
          setOpen({ ...current, query });
          setActive(0);
        }
        return;
      }
      const at = opening ? slashOpening(before) : null;
      const box = at === null ? null : caretBox();
      if (at !== null && box) {
        setOpen({ editor, at, query: "", box });
        setActive(0);
      }
    };
    const onInput = (e: Event) => {
      const typed = e instanceof InputEvent && e.inputType === "insertText" && e.data === "/";
      if (!typed && !openRef.current) return;
      cancelAnimationFrame(frame);
      look(typed);
      // Some input reaches the editor's document only after the event: look again once it has.
      if (typed && !openRef.current) frame = requestAnimationFrame(() => look(true));
    };
    // The caret moved away from the "/…" (a click, the arrows left or right) or the note lost the focus.
    const onSelection = () => {
      if (!openRef.current) return;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => look(false));
    };
    window.addEventListener("input", onInput);
    document.addEventListener("selectionchange", onSelection);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("input", onInput);
      document.removeEventListener("selectionchange", onSelection);
    };
  }, []);

  // Runs an entry in place of the "/" and what was typed after it, as the note holds them now.
  const run = (entry: MenuItem) => {
    const current = openRef.current;
    if (!current) return;
    const { editor, at } = current;
    const query = slashQuery(editor.textBeforeCaret(), at) ?? current.query;
    setOpen(null);
    // One undo takes the entry back and gives the typed "/…" back.
    const replaceTyped = (change: () => void) =>
      editor.asOneStep(() => {
        editor.deleteBeforeCaret(query.length + 1);
        change();
      });
    if (!entry.ask) return replaceTyped(() => entry.action?.());
    // An entry that asks first leaves the typed text until it has its answer, and for good when cancelled.
    void entry.ask().then((change) => {
      if (!change) return editor.focus();
      if (slashQuery(editor.textBeforeCaret(), at) === query) replaceTyped(change);
      else change();
    });
  };

  const activeRef = useRef(active);
  activeRef.current = active;

  // The menu's keys come before the editor's while it is open.
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      const count = entriesRef.current.length;
      if (e.key === "Escape") {
        setOpen(null);
      } else if (e.key === "ArrowDown" && count) {
        setActive((i) => (i + 1) % count);
      } else if (e.key === "ArrowUp" && count) {
        setActive((i) => (i - 1 + count) % count);
      } else if (e.key === "Enter" && !e.shiftKey) {
        // The entry shown for the text typed so far, however fast it came.
        const current = openRef.current!;
        const query = slashQuery(current.editor.textBeforeCaret(), current.at);
        const shown = query === null ? [] : slashEntries(entriesFor(current.editor), query).filter((x) => !x.separator);
        const picked = shown[Math.min(activeRef.current, shown.length - 1)];
        if (!picked) return setOpen(null);
        run(picked);
      } else {
        return;
      }
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  // Below the "/", or above it where the window ends; at the line's leading side.
  useLayoutEffect(() => {
    if (!open || !list.current) return setPlace(null);
    const menu = list.current.getBoundingClientRect();
    const rtl = document.documentElement.dir === "rtl";
    const below = open.box.bottom + 4;
    const top = below + menu.height > window.innerHeight - 4 ? Math.max(4, open.box.top - menu.height - 4) : below;
    const start = rtl ? open.box.right - menu.width : open.box.left;
    setPlace({ left: Math.max(4, Math.min(start, window.innerWidth - menu.width - 4)), top });
  }, [open, entries.length]);

  useEffect(() => {
    list.current?.querySelector(".menu-item.active")?.scrollIntoView({ block: "nearest" });
  }, [active]);

  if (!open) return null;
  let index = -1;
  return (
    <div
      ref={list}
      className="menu slash-menu"
      role="listbox"
      data-feature="slash-menu"
      aria-label={t("slashMenuLabel")}
      onMouseDown={(e) => e.preventDefault()}
      style={place ? { left: place.left, top: place.top } : { left: open.box.left, top: 0, visibility: "hidden" }}
    >
      {choices.length === 0 && <div className="slash-menu-empty">{t("slashMenuNothing")}</div>}
      {entries.map((entry, i) => {
        if (entry.separator) return <div key={`s${i}`} className="menu-separator" role="separator" />;
        const mine = ++index;
        return (
          <div
            key={`${i}:${entry.label}`}
            role="option"
            aria-selected={mine === active}
            className={mine === active ? "menu-item active" : "menu-item"}
            onMouseEnter={() => setActive(mine)}
            onClick={() => run(entry)}
          >
            <span>{entry.label}</span>
            {entry.shortcut && <kbd>{entry.shortcut}</kbd>}
          </div>
        );
      })}
    </div>
  );
}
