// Text formatting with a value: colour, highlight, font and size on the selection, stepping sizes,
// and copying the formatting of the caret's text onto other text.
import type { Mark as PmMark, MarkType } from "prosemirror-model";
import type { Command, EditorState } from "prosemirror-state";
import { FONT_FAMILIES } from "./fonts";
import { isMarkerColour } from "./markerStyle";
import { schema } from "./schema";

/** The sizes the size menu offers and the size keys step through, in pixels. */
export const FONT_SIZE_STEPS = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 72];
const MIN_FONT_SIZE = 8;
const MAX_FONT_SIZE = 72;

export type ValueMark = "color" | "highlight" | "fontSize" | "fontFamily";

/** The formatting of some text: each mark but links, as its name and value. */
export interface TextFormat {
  name: string;
  value: string;
}

/** A mark value as stored, or null when it is not one this mark may carry. */
function cleanValue(name: ValueMark, value: string): string | null {
  const v = value.trim();
  if (name === "color" || name === "highlight") return isMarkerColour(v) ? v : null;
  if (name === "fontFamily") return FONT_FAMILIES[v] ? v : null;
  const px = pxOf(v);
  return px === null ? null : `${Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, Math.round(px)))}px`;
}

function pxOf(value: string): number | null {
  const match = /^(\d+(?:\.\d+)?)(px)?$/.exec(value.trim());
  return match ? Number(match[1]) : null;
}

/** The next size of the steps above (direction 1) or below (-1) `size`; the size itself at either end. */
export function steppedSize(size: number, direction: 1 | -1): number {
  if (direction > 0)
    return FONT_SIZE_STEPS.find((s) => s > size) ?? Math.min(MAX_FONT_SIZE, Math.max(size, MIN_FONT_SIZE));
  return [...FONT_SIZE_STEPS].reverse().find((s) => s < size) ?? Math.max(MIN_FONT_SIZE, Math.min(size, MAX_FONT_SIZE));
}

function applies(state: EditorState): boolean {
  const { $from } = state.selection;
  return $from.parent.isTextblock && !$from.parent.type.spec.code;
}

/** The marks the caret's text carries: those typed next, else those of the text before it. */
function caretMarks(state: EditorState): readonly PmMark[] {
  const { $from, empty } = state.selection;
  if (empty) return state.storedMarks ?? $from.marks();
  // A selection is read at its first character.
  const after = $from.nodeAfter;
  return after ? after.marks : $from.marks();
}

/** Sets `name` to `value` over the selection (null removes it); at a caret, for the text typed next. */
export function setValueMark(name: ValueMark, value: string | null): Command {
  return (state, dispatch) => {
    if (!applies(state)) return false;
    const type: MarkType = schema.marks[name];
    const clean = value === null ? null : cleanValue(name, value);
    if (value !== null && clean === null) return false;
    if (dispatch) {
      const tr = state.tr;
      const { from, to, empty } = state.selection;
      if (empty) {
        const kept = type.removeFromSet(caretMarks(state));
        tr.setStoredMarks(clean === null ? kept : type.create({ value: clean }).addToSet(kept));
      } else {
        tr.removeMark(from, to, type);
        if (clean !== null) tr.addMark(from, to, type.create({ value: clean }));
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/**
 * Moves the size of each run of the selected text one step up or down. Text without a size of its
 * own starts from the size its block shows (`shownSize` of the block's position).
 */
export function stepFontSize(direction: 1 | -1, shownSize: (blockPos: number) => number): Command {
  return (state, dispatch) => {
    if (!applies(state)) return false;
    const type = schema.marks.fontSize;
    const sizeOf = (marks: readonly PmMark[], blockPos: number) => {
      const own = type.isInSet(marks);
      return (own && pxOf(String(own.attrs.value))) || shownSize(blockPos);
    };
    const { from, to, empty, $from } = state.selection;
    if (empty) {
      const marks = caretMarks(state);
      const next = steppedSize(sizeOf(marks, $from.before(1)), direction);
      if (dispatch)
        dispatch(state.tr.setStoredMarks(type.create({ value: `${next}px` }).addToSet(type.removeFromSet(marks))));
      return true;
    }
    if (dispatch) {
      const tr = state.tr;
      state.doc.nodesBetween(from, to, (node, pos) => {
        if (!node.isText) return true;
        const start = Math.max(from, pos);
        const end = Math.min(to, pos + node.nodeSize);
        const next = steppedSize(sizeOf(node.marks, state.doc.resolve(pos).before(1)), direction);
        tr.removeMark(start, end, type);
        tr.addMark(start, end, type.create({ value: `${next}px` }));
        return false;
      });
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** The formatting of the caret's text, links left out. */
export function formatAtCaret(state: EditorState): TextFormat[] {
  return caretMarks(state)
    .filter((m) => m.type !== schema.marks.link)
    .map((m) => ({
      name: m.type.name,
      value: String(m.type === schema.marks.bold ? m.attrs.weight : (m.attrs.value ?? "")),
    }));
}

function markOfFormat(f: TextFormat): PmMark | null {
  const type = schema.marks[f.name];
  if (!type || type === schema.marks.link) return null;
  if (f.name === "bold") return type.create({ weight: /^\d{3}$/.test(f.value) ? f.value : "" });
  if (["color", "highlight", "fontSize", "fontFamily"].includes(f.name)) {
    const clean = cleanValue(f.name as ValueMark, f.value);
    return clean === null ? null : type.create({ value: clean });
  }
  return type.create();
}

/** Gives the selection exactly the formatting `format` (its links stay); at a caret, the text typed next. */
export function applyFormat(format: TextFormat[]): Command {
  return (state, dispatch) => {
    if (!applies(state)) return false;
    const marks = format.map(markOfFormat).filter((m): m is PmMark => m !== null);
    if (dispatch) {
      const tr = state.tr;
      const { from, to, empty } = state.selection;
      const link = schema.marks.link;
      if (empty) {
        const kept = caretMarks(state).filter((m) => m.type === link);
        tr.setStoredMarks(marks.reduce<readonly PmMark[]>((set, m) => m.addToSet(set), kept));
      } else {
        for (const type of Object.values(schema.marks)) if (type !== link) tr.removeMark(from, to, type);
        for (const m of marks) tr.addMark(from, to, m);
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}
