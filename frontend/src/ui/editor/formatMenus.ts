// Text colour, highlight, font and size for the focused note: the palettes and menus the format
// shortcuts open, the last colours used, and the formatting copied for pasting elsewhere.
import { create } from "zustand";
import { FONT_FAMILIES } from "../../blockeditor/fonts";
import { FONT_SIZE_STEPS, type TextFormat } from "../../blockeditor/formatMarks";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import type { MenuItem } from "../../shared/overlays";
import type { StringKey } from "../../strings";
import type { Translate } from "../../shared/i18n";
import type { NoteEditorHandle } from "./editorSurface";
import { chooseColor } from "../common/ColorDialog";
import { chooseInlineCodeColour, INLINE_CODE_COLOURS } from "./inlineCodeColour";

export type ColourKind = "text" | "highlight";

/** The named colours each palette starts with. */
const TEXT_COLOURS: [StringKey, string][] = [
  ["formatRed", "#e03e3e"],
  ["formatOrange", "#d9730d"],
  ["formatYellow", "#dfab01"],
  ["formatGreen", "#0f7b6c"],
  ["formatBlue", "#0b6e99"],
  ["formatPurple", "#6940a5"],
  ["formatPink", "#ad1a72"],
  ["formatGrey", "#787774"],
];
const HIGHLIGHT_COLOURS: [StringKey, string][] = [
  ["formatYellow", "#fff3a3"],
  ["formatOrange", "#fbecdd"],
  ["formatGreen", "#ddedea"],
  ["formatBlue", "#ddebf1"],
  ["formatPurple", "#eae4f2"],
  ["formatPink", "#f4dfeb"],
  ["formatGrey", "#e3e2e0"],
  ["formatRed", "#fde2e2"],
];

const KEYS = {
  text: {
    recent: LOCAL_KEYS.recentFontColors,
    last: LOCAL_KEYS.lastFontColor,
    custom: LOCAL_KEYS.customFontColors,
    mark: "color" as const,
    palette: TEXT_COLOURS,
  },
  highlight: {
    recent: LOCAL_KEYS.recentHighlightColors,
    last: LOCAL_KEYS.lastHighlightColor,
    custom: LOCAL_KEYS.customHighlightColors,
    mark: "highlight" as const,
    palette: HIGHLIGHT_COLOURS,
  },
} as const;

/** The colours used lately, newest first; without any, the single last colour. */
function recentColours(kind: ColourKind): string[] {
  const recent = readLocal(KEYS[kind].recent);
  if (recent.length) return recent;
  const last = readLocal(KEYS[kind].last);
  return last ? [last] : [];
}

/** The colour "apply" uses: the last one used, else the palette's first. */
export function lastColour(kind: ColourKind): string {
  return recentColours(kind)[0] ?? KEYS[kind].palette[0][1];
}

function remember(kind: ColourKind, colour: string): void {
  const key = colour.toLowerCase();
  writeLocal(KEYS[kind].recent, [colour, ...recentColours(kind).filter((c) => c.toLowerCase() !== key)].slice(0, 8));
  writeLocal(KEYS[kind].last, colour);
}

/** Puts `colour` (null: none) on the editor's selection and remembers it as the last one used. */
export function applyColour(editor: NoteEditorHandle, kind: ColourKind, colour: string | null): boolean {
  const done = editor.setValueMark(KEYS[kind].mark, colour);
  if (done && colour) remember(kind, colour);
  return done;
}

/** The user's colour slots with `colour` in the first free one (or first, dropping the last, when full). */
export function withCustomColour(slots: (string | null)[], colour: string): (string | null)[] {
  if (slots.some((c) => c?.toLowerCase() === colour.toLowerCase())) return slots;
  const free = slots.indexOf(null);
  return free >= 0 ? slots.map((c, i) => (i === free ? colour : c)) : [colour, ...slots.slice(0, -1)];
}

// A colour of the user's own: kept among their colours and put on the selection.
async function chooseCustomColour(editor: NoteEditorHandle, kind: ColourKind, t: Translate): Promise<void> {
  const colour = await chooseColor(
    t(kind === "text" ? "formatCustomTextColour" : "formatCustomHighlight"),
    lastColour(kind),
  );
  if (!colour) return editor.focus();
  const { custom } = KEYS[kind];
  writeLocal(custom, withCustomColour(readLocal(custom), colour));
  applyColour(editor, kind, colour);
}

export function colourMenu(editor: NoteEditorHandle, kind: ColourKind, t: Translate): MenuItem[] {
  const { palette, custom } = KEYS[kind];
  const named = new Set(palette.map(([, c]) => c));
  const item = (label: string, colour: string): MenuItem => ({
    label,
    swatch: colour,
    action: () => void applyColour(editor, kind, colour),
  });
  const items: MenuItem[] = [
    {
      label: t(kind === "text" ? "formatDefaultColour" : "formatNoHighlight"),
      action: () => void applyColour(editor, kind, null),
    },
  ];
  items.push(...palette.map(([name, colour]) => item(t(name), colour)));
  // The user's own colours and the ones used lately, each once.
  const more = [...readLocal(custom), ...recentColours(kind)]
    .filter((c): c is string => !!c && !named.has(c.toLowerCase()))
    .filter((c, i, all) => all.findIndex((o) => o.toLowerCase() === c.toLowerCase()) === i);
  if (more.length) items.push({ separator: true, label: "" }, ...more.map((c) => item(c, c)));
  items.push(
    { separator: true, label: "" },
    { label: t("formatCustomColour"), action: () => void chooseCustomColour(editor, kind, t) },
  );
  return items;
}

/** The backgrounds offered for inline code, the one in use marked. */
export function inlineCodeColourMenu(t: Translate): MenuItem[] {
  const current = readLocal(LOCAL_KEYS.inlineCodeHighlightColor);
  const mark = (colour: string) => (colour.toLowerCase() === current.toLowerCase() ? "✓ " : "   ");
  return INLINE_CODE_COLOURS.map((colour, i): MenuItem => ({
    // The first is the default, which a new installation shows.
    label: mark(colour) + (i === 0 ? t("inlineCodeDefaultColour", { colour }) : colour),
    swatch: colour,
    action: () => chooseInlineCodeColour(colour),
  }));
}

export function fontFamilyMenu(editor: NoteEditorHandle, t: Translate): MenuItem[] {
  return [
    { label: t("formatDefaultFont"), action: () => void editor.setValueMark("fontFamily", null) },
    ...Object.entries(FONT_FAMILIES).map(([key, family]): MenuItem => ({
      label: family,
      action: () => void editor.setValueMark("fontFamily", key),
    })),
  ];
}

export function fontSizeMenu(editor: NoteEditorHandle, t: Translate): MenuItem[] {
  return [
    { label: t("formatDefaultSize"), action: () => void editor.setValueMark("fontSize", null) },
    ...FONT_SIZE_STEPS.map((size): MenuItem => ({
      label: `${size}px`,
      action: () => void editor.setValueMark("fontSize", String(size)),
    })),
  ];
}

/** The formatting copied with "Copy formatting", for the whole session (any note can take it). */
export const useCopiedFormat = create<{ format: TextFormat[] | null }>()(() => ({ format: null }));

export function copyFormat(editor: NoteEditorHandle): void {
  useCopiedFormat.setState({ format: editor.editor.formatAtCaret() });
}

export function pasteFormat(editor: NoteEditorHandle): boolean {
  const format = useCopiedFormat.getState().format;
  return format !== null && editor.applyFormat(format);
}
