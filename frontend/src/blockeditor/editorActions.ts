// What the editor's handle does to the selection, one typed function per action, and the string
// form of the same actions that the development sandbox and tests type ("heading:2", "mark:bold"…).
import { Fragment, Slice, type Node as PmNode } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { BlockKind } from "./engineLoader";
import {
  changeIndent,
  clearFormatting,
  insertBlock,
  mark,
  setBlockAttrs,
  setBulletGlyph,
  setKind,
  setOrderedStyle,
  setLink,
  toggleFold,
  toggleLineTag,
} from "./blockCommands";
import { applyFormat, setValueMark, stepFontSize, type TextFormat, type ValueMark } from "./formatMarks";
import { imageAttr, parseImageData, videoAttr } from "./mediaData";
import { line, type BlockRecord } from "./model";
import { nodeOfRecord } from "./pmConvert";
import { posOfIndex } from "./engineSync";
import { readPageCaret } from "./browserCaret";
import { schema } from "./schema";
import { newTasksData, parseTasksData } from "./tasksData";
import { cleanCalloutEmoji } from "./calloutEmoji";
import { openEmojiPicker } from "./emojiPicker";
import { openMarkerEditor } from "./markerEditor";
import { ENGLISH_TEXTS } from "./editorTexts";
import type { OrderedLabel } from "./listMarkers";
import type { BlockForm, EditorActions, NoteEditorOptions, SetMark, ToggleMark } from "./types";

function newBlock(record: BlockRecord): PmNode {
  return nodeOfRecord(record);
}

function newTable(rows: number, cols: number): BlockRecord {
  return line(BlockKind.Table, "", {
    attr: "header=1",
    table: {
      rows,
      cols,
      cells: Array.from({ length: rows * cols }, () => ({ attr: "", lines: [line(BlockKind.Paragraph)] })),
    },
  });
}

/** Changes the attr of the block at `pos` while it is still the same kind of block. */
function attrSetter(view: EditorView, pos: number, type: string): { attr(): string; apply(attr: string): void } {
  const node = () => {
    const found = pos >= 0 ? view.state.doc.nodeAt(pos) : null;
    return found && found.type.name === type ? found : null;
  };
  return {
    attr: () => node()?.attrs.attr ?? "",
    apply: (attr: string) => {
      const current = node();
      if (current && current.attrs.attr !== attr)
        view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...current.attrs, attr }));
    },
  };
}

export function openEmojiFor(view: EditorView, pos: number, anchor: HTMLElement, options: NoteEditorOptions): boolean {
  const node = pos >= 0 ? view.state.doc.nodeAt(pos) : null;
  if (!node || node.type.name !== "callout") return false;
  const setter = attrSetter(view, pos, "callout");
  openEmojiPicker(anchor, setter.attr(), options.texts ?? ENGLISH_TEXTS, (attr) => {
    setter.apply(attr);
    view.focus();
  });
  return true;
}

export function openMarkerFor(view: EditorView, pos: number, anchor: HTMLElement, options: NoteEditorOptions): boolean {
  const node = pos >= 0 ? view.state.doc.nodeAt(pos) : null;
  if (!node || !["bullet_item", "ordered_item", "task_item"].includes(node.type.name)) return false;
  const setter = attrSetter(view, pos, node.type.name);
  openMarkerEditor(anchor, { ...setter, reduced: node.type.name === "task_item" }, options.texts ?? ENGLISH_TEXTS);
  return true;
}

/** The top-level block holding the selection, with its DOM. */
function selectedBlock(view: EditorView): { pos: number; dom: HTMLElement } | null {
  const $from = view.state.selection.$from;
  const pos = $from.depth >= 1 ? $from.before(1) : view.state.selection.from;
  const dom = view.nodeDOM(pos);
  return dom instanceof HTMLElement ? { pos, dom } : null;
}

/** The font size, in pixels, that the block at `pos` shows for text without a size of its own. */
function shownSize(view: EditorView, pos: number): number {
  const dom = view.nodeDOM(pos);
  const size = dom instanceof HTMLElement ? Number.parseFloat(getComputedStyle(dom).fontSize) : NaN;
  return Number.isFinite(size) && size > 0 ? Math.round(size) : 14;
}

const KIND_OF_FORM: Record<Exclude<BlockForm, "heading">, string> = {
  paragraph: "paragraph",
  bullet: "bullet_item",
  ordered: "ordered_item",
  task: "task_item",
  quote: "quote",
  callout: "callout",
  code: "code_block",
};

/** The editor's actions on `view`; each gives the focus back to the editor unless a picker opened. */
// The word (letters, digits and "_" in any script) that `offset` touches in `text`, or null.
export function wordAround(text: string, offset: number): string | null {
  const isWord = (c: string | undefined) => !!c && /[\p{L}\p{N}\p{M}_]/u.test(c);
  let start = offset;
  let end = offset;
  while (start > 0 && isWord(text[start - 1])) start--;
  while (end < text.length && isWord(text[end])) end++;
  return end > start ? text.slice(start, end) : null;
}

export function editorActions(view: EditorView, options: NoteEditorOptions = { text: "" }): EditorActions {
  const run = (command: (state: EditorView["state"], dispatch: EditorView["dispatch"]) => boolean) => () =>
    command(view.state, view.dispatch);
  const insert = (record: BlockRecord) => run(insertBlock(newBlock(record)))();
  // A new table or Tasks block is where typing goes next: its first field gets the caret.
  let formFocused = false;
  const insertForm = (record: BlockRecord, field: string) => {
    if (!insert(record)) return false;
    const index = view.state.selection.$from.index(0) - 1;
    const dom = index >= 0 ? view.nodeDOM(posOfIndex(view.state.doc, index)) : null;
    const input = dom instanceof HTMLElement ? dom.querySelector<HTMLElement>(field) : null;
    if (input) {
      input.focus();
      formFocused = true;
    }
    return true;
  };
  const actions: EditorActions = {
    setBlockKind: (form, level) =>
      run(form === "heading" ? setKind("heading", level || 1) : setKind(KIND_OF_FORM[form]))(),
    setBullet: (glyph) => run(setBulletGlyph(glyph))(),
    setOrderedStyle: (label) => run(setOrderedStyle(label))(),
    indent: (step) => run(changeIndent(step))(),
    setAlign: (align) => run(setBlockAttrs(() => ({ align: Math.min(4, Math.max(0, align || 0)) })))(),
    setDirection: (dir) => run(setBlockAttrs(() => ({ dir: Math.min(2, Math.max(0, dir || 0)) })))(),
    toggleFold: () => run(toggleFold())(),
    toggleLineTag: (tagId) => run(toggleLineTag(tagId))(),
    toggleMark: (name) => !!schema.marks[name] && run(mark(name))(),
    setMark: (name, value) => {
      if (!schema.marks[name]) return false;
      const attrs = name === "bold" ? { weight: value } : name === "link" ? { href: value } : { value };
      return run(mark(name, attrs))();
    },
    setValueMark: (name, value) => run(setValueMark(name, value?.trim() || null))(),
    stepFontSize: (step) => run(stepFontSize(step, (pos) => shownSize(view, pos)))(),
    applyFormat: (format) => Array.isArray(format) && run(applyFormat(format))(),
    insertBlock: (block, size) => {
      if (block === "table") return insertForm(newTable(size?.rows ?? 2, size?.cols ?? 2), ".be-cell-input");
      if (block === "tasks")
        return insertForm(line(BlockKind.Tasks, "", { attr: JSON.stringify(newTasksData()) }), ".be-task-title");
      return insert(line(BlockKind.Divider));
    },
    insertTasks: (data) =>
      insertForm(line(BlockKind.Tasks, "", { attr: JSON.stringify(parseTasksData(data)) }), ".be-task-title"),
    insertImage: (image) =>
      insert(
        line(BlockKind.Image, "", {
          attr: imageAttr(typeof image === "string" ? { src: image } : parseImageData(JSON.stringify(image))),
        }),
      ),
    insertVideo: (provider, videoId) =>
      insert(line(BlockKind.Video, "", { attr: videoAttr({ provider, videoId, aspectRatio: 16 / 9 }) })),
    insertText: (text) => {
      const parent = view.state.selection.$from.parent;
      if (!text || !parent.isTextblock) return false;
      const lines = text.replace(/\r\n?/g, "\n").split("\n");
      // Several lines become paragraphs, except inside code, which keeps them as they are.
      if (lines.length === 1 || parent.type.spec.code) {
        view.dispatch(view.state.tr.insertText(text).scrollIntoView());
      } else {
        const paragraphs = lines.map((l) => schema.nodes.paragraph.create(null, l ? schema.text(l) : null));
        view.dispatch(view.state.tr.replaceSelection(new Slice(Fragment.from(paragraphs), 1, 1)).scrollIntoView());
      }
      return true;
    },
    setLink: (href) => run(setLink(href))(),
    clearFormatting: (all) => run(clearFormatting(all))(),
    openEmojiPicker: () => {
      const block = selectedBlock(view);
      return (
        !!block &&
        openEmojiFor(view, block.pos, block.dom.querySelector<HTMLElement>(".be-callout-emoji") ?? block.dom, options)
      );
    },
    setCalloutEmoji: (emoji) => {
      const block = selectedBlock(view);
      if (!block || view.state.doc.nodeAt(block.pos)?.type.name !== "callout") return false;
      attrSetter(view, block.pos, "callout").apply(cleanCalloutEmoji(emoji));
      return true;
    },
    openMarkerStyle: () => {
      const block = selectedBlock(view);
      return !!block && openMarkerFor(view, block.pos, block.dom, options);
    },
    wordAtCaret: () => {
      const { $from, $to, empty } = view.state.selection;
      if (!$from.parent.isTextblock) return null;
      const text = $from.parent.textBetween(0, $from.parent.content.size, undefined, "\ufffc");
      if (!empty) {
        const chosen = $from.sameParent($to) ? text.slice($from.parentOffset, $to.parentOffset).trim() : "";
        return chosen && !chosen.includes("\ufffc") ? chosen : null;
      }
      return wordAround(text, $from.parentOffset);
    },
    textBeforeCaret: () => {
      const { empty, $from } = view.state.selection;
      if (!empty || !$from.parent.isTextblock) return null;
      return $from.parent.textBetween(0, $from.parentOffset, undefined, "\ufffc");
    },
    deleteBeforeCaret: (count) => {
      const { empty, $from } = view.state.selection;
      if (!empty || !$from.parent.isTextblock || count < 1 || count > $from.parentOffset) return false;
      view.dispatch(view.state.tr.delete($from.pos - count, $from.pos));
      return true;
    },
    typeKey: (key, reach = "character") => {
      readPageCaret(view);
      const event = new KeyboardEvent("keydown", {
        key: key === "Shift-Enter" ? "Enter" : key,
        ctrlKey: reach !== "character",
        shiftKey: reach === "line" || key === "Shift-Enter",
        bubbles: true,
        cancelable: true,
      });
      if (view.someProp("handleKeyDown", (handle) => handle(view, event))) return true;
      if (key === "Enter" || key === "Shift-Enter") return false;
      // What no binding of ours takes the browser does: a character, a word or the rest of the line in
      // the key's direction, by its own rules; at the line's edge, the rest of the line is its break.
      if (view.state.selection.empty) {
        const page = view.dom.ownerDocument.getSelection();
        const direction = key === "Backspace" ? "backward" : "forward";
        const caret = page?.focusNode ? [page.focusNode, page.focusOffset] : null;
        page?.modify("extend", direction, reach === "line" ? "paragraphboundary" : reach);
        if (reach === "line" && caret && page?.focusNode === caret[0] && page.focusOffset === caret[1])
          page.modify("extend", direction, "character");
        if (!page?.anchorNode || !page.focusNode) return false;
        const anchor = view.posAtDOM(page.anchorNode, page.anchorOffset);
        const head = view.posAtDOM(page.focusNode, page.focusOffset);
        if (anchor === head) return false;
        view.dispatch(view.state.tr.delete(Math.min(anchor, head), Math.max(anchor, head)).scrollIntoView());
        return true;
      }
      view.dispatch(view.state.tr.deleteSelection().scrollIntoView());
      return true;
    },
  };
  // Each action ends with the editor focused again, unless it opened a picker of its own.
  const focused = Object.fromEntries(
    Object.entries(actions).map(([name, action]) => [
      name,
      (...args: unknown[]) => {
        formFocused = false;
        const done = (action as (...args: unknown[]) => boolean)(...args);
        if (!formFocused && !document.querySelector(".be-popover")) view.focus();
        return done;
      },
    ]),
  );
  return focused as unknown as EditorActions;
}

const ORDERED_LABELS: readonly string[] = ["period", "dash", "close-paren", "wrapped-paren"];
const FORMS = new Set<string>(["paragraph", "heading", "bullet", "ordered", "task", "quote", "callout", "code"]);
const VALUE_MARKS: Record<string, ValueMark> = {
  "text-color": "color",
  highlight: "highlight",
  "font-family": "fontFamily",
  "font-size": "fontSize",
};

/**
 * The actions by name, as the sandbox's buttons and tests type them: "paragraph", "heading:1"…
 * "heading:6", "bullet", "bullet:GLYPH", "ordered", "ordered:period|dash|close-paren|wrapped-paren", "task", "quote", "callout", "code", "indent",
 * "outdent", "align:0"…"align:4", "dir:0"…"dir:2", "fold", "tag:ID", "mark:NAME",
 * "mark:NAME:VALUE", "divider", "table", "tasks", "image:SRC" or "image:JSON",
 * "video:youtube|vimeo:ID", "text:TEXT", "link:HREF", "clear:marks", "clear:all", "emoji",
 * "emoji:X", "marker-style", "text-color:C", "highlight:C", "font-family:KEY", "font-size:N",
 * "font-size:+", "font-size:-" and "format:JSON". False when it does not apply.
 */
export function runCommand(view: EditorView, name: string, options: NoteEditorOptions = { text: "" }): boolean {
  const actions = editorActions(view, options);
  const [kind, arg, ...rest] = name.split(":");
  const tail = [arg, ...rest].join(":");
  const value = rest.join(":");
  if (kind === "bullet" && arg !== undefined) return actions.setBullet(tail);
  if (kind === "ordered" && ORDERED_LABELS.includes(arg as OrderedLabel))
    return actions.setOrderedStyle(arg as OrderedLabel);
  if (FORMS.has(kind)) return actions.setBlockKind(kind as BlockForm, Number(arg) || 1);
  if (kind in VALUE_MARKS) {
    if (kind === "font-size" && (arg === "+" || arg === "-")) return actions.stepFontSize(arg === "+" ? 1 : -1);
    return actions.setValueMark(VALUE_MARKS[kind], tail);
  }
  switch (kind) {
    case "divider":
    case "table":
    case "tasks":
      return actions.insertBlock(kind);
    case "image":
      return actions.insertImage(tail.startsWith("{") ? parseImageData(tail) : tail);
    case "video":
      return actions.insertVideo(arg === "vimeo" ? "vimeo" : "youtube", value);
    case "align":
      return actions.setAlign(Number(arg) || 0);
    case "dir":
      return actions.setDirection(Number(arg) || 0);
    case "fold":
      return actions.toggleFold();
    case "tag":
      return actions.toggleLineTag(arg);
    case "indent":
      return actions.indent(1);
    case "outdent":
      return actions.indent(-1);
    case "text":
      return actions.insertText(tail);
    case "link":
      return actions.setLink(tail);
    case "clear":
      return actions.clearFormatting(arg === "all");
    case "emoji":
      return name.includes(":") ? actions.setCalloutEmoji(tail) : actions.openEmojiPicker();
    case "marker-style":
      return actions.openMarkerStyle();
    case "format": {
      let format: unknown = null;
      try {
        format = JSON.parse(tail);
      } catch {
        // not a format: refused below
      }
      return actions.applyFormat(format as TextFormat[]);
    }
    case "mark":
      return value ? actions.setMark(arg as SetMark, value) : actions.toggleMark(arg as ToggleMark);
    default:
      if (!document.querySelector(".be-popover")) view.focus();
      return false;
  }
}
