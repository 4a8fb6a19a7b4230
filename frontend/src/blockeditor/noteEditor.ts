// The note editor: a ProseMirror view over a flat schema whose every change is mirrored into the
// engine's document through its one edit primitive; undo and redo are the engine's.
import { baseKeymap } from "prosemirror-commands";
import { InputRule, inputRules } from "prosemirror-inputrules";
import { keymap } from "prosemirror-keymap";
import { Fragment, Slice, type Node as PmNode } from "prosemirror-model";
import { EditorState, Plugin, Selection, TextSelection, type Transaction } from "prosemirror-state";
import { EditorView, type EditorProps, type NodeView } from "prosemirror-view";
import { BlockDocument, BlockKind, loadEngine } from "./engineLoader";
import { backspace, changeIndent, clearFormatting, enter, insertBlock, mark, selectedBlocks, setBlockAttrs, setBulletGlyph, setKind, setLink, softBreak, tagsOfNode, toggleFold, toggleLineTag, toggleTask } from "./commands";
import { FORM_TYPING, TableView, TasksView } from "./blockForms";
import { decorationsKey, decorationsPlugin } from "./decorations";
import { spellingDecorations, spellingKey, spellingPlugin } from "./spelling";
import { convertForeignHtml, convertText } from "./importConvert";
import { parseImportLine } from "./importText";
import { imageAttr, parseImageData, parseVideoData, videoAttr } from "./mediaData";
import { playerAddress, playerFrame } from "./videoPlayer";
import { ENGLISH_TEXTS, type EditorTexts } from "./editorTexts";
import { cleanCalloutEmoji } from "./calloutEmoji";
import { openEmojiPicker } from "./emojiPicker";
import { openMarkerEditor } from "./markerEditor";
import { recolourMarks } from "./recolourMarks";
import { findText, replaceText } from "./findText";
import { showFound } from "./foundHighlights";
import { applyFormat, formatAtCaret, setValueMark, stepFontSize, type TextFormat, type ValueMark } from "./formatMarks";
import type { RecolourOptions } from "./storedNotes";
import { encodeImportText, line, type BlockRecord } from "./model";
import type { NoteEditorHandle, NoteEditorOptions } from "./mount";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { assignIds, readNoteHtml } from "./reader";
import { recordsReader } from "./recordsReader";
import { schema } from "./schema";
import { newTasksData } from "./tasksData";
import { writeNoteHtml } from "./writer";
import "./editor.css";

const FROM_ENGINE = "be-from-engine";
const OWN_STEP = "be-own-step";
const TYPING_PAUSE_MS = 1000;
const CHANGE_DELAY_MS = 150;

function docOfRecords(records: ReturnType<typeof readNoteHtml>): PmNode {
  return schema.nodes.doc.create(null, records.map(nodeOfRecord));
}

function posOfIndex(doc: PmNode, index: number): number {
  let pos = 0;
  for (let i = 0; i < index && i < doc.childCount; i++) pos += doc.child(i).nodeSize;
  return pos;
}

/** Fresh ids for new blocks and for blocks that copied another's id (a split, a paste). */
function fixIds(tr: Transaction, from: number, to: number): void {
  const doc = tr.doc;
  let needs = false;
  const inRange = new Set<number>();
  for (let i = from; i < to; i++) {
    const id = doc.child(i).attrs.id;
    if (id === 0 || inRange.has(id)) needs = true;
    inRange.add(id);
  }
  if (!needs && to - from <= 1) return;
  const used = new Set<number>();
  doc.forEach((node, _pos, i) => {
    if (i < from || i >= to) used.add(node.attrs.id);
  });
  let next = 1;
  let pos = posOfIndex(doc, from);
  for (let i = from; i < to; i++) {
    const node = tr.doc.child(i);
    if (node.attrs.id === 0 || used.has(node.attrs.id)) {
      while (used.has(next)) next++;
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, id: next });
    }
    used.add(tr.doc.child(i).attrs.id);
    pos += node.nodeSize;
  }
}

/** Top-level blocks [from, oldEnd) of `a` became [from, newEnd) of `b`. */
function changedRange(a: PmNode, b: PmNode): { from: number; oldEnd: number; newEnd: number } | null {
  let from = 0;
  const ac = a.childCount;
  const bc = b.childCount;
  while (from < ac && from < bc && a.child(from) === b.child(from)) from++;
  if (from === ac && from === bc) return null;
  let oldEnd = ac;
  let newEnd = bc;
  while (oldEnd > from && newEnd > from && a.child(oldEnd - 1) === b.child(newEnd - 1)) {
    oldEnd--;
    newEnd--;
  }
  return { from, oldEnd, newEnd };
}

class AtomView implements NodeView {
  dom: HTMLElement;
  constructor(private node: PmNode, private options: NoteEditorOptions) {
    this.dom = document.createElement("div");
    this.render();
  }

  update(node: PmNode): boolean {
    if (node.type !== this.node.type) return false;
    // The same block again (a selection or a redraw nearby) keeps what is shown, a playing video too.
    const same = node.eq(this.node);
    this.node = node;
    if (!same) this.render();
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }

  stopEvent(event: Event): boolean {
    return (event.target as HTMLElement).closest?.(".be-video-play, .be-video-frame") != null;
  }

  private render(): void {
    const { node, dom } = this;
    dom.className = `be-block ${node.type.name.replace("_", "-").replace("table-block", "be-table").replace("tasks-block", "be-tasks")}`;
    dom.classList.add(`be-${node.type.name}`);
    dom.contentEditable = "false";
    dom.dir = node.attrs.dir === 2 ? "rtl" : node.attrs.dir === 1 ? "ltr" : "auto";
    if (node.attrs.indent) dom.dataset.indent = String(node.attrs.indent);
    dom.replaceChildren();
    switch (node.type.name) {
      case "divider":
        dom.append(document.createElement("hr"));
        break;
      case "image": {
        const data = parseImageData(node.attrs.attr);
        const img = document.createElement("img");
        img.alt = data.alt ?? "";
        if (data.displayWidth) img.width = Math.round(data.displayWidth);
        if (data.src.startsWith("asset://")) {
          this.options.resolveAsset?.(data.src).then((url) => (img.src = url), () => undefined);
        } else if (/^(https?:|data:image\/)/i.test(data.src)) {
          img.src = data.src;
        }
        dom.append(img);
        if (data.caption) {
          const caption = document.createElement("div");
          caption.className = "be-caption";
          caption.textContent = data.caption;
          dom.append(caption);
        }
        break;
      }
      case "video": {
        const data = parseVideoData(node.attrs.attr);
        const box = document.createElement("div");
        box.className = "be-video-box";
        if (data?.aspectRatio) box.style.aspectRatio = String(data.aspectRatio);
        const name = data ? `${data.provider === "youtube" ? "YouTube" : "Vimeo"} · ${data.caption ?? data.videoId}` : "";
        const address = data ? playerAddress(data) : null;
        if (address) {
          const texts = this.options.texts ?? ENGLISH_TEXTS;
          const play = document.createElement("button");
          play.type = "button";
          play.className = "be-video-play";
          play.textContent = `▶ ${name}`;
          play.title = texts.playVideo;
          play.setAttribute("aria-label", `${texts.playVideo}: ${name}`);
          play.addEventListener("click", () => box.replaceChildren(playerFrame(address, name)));
          box.append(play);
        } else {
          box.textContent = `▶ ${name}`;
        }
        dom.append(box);
        break;
      }
    }
  }
}

class TaskItemView implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement;
  constructor(private node: PmNode, view: EditorView, getPos: () => number | undefined) {
    this.dom = document.createElement("div");
    const check = document.createElement("span");
    check.className = "be-check";
    check.contentEditable = "false";
    check.addEventListener("mousedown", (event) => {
      // Only the main button ticks; the context button opens the box's style instead.
      if (event.button !== 0) return;
      event.preventDefault();
      const pos = getPos();
      if (pos !== undefined) toggleTask(pos)(view.state, view.dispatch);
    });
    this.contentDOM = document.createElement("div");
    this.contentDOM.className = "be-task-text";
    this.dom.append(check, this.contentDOM);
    this.apply();
  }

  update(node: PmNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.apply();
    return true;
  }

  private apply(): void {
    const a = this.node.attrs;
    this.dom.className = "be-block be-list be-task";
    this.dom.dir = a.dir === 2 ? "rtl" : a.dir === 1 ? "ltr" : "auto";
    if (a.indent) this.dom.dataset.indent = String(a.indent);
    else delete this.dom.dataset.indent;
    this.dom.style.textAlign = ["", "left", "center", "right", "justify"][a.align] ?? "";
  }
}

function blockRule(pattern: RegExp, typeName: string, level?: (match: RegExpMatchArray) => number): InputRule {
  return new InputRule(pattern, (state, match, start, end) => {
    const $start = state.doc.resolve(start);
    if ($start.depth !== 1 || $start.parent.type.name !== "paragraph") return null;
    const node = $start.parent;
    const attrs: Record<string, unknown> = { ...node.attrs };
    if (level) attrs.level = level(match);
    if (typeName === "task_item") attrs.attr = match[1]?.toLowerCase() === "x" ? "1" : "";
    if (typeName === "ordered_item") {
      const n = Number(match[1]);
      attrs.listStart = n > 1 ? n : 0;
    }
    const tr = state.tr.delete(start, end);
    tr.setNodeMarkup($start.before(1), schema.nodes[typeName], attrs);
    return tr;
  });
}

function rules() {
  return inputRules({
    rules: [
      blockRule(/^(#{1,6})\s$/, "heading", (m) => m[1].length),
      blockRule(/^[-*+•]\s$/, "bullet_item"),
      blockRule(/^(\d+)[.)]\s$/, "ordered_item"),
      blockRule(/^\[( |x|X)?\]\s$/, "task_item"),
      blockRule(/^>\s$/, "quote"),
      blockRule(/^```$/, "code_block"),
      new InputRule(/^---$/, (state, _match, start, end) => {
        const $start = state.doc.resolve(start);
        if ($start.depth !== 1 || $start.parent.type.name !== "paragraph") return null;
        return state.tr.delete(start, end).insert($start.before(1), schema.nodes.divider.create());
      }),
    ],
  });
}

function slugOf(blocks: PmNode[]): Slice {
  return new Slice(Fragment.from(blocks), 0, 0);
}

export async function createNoteEditor(element: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  // Our own copy: setTexts changes its texts without touching the caller's.
  options = { ...options };
  await loadEngine();
  const engine = new BlockDocument();
  let typingGroup = 0;
  let lastTyping = { index: -1, at: 0 };
  let changeTimer: ReturnType<typeof setTimeout> | null = null;

  const host = document.createElement("div");
  host.className = "be-host";
  element.replaceChildren(host);

  const engineUndo = (redo: boolean) => (state: EditorState, dispatch?: (tr: Transaction) => void): boolean => {
    if (!(redo ? engine.can_redo() : engine.can_undo())) return false;
    if (!dispatch) return true;
    if (!(redo ? engine.redo() : engine.undo())) return false;
    const { from, removed, inserted } = engine.last_change();
    const nodes: PmNode[] = [];
    for (let i = from; i < from + inserted; i++) nodes.push(nodeOfRecord(parseImportLine(engine.block_encoded(i))));
    const start = posOfIndex(state.doc, from);
    const end = posOfIndex(state.doc, from + removed);
    const tr = state.tr.replaceWith(start, end, nodes).setMeta(FROM_ENGINE, true).setMeta("addToHistory", false);
    const after = start + nodes.reduce((n, node) => n + node.nodeSize, 0);
    tr.setSelection(Selection.near(tr.doc.resolve(Math.max(0, Math.min(after, tr.doc.content.size))), -1));
    dispatch(tr.scrollIntoView());
    lastTyping = { index: -1, at: 0 };
    return true;
  };

  // Tab indents; after Escape it leaves the note's text as it does everywhere else.
  let escaped = false;
  const tabIndent = (by: number) => (state: EditorState, dispatch?: (tr: Transaction) => void) => {
    if (escaped) return false;
    return changeIndent(by)(state, dispatch);
  };
  const plugins = [
    rules(),
    new Plugin({
      props: {
        handleKeyDown(_view, event) {
          if (event.key === "Escape") escaped = true;
          else if (event.key !== "Tab" && event.key !== "Shift") escaped = false;
          return false;
        },
      },
    }),
    keymap({
      "Mod-z": engineUndo(false),
      "Mod-y": engineUndo(true),
      "Shift-Mod-z": engineUndo(true),
      Enter: enter,
      "Shift-Enter": softBreak,
      Backspace: backspace,
      Tab: tabIndent(1),
      "Shift-Tab": tabIndent(-1),
      "Mod-b": mark("bold"),
      "Mod-i": mark("italic"),
      "Mod-u": mark("underline"),
      "Mod-Shift-x": mark("strike"),
      "Mod-e": mark("code"),
      "Mod-Alt-0": setKind("paragraph"),
      "Mod-Alt-1": setKind("heading", 1),
      "Mod-Alt-2": setKind("heading", 2),
      "Mod-Alt-3": setKind("heading", 3),
      "Mod-Alt-4": setKind("heading", 4),
      "Mod-Alt-5": setKind("heading", 5),
      "Mod-Alt-6": setKind("heading", 6),
      "Mod-Shift-7": setKind("ordered_item"),
      "Mod-Shift-8": setKind("bullet_item"),
      "Mod-Shift-9": setKind("task_item"),
      "Mod-.": toggleFold(),
    }),
    keymap(baseKeymap),
    decorationsPlugin(() => options.texts ?? ENGLISH_TEXTS, options.lineTags),
    spellingPlugin(),
  ];

  const newState = (records: ReturnType<typeof readNoteHtml>) => EditorState.create({ schema, doc: docOfRecords(records), plugins });

  const load = (text: string) => {
    const records = readNoteHtml(text);
    engine.import_text(encodeImportText(records));
    return newState(records);
  };

  const getText = () => writeNoteHtml(engine);

  const scheduleChange = () => {
    if (!options.onChange) return;
    if (changeTimer) clearTimeout(changeTimer);
    changeTimer = setTimeout(() => {
      changeTimer = null;
      options.onChange?.(getText());
    }, CHANGE_DELAY_MS);
  };

  // `formTyping`: text typed into a field of a table or Tasks block, gathered like typing in a block.
  const mirror = (before: PmNode, after: PmNode, ownStep = false, formTyping = false) => {
    const range = changedRange(before, after);
    if (!range) return;
    const { from, oldEnd, newEnd } = range;
    const records = [];
    for (let i = from; i < newEnd; i++) records.push(recordOfNode(after.child(i)));
    const now = Date.now();
    const typing = !ownStep && oldEnd - from === 1 && newEnd - from === 1 && before.child(from).type === after.child(from).type &&
      (before.child(from).attrs === after.child(from).attrs || formTyping);
    let group = 0;
    if (typing) {
      if (lastTyping.index !== from || now - lastTyping.at > TYPING_PAUSE_MS) typingGroup++;
      group = typingGroup;
      lastTyping = { index: from, at: now };
    } else {
      lastTyping = { index: -1, at: 0 };
    }
    engine.replace_blocks(from, oldEnd - from, records.length ? encodeImportText(records) : null, group);
  };

  // Built anew when the texts change: new view functions make the editor redraw its blocks.
  const nodeViews = (): EditorProps["nodeViews"] => {
    const texts = options.texts ?? ENGLISH_TEXTS;
    return {
      task_item: (node, v, getPos) => new TaskItemView(node, v, getPos),
      divider: (node) => new AtomView(node, options),
      image: (node) => new AtomView(node, options),
      video: (node) => new AtomView(node, options),
      table_block: (node, v, getPos) => new TableView(node, v, getPos, !!options.readOnly, texts, options.resolveAsset),
      tasks_block: (node, v, getPos) => new TasksView(node, v, getPos, !!options.readOnly, texts, options.taskTimers),
    };
  };

  const view: EditorView = new EditorView(host, {
    state: load(options.text),
    editable: () => !options.readOnly,
    // No "auto" direction on the root: WebKit would rescan the whole note's text on every change below it.
    attributes: options.dir ? { class: "be-editor", dir: options.dir, spellcheck: "false" } : { class: "be-editor", spellcheck: "false" },
    nodeViews: nodeViews(),
    handleClickOn(v, _pos, node, nodePos, event) {
      const target = event.target as HTMLElement;
      if (node.type.name === "heading" && target.classList.contains("be-fold-toggle")) {
        v.dispatch(v.state.tr.setNodeMarkup(nodePos, undefined, { ...node.attrs, attr: node.attrs.attr === "folded" ? "" : "folded" }));
        return true;
      }
      return false;
    },
    handlePaste(v, event) {
      const data = event.clipboardData;
      if (!data) return false;
      const html = data.getData("text/html");
      const text = data.getData("text/plain");
      if (!html && !text) return false;
      // Our own copies are note HTML already; anything else is converted first.
      const noteHtml = html ? (html.includes("data-pemro-") ? html : convertForeignHtml(html)) : convertText(text);
      const records = readNoteHtml(noteHtml);
      for (const r of records) r.id = 0;
      v.dispatch(v.state.tr.replaceSelection(slugOf(records.map(nodeOfRecord))).scrollIntoView());
      return true;
    },
    handleDOMEvents: {
      copy: (v, event) => copySelection(v, event as ClipboardEvent, false),
      cut: (v, event) => copySelection(v, event as ClipboardEvent, true),
      mousedown: (v, event) => {
        if (options.readOnly || event.button !== 0) return false;
        const target = event.target as HTMLElement;
        // A press on a block's line tags puts the caret at the end of that block and asks for the tags menu.
        const gutter = target.closest?.<HTMLElement>(".be-tag-gutter");
        if (gutter?.parentElement && options.onTagGutter) {
          event.preventDefault();
          const $pos = v.state.doc.resolve(v.posAtDOM(gutter.parentElement, 0));
          if ($pos.depth >= 1) v.dispatch(v.state.tr.setSelection(TextSelection.create(v.state.doc, $pos.end(1))));
          const box = gutter.getBoundingClientRect();
          options.onTagGutter({ x: box.left, y: box.bottom + 4 });
          return true;
        }
        const emoji = target.closest?.(".be-callout-emoji");
        if (emoji) {
          event.preventDefault();
          openEmojiFor(v, blockPosOf(v, emoji.parentElement as HTMLElement), emoji as HTMLElement, options);
          return true;
        }
        const marker = markerHit(target, event);
        if (marker && !marker.classList.contains("be-task")) {
          event.preventDefault();
          openMarkerFor(v, blockPosOf(v, marker), marker, options);
          return true;
        }
        return false;
      },
      contextmenu: (v, event) => {
        if (options.readOnly) return false;
        const target = event.target as HTMLElement;
        const marker = target.closest?.(".be-check") ? target.closest<HTMLElement>(".be-task") : markerHit(target, event);
        if (!marker) return false;
        event.preventDefault();
        event.stopPropagation();
        openMarkerFor(v, blockPosOf(v, marker), marker, options);
        return true;
      },
    },
    dispatchTransaction(tr) {
      const before = view.state;
      let state = before.apply(tr);
      if (tr.docChanged && !tr.getMeta(FROM_ENGINE)) {
        const range = changedRange(before.doc, state.doc);
        if (range && range.newEnd > range.from) {
          const fix = state.tr;
          fixIds(fix, range.from, range.newEnd);
          if (fix.docChanged) state = state.apply(fix.setMeta("addToHistory", false));
        }
        mirror(before.doc, state.doc, tr.getMeta(OWN_STEP) === true, tr.getMeta(FORM_TYPING) === true);
      } else if (!tr.docChanged && tr.selectionSet) {
        engine.break_group();
        lastTyping = { index: -1, at: 0 };
      }
      view.updateState(state);
      if (tr.docChanged) scheduleChange();
    },
  });

  function copySelection(v: EditorView, event: ClipboardEvent, cut: boolean): boolean {
    if (!event.clipboardData || v.state.selection.empty) return false;
    const slice = v.state.selection.content();
    const records: ReturnType<typeof readNoteHtml> = [];
    slice.content.forEach((node) => {
      if (node.isBlock) records.push({ ...recordOfNode(node), id: 0 });
      else records.push(recordOfNode(schema.nodes.paragraph.create(null, node)));
    });
    if (records.length === 0) return false;
    assignIds(records);
    for (const r of records) r.id = 0;
    event.clipboardData.setData("text/html", writeNoteHtml(recordsReader(records)));
    event.clipboardData.setData("text/plain", records.map((r) => r.text).join("\n"));
    event.preventDefault();
    if (cut) v.dispatch(v.state.tr.deleteSelection().scrollIntoView());
    return true;
  }

  return {
    getText,
    setText(text: string) {
      view.updateState(load(text));
      lastTyping = { index: -1, at: 0 };
    },
    isDirty: (savedText: string) => getText() !== savedText,
    undo: () => engineUndo(false)(view.state, view.dispatch),
    redo: () => engineUndo(true)(view.state, view.dispatch),
    hasHistory: () => engine.can_undo() || engine.can_redo(),
    exportHistory(maxChars = 20_000_000) {
      const text = engine.export_history(500, 200);
      return text.length > maxChars ? null : text;
    },
    importHistory: (history: string) => engine.import_history(history),
    focus: () => view.focus(),
    setTexts(texts: EditorTexts) {
      options.texts = texts;
      view.setProps({ nodeViews: nodeViews() });
      view.dispatch(view.state.tr.setMeta(decorationsKey, "texts").setMeta("addToHistory", false));
    },
    destroy() {
      // Text typed in the last moments (a new note or another tab chosen right after typing) is
      // handed over before the editor goes, not dropped with the pending change.
      if (changeTimer) {
        clearTimeout(changeTimer);
        changeTimer = null;
        options.onChange?.(getText());
      }
      view.destroy();
      engine.free();
      host.remove();
    },
    command: (name: string) => runCommand(view, name, options),
    formatAtCaret: () => formatAtCaret(view.state),
    selectedTags() {
      const blocks = selectedBlocks(view.state);
      return blocks.length ? tagsOfNode(blocks[0].node) : [];
    },
    recolour(recolouring: RecolourOptions | RecolourOptions[]) {
      const tr = view.state.tr;
      let changed = false;
      for (const pass of Array.isArray(recolouring) ? recolouring : [recolouring]) changed = recolourMarks(tr, pass) || changed;
      if (!changed) return false;
      // One undo step of its own, never gathered with typing.
      view.dispatch(tr.setMeta(OWN_STEP, true));
      return true;
    },
    find: (query: string, matchCase: boolean) => findText(view.state.doc, query, matchCase),
    showFound: (matches, current) => showFound(view, matches, current),
    replace(matches, replacement) {
      if (options.readOnly) return 0;
      const tr = view.state.tr;
      const count = replaceText(tr, matches, replacement);
      // One undo step of its own, never gathered with typing.
      if (tr.docChanged) view.dispatch(tr.setMeta(OWN_STEP, true));
      return count;
    },
    blockTexts() {
      const texts: string[] = [];
      view.state.doc.forEach((block) => texts.push(block.isTextblock ? recordOfNode(block).text : ""));
      return texts;
    },
    setMisspellings(ranges) {
      view.dispatch(view.state.tr.setMeta(spellingKey, spellingDecorations(view.state.doc, ranges)));
    },
  };
}

function newBlock(record: BlockRecord): PmNode {
  return nodeOfRecord(record);
}

function newTable(rows: number, cols: number): BlockRecord {
  return line(BlockKind.Table, "", {
    attr: "header=1",
    table: { rows, cols, cells: Array.from({ length: rows * cols }, () => ({ attr: "", lines: [line(BlockKind.Paragraph)] })) },
  });
}

/** The position of the top-level block whose DOM holds `dom`, or -1. */
function blockPosOf(view: EditorView, dom: HTMLElement): number {
  try {
    const inner = dom.querySelector<HTMLElement>(".be-task-text") ?? dom;
    const $pos = view.state.doc.resolve(view.posAtDOM(inner, 0));
    return $pos.depth >= 1 ? $pos.before(1) : -1;
  } catch {
    return -1;
  }
}

// The marker of a bullet or numbered item is drawn in the item's leading padding.
const MARKER_ZONE_PX = 28;

function markerHit(target: HTMLElement, event: MouseEvent): HTMLElement | null {
  if (!target.matches?.(".be-bullet, .be-ordered")) return null;
  const box = target.getBoundingClientRect();
  const rtl = getComputedStyle(target).direction === "rtl";
  const inZone = rtl ? event.clientX >= box.right - MARKER_ZONE_PX : event.clientX <= box.left + MARKER_ZONE_PX;
  return inZone ? target : null;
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
      if (current && current.attrs.attr !== attr) view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...current.attrs, attr }));
    },
  };
}

function openEmojiFor(view: EditorView, pos: number, anchor: HTMLElement, options: NoteEditorOptions): boolean {
  const node = pos >= 0 ? view.state.doc.nodeAt(pos) : null;
  if (!node || node.type.name !== "callout") return false;
  const setter = attrSetter(view, pos, "callout");
  openEmojiPicker(anchor, setter.attr(), options.texts ?? ENGLISH_TEXTS, (attr) => {
    setter.apply(attr);
    view.focus();
  });
  return true;
}

function openMarkerFor(view: EditorView, pos: number, anchor: HTMLElement, options: NoteEditorOptions): boolean {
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

/** Toolbar commands by name (the sandbox's buttons and tests use them). */
export function runCommand(view: EditorView, name: string, options: NoteEditorOptions = { text: "" }): boolean {
  const [kind, arg, ...rest] = name.split(":");
  const value = rest.join(":");
  const valueMark = (mark: ValueMark) => {
    const value = [arg, ...rest].join(":").trim();
    return setValueMark(mark, value || null)(view.state, view.dispatch);
  };
  const insert = (record: BlockRecord) => insertBlock(newBlock(record))(view.state, view.dispatch);
  // A new table or Tasks block is where typing goes next: its first field gets the caret.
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
  let formFocused = false;
  const table: Record<string, () => boolean> = {
    divider: () => insert(line(BlockKind.Divider)),
    table: () => insertForm(newTable(2, 2), ".be-cell-input"),
    tasks: () => insertForm(line(BlockKind.Tasks, "", { attr: JSON.stringify(newTasksData()) }), ".be-task-title"),
    // "image:SRC", or "image:" followed by the image data as JSON.
    image: () => {
      const text = [arg, ...rest].join(":");
      const data = text.startsWith("{") ? parseImageData(text) : { src: text };
      return insert(line(BlockKind.Image, "", { attr: imageAttr(data) }));
    },
    video: () => insert(line(BlockKind.Video, "", { attr: videoAttr({ provider: arg === "vimeo" ? "vimeo" : "youtube", videoId: value, aspectRatio: 16 / 9 }) })),
    align: () => setBlockAttrs(() => ({ align: Math.min(4, Math.max(0, Number(arg) || 0)) }))(view.state, view.dispatch),
    dir: () => setBlockAttrs(() => ({ dir: Math.min(2, Math.max(0, Number(arg) || 0)) }))(view.state, view.dispatch),
    fold: () => toggleFold()(view.state, view.dispatch),
    tag: () => toggleLineTag(arg)(view.state, view.dispatch),
    // "emoji" opens the callout's picker; "emoji:X" sets it ("emoji:" alone goes back to the default).
    emoji: () => {
      const block = selectedBlock(view);
      if (!block) return false;
      if (name.includes(":")) {
        const node = view.state.doc.nodeAt(block.pos);
        if (node?.type.name !== "callout") return false;
        attrSetter(view, block.pos, "callout").apply(cleanCalloutEmoji([arg, ...rest].join(":")));
        return true;
      }
      return openEmojiFor(view, block.pos, block.dom.querySelector<HTMLElement>(".be-callout-emoji") ?? block.dom, options);
    },
    "marker-style": () => {
      const block = selectedBlock(view);
      return !!block && openMarkerFor(view, block.pos, block.dom, options);
    },
    paragraph: () => setKind("paragraph")(view.state, view.dispatch),
    heading: () => setKind("heading", Number(arg) || 1)(view.state, view.dispatch),
    bullet: () => (arg === undefined ? setKind("bullet_item") : setBulletGlyph([arg, ...rest].join(":")))(view.state, view.dispatch),
    ordered: () => setKind("ordered_item")(view.state, view.dispatch),
    task: () => setKind("task_item")(view.state, view.dispatch),
    quote: () => setKind("quote")(view.state, view.dispatch),
    callout: () => setKind("callout")(view.state, view.dispatch),
    code: () => setKind("code_block")(view.state, view.dispatch),
    indent: () => changeIndent(1)(view.state, view.dispatch),
    outdent: () => changeIndent(-1)(view.state, view.dispatch),
    text: () => {
      const text = [arg, ...rest].join(":");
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
    link: () => setLink([arg, ...rest].join(":"))(view.state, view.dispatch),
    clear: () => clearFormatting(arg === "all")(view.state, view.dispatch),
    "text-color": () => valueMark("color"),
    highlight: () => valueMark("highlight"),
    "font-family": () => valueMark("fontFamily"),
    "font-size": () => (arg === "+" || arg === "-"
      ? stepFontSize(arg === "+" ? 1 : -1, (pos) => shownSize(view, pos))(view.state, view.dispatch)
      : valueMark("fontSize")),
    format: () => {
      let format: TextFormat[];
      try {
        format = JSON.parse([arg, ...rest].join(":"));
      } catch {
        return false;
      }
      return Array.isArray(format) && applyFormat(format)(view.state, view.dispatch);
    },
    mark: () => {
      if (!schema.marks[arg]) return false;
      if (!value) return mark(arg)(view.state, view.dispatch);
      const attrs = arg === "bold" ? { weight: value } : arg === "link" ? { href: value } : { value };
      return mark(arg, attrs)(view.state, view.dispatch);
    },
  };
  const run = table[kind];
  const done = run ? run() : false;
  if (!formFocused && !document.querySelector(".be-popover")) view.focus();
  return done;
}

