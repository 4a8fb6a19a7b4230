// The note editor: a ProseMirror view over a flat schema whose every change is mirrored into the
// engine's document through its one edit primitive; undo and redo are the engine's.
import { dropCursor } from "prosemirror-dropcursor";
import type { Node as PmNode, Slice } from "prosemirror-model";
import {
  AllSelection,
  EditorState,
  NodeSelection,
  Selection,
  TextSelection,
  type Transaction,
} from "prosemirror-state";
import { EditorView, type EditorProps } from "prosemirror-view";
import { BLOCK_FIELDS, BlockDocument, loadEngine } from "./engineLoader";
import { selectedBlocks, tagsOfNode } from "./blockCommands";
import { FORM_TYPING, TableView, TasksView } from "./blockForms";
import { findInBlocks, findText, replaceText } from "./findText";
import { showFound } from "./foundHighlights";
import { wordMarkPainter } from "./wordMarks";
import { decorationsKey, decorationsPlugin } from "./decorations";
import { spellingDecorations, spellingKey, spellingPlugin } from "./spelling";
import { parseImportLine } from "./importText";
import { ENGLISH_TEXTS, type EditorTexts } from "./editorTexts";
import { recolourMarks, recolourRuns } from "./recolourMarks";
import { formatAtCaret } from "./formatMarks";
import { documentLines, type RecolourOptions, type RunRecolouring } from "./storedNotes";
import { encodeImportText, type BlockRecord } from "./model";
import type { BlockShapes, CaretTarget, EditorCaret, NoteEditorHandle, NoteEditorOptions } from "./types";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { notePieces, type NotePiece } from "./reader";
import { nodeNameOfKind, schema } from "./schema";
import { noteHtmlWriter } from "./noteHtmlWriter";
import { numberedLines } from "./numberedLines";
import { editorActions, runCommand } from "./editorActions";
import { copySelection, pastedNoteHtml, pastedSlice, pasteInto, pasteNoteHtml } from "./editorClipboard";
import {
  LONG_PASTE_CHARS,
  PASTE_STATUS_DELAY_MS,
  pasteProgress,
  pasteQueue,
  pasteRefused,
  readPasted,
  type PasteProgress,
} from "./longPaste";
import { afterNextFrame } from "./importWalk";
import { editorKeymap, noteEdgeKeymap } from "./editorKeys";
import { pointerHandlers, toggleFoldOnClick } from "./pointerEvents";
import {
  FROM_ENGINE,
  blocksOf,
  changedRange,
  docOfRecords,
  engineIndexOf,
  engineMirror,
  fixIds,
  freshIdsInPart,
  isUndrawn,
  posOfIndex,
} from "./engineSync";
import { AtomView, TaskItemView } from "./nodeViews";
import { PREVIEW_CHARS, editingSize } from "./largeNotes";
import { blockInputRules } from "./inputRules";
import { DRAWN_ONLY, isWindowed, openingBlocks, viewWindow, type BlockShape } from "./viewWindow";
import { pageCaretPlugin, readPageCaret, withPageCaret } from "./browserCaret";
import type { TextMatch } from "./findText";
import { aiChangesPlugin, replaceBlocks, showAiChanges, type AiChangeMarker } from "./aiChanges";
import { changeBarsPlugin, showChangeBars } from "./changeBars";
import { cellAwareActions, cellCaret, cellFocused, focusCellOf } from "./cellEditor";
import { runBlock } from "./undrawnRuns";
import { BlockKind } from "./engineLoader";
import "./editor.css";

const OWN_STEP = "be-own-step";
const CHANGE_DELAY_MS = 150;
// A note of more blocks than this waits longer for the typing to pause, up to LONGEST_CHANGE_DELAY_MS:
// each change handed over is a save of the whole note, which takes longer the longer the note.
const BLOCKS_PER_CHANGE_DELAY = 20_000;
const LONGEST_CHANGE_DELAY_MS = 2_000;
// How long a task reads a long note on after its first screen.
const READING_MS = 40;

function isTextKind(kind: BlockKind): boolean {
  return schema.nodes[nodeNameOfKind(kind)].isTextblock;
}

function shapeOfRecord(r: BlockRecord): BlockShape {
  return {
    length: r.text.length,
    textblock: isTextKind(r.kind),
    counted: r.kind !== BlockKind.Video,
    run: runBlock(r.kind, r.indent, r.text.length, r.listStart, () => r.attr),
  };
}

export async function createNoteEditor(element: HTMLElement, options: NoteEditorOptions): Promise<NoteEditorHandle> {
  // Our own copy: setTexts changes its texts without touching the caller's.
  options = { ...options };
  await loadEngine();
  const engine = new BlockDocument();
  // The note's HTML for its saves, written again only where the blocks changed since the last.
  const noteHtml = noteHtmlWriter(engine);
  const lineNumbers = numberedLines(engine);
  // The whole note as the engine holds it, for a note drawn only near the view.
  const noteBlocks = {
    // A note still being read counts the blocks its opening drew boxes for, which its sizes know.
    count: () => reading?.drawnCount ?? engine.block_count(),
    node: (i: number) => nodeOfRecord(parseImportLine(engine.block_encoded(i))),
    shape(i: number): BlockShape {
      const kind = engine.block_kind(i);
      const textblock = isTextKind(kind);
      const length = textblock ? engine.block_text(i).length : 0;
      const run = runBlock(kind, engine.block_indent(i), length, engine.block_list_start(i), () =>
        engine.block_attr(i),
      );
      return { length, textblock, counted: kind !== BlockKind.Video, run };
    },
  };
  const { mirror, endTyping } = engineMirror(engine, (from, removed, inserted) => {
    if (windowing.windowed) windowing.sizes.splice(from, removed, inserted, noteBlocks);
  });
  // The largest block id the note has used: a note drawn in part gives new blocks ids above it.
  let lastId = 0;
  const freshId = () => ++lastId;
  let changeTimer: ReturnType<typeof setTimeout> | null = null;
  let lastMisspellings: { start: number; end: number }[][] | null = null;
  // Waiting for the rest of a long note to be read (see `reading`).
  let whenWhole: { promise: Promise<void>; resolve: () => void } | null = null;
  // The document before a change of several edits that undo takes back as one (asOneStep).
  let gathered: PmNode | null = null;

  const host = document.createElement("div");
  host.className = "be-host";
  element.replaceChildren(host);

  const engineUndo =
    (redo: boolean) =>
    (state: EditorState, dispatch?: (tr: Transaction) => void): boolean => {
      if (!(redo ? engine.can_redo() : engine.can_undo())) return false;
      if (!dispatch) return true;
      // Pressed in a field of a table or Tasks block, which the step may take away with its block.
      const active = view.dom.ownerDocument.activeElement;
      const fromField = active !== view.dom && view.dom.contains(active);
      if (!(redo ? engine.redo() : engine.undo())) return false;
      const { from, removed, inserted } = engine.last_change();
      if (isWindowed(state)) {
        windowing.sizes.splice(from, removed, inserted, noteBlocks);
        // The caret after the blocks the step brought, else where the blocks it took were.
        const spot = { index: Math.max(0, Math.min(from + inserted, engine.block_count()) - 1), offset: Infinity };
        windowing.drawAround(view, spot.index, { anchor: spot, head: spot }, true);
        view.dispatch(view.state.tr.scrollIntoView());
        scheduleChange();
        endTyping();
        if (fromField && !view.dom.contains(view.dom.ownerDocument.activeElement)) view.focus();
        return true;
      }
      const nodes: PmNode[] = [];
      for (let i = from; i < from + inserted; i++) nodes.push(noteBlocks.node(i));
      const start = posOfIndex(state.doc, from);
      const end = posOfIndex(state.doc, from + removed);
      const tr = state.tr.replaceWith(start, end, nodes).setMeta(FROM_ENGINE, true).setMeta("addToHistory", false);
      const after = start + nodes.reduce((n, node) => n + node.nodeSize, 0);
      tr.setSelection(Selection.near(tr.doc.resolve(Math.max(0, Math.min(after, tr.doc.content.size))), -1));
      dispatch(tr.scrollIntoView());
      endTyping();
      // The caret goes back into the note when the field went away with the step.
      if (fromField && !view.dom.contains(view.dom.ownerDocument.activeElement)) view.focus();
      return true;
    };

  // Found words, word marks and misspellings are painted over drawn text: painted again when other
  // blocks are drawn.
  let found: { matches: TextMatch[]; current: number } | null = null;
  // AI changes of a note drawn in part, by the engine's block indexes.
  let aiShown: Parameters<NoteEditorHandle["showAiChanges"]> | null = null;
  const windowedAbove = options.windowedBlocks ?? Infinity;
  const windowing = viewWindow(noteBlocks, () => {
    repaintMarks();
    if (found) paintFound(-1);
    if (lastMisspellings) paintMisspellings(lastMisspellings);
    if (aiShown) paintAiChanges(...aiShown);
  });
  // Each change over the drawn blocks it covers, by their places in the editor's document; one
  // whose blocks are all undrawn shows once they are drawn.
  const paintAiChanges = (...[markers, labels, act]: Parameters<NoteEditorHandle["showAiChanges"]>) => {
    const drawn = windowing.drawnIndexes(view.state.doc);
    const placed = markers.flatMap((m): AiChangeMarker[] => {
      let first = -1;
      let last = -1;
      for (let i = m.from; i < Math.max(m.to, m.from + 1); i++) {
        const at = drawn.get(i);
        if (at === undefined) continue;
        if (first < 0) first = at;
        last = at;
      }
      if (first < 0) return [];
      return [{ ...m, from: first, to: m.to > m.from ? last + 1 : first }];
    });
    view.dispatch(showAiChanges(view.state, placed, labels, act));
  };
  // Matches by the engine's block indexes, painted on the drawn blocks.
  const paintFound = (current: number) => {
    if (!found) return;
    if (!windowing.windowed) return showFound(view, found.matches, current);
    const drawn = windowing.drawnIndexes(view.state.doc);
    showFound(
      view,
      found.matches.map((m) => ({ ...m, block: drawn.get(m.block) ?? -1 })),
      current,
    );
  };

  const plugins = [
    pageCaretPlugin(),
    blockInputRules(),
    ...editorKeymap({ undo: engineUndo(false), redo: engineUndo(true) }),
    noteEdgeKeymap(),
    // Before the decorations, which follow the stretch of blocks it draws.
    windowing.plugin,
    decorationsPlugin(() => options.texts ?? ENGLISH_TEXTS, options.lineTags),
    // Where something dragged over the note would land.
    dropCursor({ class: "be-drop-cursor", color: false, width: 2 }),
    spellingPlugin(),
    aiChangesPlugin(),
    changeBarsPlugin(),
  ];

  const newState = (doc: PmNode) => EditorState.create({ schema, doc, plugins });

  // The file text of a note shown only in part, which no edit can reach.
  let previewOf: string | null = null;
  // A note drawn near the view shows its first screen once that is read, and the rest is read into
  // the engine a few pieces a task; until the note is whole it is read-only and its text the file's.
  let reading: {
    text: string;
    pieces: Generator<NotePiece>;
    take: (piece: NotePiece) => void;
    shapes: BlockShape[];
    records: BlockRecord[];
    timer: ReturnType<typeof setTimeout> | null;
    anew: boolean;
    drawnCount: number;
  } | null = null;
  const readOnly = () => !!options.readOnly || previewOf !== null || reading !== null;
  // Counts the notes loaded: a paste read while another note came in is dropped.
  let loads = 0;
  // Set once the editor is destroyed; settles when it is gone.
  let gone: Promise<void> | null = null;

  const load = (text: string) => {
    stopReading();
    loads++;
    const limit = options.largestEditable ?? Infinity;
    previewOf = limit < Infinity && editingSize(text) > limit ? text : null;
    // The engine takes the note a piece at a time; the page keeps every block's shape, and the records
    // themselves only while the note may still be short enough to draw whole.
    const records: BlockRecord[] = [];
    const shapes: BlockShape[] = [];
    const take = ({ records: piece, first }: NotePiece) => {
      if (first) {
        engine.import_text(encodeImportText(piece));
        records.length = 0;
        shapes.length = 0;
        lastId = 0;
        if (reading) reading.anew = true;
      } else {
        engine.replace_blocks(engine.block_count(), 0, encodeImportText(piece));
      }
      engine.clear_history();
      for (const r of piece) {
        lastId = Math.max(lastId, r.id);
        shapes.push(shapeOfRecord(r));
      }
      const keep = shapes.length > windowedAbove ? openingBlocks() : Infinity;
      for (const r of piece) if (records.length < keep) records.push(r);
      if (records.length > keep) records.length = keep;
    };
    const source = previewOf === null ? text : text.slice(0, Math.min(limit, PREVIEW_CHARS));
    const pieces = notePieces(source);
    for (let next = pieces.next(); !next.done; next = pieces.next()) {
      take(next.value);
      if (shapes.length > windowedAbove && next.value.end < source.length) {
        reading = { text, pieces, take, shapes, records, timer: null, anew: false, drawnCount: shapes.length };
        break;
      }
    }
    lastMisspellings = null;
    // A long note holds only its first blocks in the editor, the rest drawn as the view comes near them.
    windowing.windowed = shapes.length > windowedAbove;
    if (!windowing.windowed) return newState(docOfRecords(records));
    return openingState(records, shapes);
  };

  const openingState = (records: BlockRecord[], shapes: BlockShape[]) => {
    const first = records.slice(0, openingBlocks()).map(nodeOfRecord);
    return newState(schema.nodes.doc.create(null, windowing.opening(first, shapes)));
  };

  // Reads on for a while each task, leaving the page free to draw and answer keys between.
  const readOn = () => {
    if (!reading || reading.timer) return;
    reading.timer = setTimeout(() => {
      if (!reading) return;
      reading.timer = null;
      const until = performance.now() + READING_MS;
      while (performance.now() < until) if (!readPiece()) return;
      readOn();
    }, 0);
  };

  // Reads the next piece; false once the note is whole (and the reading ended).
  const readPiece = (): boolean => {
    const next = reading!.pieces.next();
    if (!next.done) {
      reading!.take(next.value);
      return true;
    }
    const { shapes, records, anew } = reading!;
    reading = null;
    // The boxes follow to the note's end, and the drawn blocks become editable.
    if (anew) {
      view.updateState(openingState(records, shapes));
    } else {
      windowing.sizes.reset(shapes);
      windowing.redraw(view);
    }
    whenWhole?.resolve();
    whenWhole = null;
    return false;
  };

  /** Reads the rest of a note still being read at once (what needs the whole note). */
  function readWhole() {
    if (reading?.timer) clearTimeout(reading.timer);
    while (reading && readPiece());
  }

  function stopReading() {
    if (reading?.timer) clearTimeout(reading.timer);
    reading = null;
  }

  // A change made before the view has read where keys or clicks moved the page's caret would act
  // on the caret from before: read it first.
  const readSelection = () => readPageCaret(view);

  function setMisspellings(ranges: { start: number; end: number }[][]) {
    if (windowing.windowed) {
      lastMisspellings = ranges;
      return paintMisspellings(ranges);
    }
    lastMisspellings = null;
    view.dispatch(view.state.tr.setMeta(spellingKey, spellingDecorations(view.state.doc, ranges)));
  }

  // A note drawn in part shows the misspellings of its drawn blocks, given by the engine's indexes.
  function paintMisspellings(ranges: { start: number; end: number }[][]) {
    if (!windowing.windowed) return;
    const forDrawn: { start: number; end: number }[][] = [];
    for (const [index, at] of windowing.drawnIndexes(view.state.doc)) forDrawn[at] = ranges[index] ?? [];
    view.dispatch(view.state.tr.setMeta(spellingKey, spellingDecorations(view.state.doc, forDrawn)));
  }

  /**
   * Changes blocks [from, to) of a note drawn in part, read whole from the engine, as `change`
   * answers (null when nothing changes), in one undo step; the drawn blocks are read anew.
   */
  function changeBlocks(
    from: number,
    to: number,
    change: (state: EditorState) => Transaction | null,
    caretAfter = false,
  ): boolean {
    const count = engine.block_count();
    const nodes: PmNode[] = from > 0 ? [windowing.sizes.box(0, from)] : [];
    for (let i = from; i < to; i++) nodes.push(noteBlocks.node(i));
    if (to < count) nodes.push(windowing.sizes.box(to, count));
    const state = EditorState.create({ schema, doc: schema.nodes.doc.create(null, nodes) });
    const tr = change(state);
    if (!tr?.docChanged) return false;
    const range = changedRange(state.doc, tr.doc);
    if (range) freshIdsInPart(tr, state.doc, range, freshId);
    engine.break_group();
    endTyping();
    mirror(state.doc, tr.doc, true);
    if (caretAfter) {
      // The blocks around the change's caret are drawn, the caret in them.
      const doc = tr.doc;
      const child = Math.min(doc.resolve(tr.selection.head).index(0), doc.childCount - 1);
      const spot = { index: engineIndexOf(doc, child), offset: tr.selection.head - posOfIndex(doc, child) };
      windowing.drawAround(view, spot.index, { anchor: spot, head: spot }, true);
      view.dispatch(view.state.tr.scrollIntoView());
    } else {
      windowing.redraw(view);
    }
    scheduleChange();
    return true;
  }

  // A short note that a paste makes long is drawn near the view from now on, as a long note opens.
  function drawNearTheView() {
    if (windowing.windowed) return;
    readSelection();
    const shapes: BlockShape[] = [];
    for (let i = 0, count = engine.block_count(); i < count; i++) shapes.push(noteBlocks.shape(i));
    windowing.windowed = true;
    const { doc, selection } = view.state;
    view.updateState(EditorState.create({ schema, doc, selection, plugins }));
    windowing.sizes.reset(shapes);
  }

  // The selection's place in a document of blocks [from, to) with a box before and after (see changeBlocks).
  function selectionAmong(state: EditorState, from: number, to: number, at: EditorState): Selection {
    const sel = at.selection;
    if (sel instanceof AllSelection) return new AllSelection(state.doc);
    const place = (pos: number) => {
      const child = Math.min(at.doc.resolve(pos).index(0), at.doc.childCount - 1);
      const index = engineIndexOf(at.doc, child);
      const start = posOfIndex(state.doc, (from > 0 ? 1 : 0) + Math.max(0, Math.min(index, to - 1) - from));
      return start + pos - posOfIndex(at.doc, child);
    };
    if (sel instanceof NodeSelection) return NodeSelection.create(state.doc, place(sel.from));
    return TextSelection.create(state.doc, place(sel.anchor), place(sel.head));
  }

  // A long paste goes into the engine's blocks as one undo step; the note is then drawn near the
  // view, around the paste's end, where the caret is.
  function putLong(slice: Slice) {
    readSelection();
    if (!windowing.windowed && engine.block_count() + slice.content.childCount <= windowedAbove) {
      view.dispatch(view.state.tr.replaceSelection(slice).scrollIntoView());
      return;
    }
    drawNearTheView();
    const at = view.state;
    const { doc } = at;
    const first = Math.min(doc.resolve(at.selection.from).index(0), doc.childCount - 1);
    const last = Math.min(doc.resolve(at.selection.to).index(0), doc.childCount - 1);
    const from = engineIndexOf(doc, first);
    const to = engineIndexOf(doc, last) + blocksOf(doc.child(last));
    changeBlocks(
      from,
      to,
      (state) => state.tr.setSelection(selectionAmong(state, from, to, at)).replaceSelection(slice),
      true,
    );
  }

  const sizeText = (text: string, size: number, limit: number) => {
    const megabytes = new Intl.NumberFormat(document.documentElement.lang || undefined, {
      maximumFractionDigits: 1,
    });
    return text.replace("{{size}}", megabytes.format(size / 1e6)).replace("{{limit}}", megabytes.format(limit / 1e6));
  };

  // Pictures pasted HTML carries inline are stored as the note's own before it goes in.
  const storesPictures = (html: string) => !!options.storePictures && html.includes("data:image/");

  // Pasted content in place of the selection, its inline pictures stored first. `progress` is the
  // line already said to be pasting, if any.
  async function paste(html: string, text: string, own = false, progress?: PasteProgress): Promise<void> {
    if (readOnly() || (!html && !text)) return;
    if (!storesPictures(html))
      return putPasted((html || text).length, () => pastedNoteHtml(html, text, own), !!html, progress);
    const loaded = loads;
    const noteHtml = await options.storePictures!(pastedNoteHtml(html, text, own));
    if (!view.isDestroyed && loads === loaded && !readOnly())
      await putPasted(noteHtml.length, () => noteHtml, true, progress);
  }

  // A short paste at once; a long one read a piece at a time, as a long note opens, its progress
  // on the screen before any of the work; one that would take the note past what the editor
  // edits, refused (before its `noteHtml` is made).
  async function putPasted(size: number, noteHtml: () => string, html: boolean, shown?: PasteProgress): Promise<void> {
    if (size <= LONG_PASTE_CHARS) return pasteNoteHtml(view, noteHtml(), html);
    const texts = options.texts ?? ENGLISH_TEXTS;
    const limit = options.largestEditable ?? Infinity;
    const loaded = loads;
    const progress = shown ?? pasteProgress(host, texts.pasting);
    progress.set(0);
    try {
      // The progress line is drawn before the reading holds the page (a window that draws no
      // frame goes on after a moment).
      await afterNextFrame();
      if (view.isDestroyed || loads !== loaded) return;
      readWhole();
      if (editingSize(getText()) + size > limit) return pasteRefused(host, sizeText(texts.pasteTooLarge, size, limit));
      const nodes = await readPasted(noteHtml(), progress.set, () => view.isDestroyed);
      if (!nodes || view.isDestroyed || loads !== loaded || readOnly()) return;
      putLong(pastedSlice(nodes, html));
    } finally {
      progress.done();
    }
  }

  const getText = () => previewOf ?? reading?.text ?? noteHtml.html();

  const flushChange = () => {
    if (!changeTimer) return;
    clearTimeout(changeTimer);
    changeTimer = null;
    options.onChange?.(getText());
  };

  // The keys typed meanwhile are the shell's to keep until a save holds them, and a note left or a
  // window closed hands its change over at once.
  const changeDelay = () =>
    Math.min(LONGEST_CHANGE_DELAY_MS, CHANGE_DELAY_MS * Math.max(1, engine.block_count() / BLOCKS_PER_CHANGE_DELAY));

  const scheduleChange = () => {
    if (!options.onChange) return;
    if (changeTimer) clearTimeout(changeTimer);
    changeTimer = setTimeout(() => {
      changeTimer = null;
      options.onChange?.(getText());
    }, changeDelay());
  };

  // The blocks a box of the editor's document stands for, read from the engine.
  const undrawnRecords = (box: PmNode): BlockRecord[] => {
    let start = -1;
    view.state.doc.forEach((node, _pos, i) => {
      if (node === box) start = engineIndexOf(view.state.doc, i);
    });
    const records: BlockRecord[] = [];
    for (let i = 0; start >= 0 && i < box.attrs.count; i++)
      records.push(parseImportLine(engine.block_encoded(start + i)));
    return records;
  };

  // Built anew when the texts change: new view functions make the editor redraw its blocks.
  const nodeViews = (): EditorProps["nodeViews"] => {
    const texts = options.texts ?? ENGLISH_TEXTS;
    return { ...ownViews(texts), undrawn: windowing.boxView(texts.undrawnLines) };
  };

  const ownViews = (texts: EditorTexts): NonNullable<EditorProps["nodeViews"]> => {
    return {
      task_item: (node, v, getPos) => new TaskItemView(node, v, getPos),
      divider: (node) => new AtomView(node, options),
      image: (node) => new AtomView(node, options),
      video: (node) => new AtomView(node, options),
      table_block: (node, v, getPos) => new TableView(node, v, getPos, readOnly(), texts, options.resolveAsset),
      tasks_block: (node, v, getPos) =>
        new TasksView(
          node,
          v,
          getPos,
          readOnly(),
          texts,
          options.taskTimers,
          options.onTaskReminder,
          options.dateField,
          options.onTasksTemplate,
        ),
    };
  };

  const view: EditorView = new EditorView(host, {
    state: load(options.text),
    editable: () => !readOnly(),
    // No "auto" direction on the root: WebKit would rescan the whole note's text on every change below it.
    attributes: options.dir
      ? { class: "be-editor", dir: options.dir, spellcheck: "false" }
      : { class: "be-editor", spellcheck: "false" },
    nodeViews: nodeViews(),
    handleClickOn: toggleFoldOnClick,
    handlePaste(v, event) {
      const data = event.clipboardData;
      return !!data && pasteInto(v, data.getData("text/html"), data.getData("text/plain"));
    },
    handleDOMEvents: {
      // A paste behind another still going in, a long one or one with pictures to store, waits its
      // turn: taken here, before the editor's own reading of the clipboard, which would read a long
      // one whole at once.
      paste(_v, event) {
        const data = event.clipboardData;
        if (!data) return false;
        const html = data.getData("text/html");
        const text = data.getData("text/plain");
        if (!pastes.busy && (html || text).length <= LONG_PASTE_CHARS && !storesPictures(html)) return false;
        event.preventDefault();
        void pastes.add(() => paste(html, text));
        return true;
      },
      copy: (v, event) => copySelection(v, event as ClipboardEvent, false, undrawnRecords),
      cut: (v, event) => copySelection(v, event as ClipboardEvent, true, undrawnRecords),
      ...pointerHandlers(options, readOnly),
    },
    dispatchTransaction(tr) {
      tr = withPageCaret(view, tr);
      const before = view.state;
      let state = before.apply(tr);
      if (tr.docChanged && !tr.getMeta(FROM_ENGINE)) {
        const range = changedRange(before.doc, state.doc);
        if (range && range.newEnd > range.from) {
          const fix = state.tr;
          if (windowing.windowed) freshIdsInPart(fix, before.doc, range, freshId);
          else fixIds(fix, range.from, range.newEnd);
          if (fix.docChanged) state = state.apply(fix.setMeta("addToHistory", false));
        }
        if (gathered === null)
          mirror(before.doc, state.doc, tr.getMeta(OWN_STEP) === true, tr.getMeta(FORM_TYPING) === true);
      } else if (tr.docChanged && gathered !== null) {
        // Blocks the engine put in (another stretch of a long note drawn) end what was gathered so far.
        mirror(gathered, before.doc, true);
        gathered = state.doc;
      } else if (!tr.docChanged && tr.selectionSet) {
        engine.break_group();
        endTyping();
      }
      view.updateState(state);
      if (tr.docChanged && !tr.getMeta(DRAWN_ONLY)) scheduleChange();
      if (tr.docChanged) repaintMarks();
    },
  });

  // The note's own text has the focus again: its actions act on it, not on a table cell.
  view.dom.addEventListener("focus", () => cellFocused(view, null));

  const pastes = pasteQueue(() => view);
  const marks = wordMarkPainter(view);
  // The marks follow the text once per frame, however fast the typing.
  let marksFrame = 0;
  const repaintMarks = () => {
    if (marksFrame) return;
    marksFrame = requestAnimationFrame(() => {
      marksFrame = 0;
      marks.paint();
    });
  };

  readOn();

  // The stored note's lines, which the engine's blocks are counted alike with.
  const lines = () => {
    readWhole();
    return documentLines(engine);
  };

  const lineOf = (blockId: number) => {
    // A drawn block (the caret's) has its place in the engine from the drawn stretch: no pass over
    // the note, nor reading the rest of one still being read. The drawn blocks are the engine's
    // unless a change is being gathered.
    const doc = view.state.doc;
    for (let c = 0, at = 0; gathered === null && c < doc.childCount; c++) {
      const node = doc.child(c);
      if (!isUndrawn(node) && node.attrs.id === blockId && engine.block_id(at) === blockId) {
        return lineNumbers.lineAt(at);
      }
      at += blocksOf(node);
    }
    readWhole();
    for (let i = 0, count = engine.block_count(); i < count; i++) {
      if (engine.block_id(i) === blockId) return lineNumbers.lineAt(i);
    }
    return null;
  };

  return {
    getText,
    setText(text: string) {
      found = null;
      aiShown = null;
      view.updateState(load(text));
      endTyping();
      readOn();
      repaintMarks();
    },
    whenWhole() {
      if (!reading) return Promise.resolve();
      if (!whenWhole) {
        let resolve = () => {};
        const promise = new Promise<void>((r) => (resolve = r));
        whenWhole = { promise, resolve };
      }
      return whenWhole.promise;
    },
    drawWhole() {
      readWhole();
      return windowing.drawWhole(view);
    },
    isDirty: (savedText: string) => getText() !== savedText,
    asOneStep(change: () => void) {
      if (gathered !== null) return change();
      gathered = view.state.doc;
      try {
        change();
      } finally {
        const from = gathered;
        gathered = null;
        mirror(from, view.state.doc, true);
      }
    },
    undo: () => engineUndo(false)(view.state, view.dispatch),
    redo: () => engineUndo(true)(view.state, view.dispatch),
    hasHistory: () => engine.can_undo() || engine.can_redo(),
    exportHistory(maxChars = 20_000_000) {
      readWhole();
      const text = engine.export_history(500, 200);
      return text.length > maxChars ? null : text;
    },
    importHistory: (history: string) => {
      readWhole();
      return engine.import_history(history);
    },
    focus: () => view.focus(),
    readSelection,
    caret() {
      readSelection();
      // In a table's cell: the table's block, and the place in its cell.
      const cell = cellCaret(view);
      if (cell) {
        let found: EditorCaret | null = null;
        view.state.doc.forEach((node, pos) => {
          if (!found && (view.nodeDOM(pos) as Node | null)?.contains(cell.dom))
            found = { blockId: node.attrs.id, offset: 0, cell: cell.place };
        });
        if (found) return found;
      }
      return placeOf(view.state.doc, view.state.selection.head);
    },
    selected() {
      readSelection();
      // A caret in a table's cell selects none of the note's text, though the note's own view may
      // read it as the table selected whole.
      if (cellCaret(view)) return null;
      const { from, to, empty } = view.state.selection;
      const start = placeOf(view.state.doc, from),
        end = placeOf(view.state.doc, to);
      return empty || !start || !end ? null : { from: start, to: end };
    },
    setCaret(target: CaretTarget, place?: { focus?: boolean; to?: EditorCaret; inText?: boolean }) {
      if (windowing.windowed) {
        // The block may be one not drawn, or not read yet: drawn first.
        const blockId = "line" in target ? lines().find((l) => l.line === target.line)?.id : target.blockId;
        const indexOf = () => {
          for (let i = 0, count = engine.block_count(); i < count; i++) if (engine.block_id(i) === blockId) return i;
          return -1;
        };
        let index = indexOf();
        if (index < 0 && reading) {
          readWhole();
          index = indexOf();
        }
        if (index >= 0) windowing.drawAround(view, index);
      }
      return placeCaret(view, target, () => lines(), place?.focus ?? true, place?.to, place?.inText);
    },
    lines: () => lines(),
    lineOf,
    drawnBlock(blockId: number) {
      const at = blockPos(view.state.doc, blockId);
      const node = at < 0 ? null : view.state.doc.nodeAt(at);
      return node && !isUndrawn(node) ? recordOfNode(node) : null;
    },
    setWordMarks: (list) => marks.set(list),
    showChangedLines: (lines) => view.dispatch(showChangeBars(view.state, lines)),
    pasteContent: (html: string, text: string) => !readOnly() && pasteInto(view, html, text),
    // The line saying the note is pasting shows while the clipboard is still being read, unless
    // it answers at once.
    pasteLater: (content) =>
      pastes.add(async () => {
        const progress = readOnly()
          ? undefined
          : pasteProgress(host, (options.texts ?? ENGLISH_TEXTS).pasting, PASTE_STATUS_DELAY_MS);
        try {
          const pasted = await content;
          if (pasted) await paste(pasted.html, pasted.text, pasted.own, progress);
        } finally {
          progress?.done();
        }
      }),
    caretToPoint(x: number, y: number) {
      const found = view.posAtCoords({ left: x, top: y });
      if (!found) return false;
      view.dispatch(view.state.tr.setSelection(Selection.near(view.state.doc.resolve(found.pos))));
      return true;
    },
    flushChange,
    setTexts(texts: EditorTexts) {
      options.texts = texts;
      // Drawing the blocks anew puts the state's caret on the page.
      readSelection();
      view.setProps({ nodeViews: nodeViews() });
      view.dispatch(view.state.tr.setMeta(decorationsKey, "texts").setMeta("addToHistory", false));
    },
    settled: () => gone ?? pastes.settled().then(flushChange),
    destroy() {
      if (gone) return;
      // Text typed in the last moments (a new note or another tab chosen right after typing) is
      // handed over before the editor goes, not dropped with the pending change.
      flushChange();
      const teardown = () => {
        stopReading();
        cancelAnimationFrame(marksFrame);
        marks.clear();
        view.destroy();
        noteHtml.dispose();
        lineNumbers.dispose();
        engine.free();
        host.remove();
      };
      if (!pastes.busy) {
        gone = Promise.resolve();
        return teardown();
      }
      // A paste still going in, and the keys typed behind it, belong to this note: the editor stays,
      // off the page, until they are in and handed over.
      host.remove();
      gone = pastes
        .settled()
        .then(flushChange)
        .catch((error) => console.error("Could not hand over a paste:", error))
        .finally(teardown);
    },
    ...cellAwareActions(view, editorActions(view, options)),
    command: (name: string) => runCommand(view, name, options),
    formatAtCaret: () => formatAtCaret(view.state),
    selectedTags() {
      const blocks = selectedBlocks(view.state);
      return blocks.length ? tagsOfNode(blocks[0].node) : [];
    },
    recolour(recolouring: RecolourOptions | RecolourOptions[] | RunRecolouring) {
      readWhole();
      const recoloured = (tr: Transaction) => {
        if ("ink" in recolouring) return recolourRuns(tr, recolouring);
        const passes = Array.isArray(recolouring) ? recolouring : [recolouring];
        return passes.reduce((changed, pass) => recolourMarks(tr, pass) || changed, false);
      };
      if (windowing.windowed)
        return changeBlocks(0, engine.block_count(), (state) => {
          const tr = state.tr;
          return recoloured(tr) ? tr : null;
        });
      const tr = view.state.tr;
      if (!recoloured(tr)) return false;
      // One undo step of its own, never gathered with typing.
      view.dispatch(tr.setMeta(OWN_STEP, true));
      return true;
    },
    find: (query: string, matchCase: boolean) => {
      readWhole();
      if (windowing.windowed) {
        const text = (i: number) => (isTextKind(engine.block_kind(i)) ? engine.block_text(i) : noteBlocks.node(i));
        return findInBlocks(engine.block_count(), text, query, matchCase);
      }
      return findText(view.state.doc, query, matchCase);
    },
    showFound: (matches, current) => {
      found = matches.length ? { matches, current } : null;
      const block = matches[current]?.block;
      if (block !== undefined) windowing.drawAround(view, block);
      if (found) paintFound(current);
      else showFound(view, [], -1);
    },
    replace(matches, replacement) {
      readWhole();
      if (readOnly()) return 0;
      if (windowing.windowed) {
        if (!matches.length) return 0;
        const from = Math.min(...matches.map((m) => m.block));
        const to = Math.max(...matches.map((m) => m.block)) + 1;
        // The blocks before `from` are one box, the first node.
        const shift = (from > 0 ? 1 : 0) - from;
        let count = 0;
        changeBlocks(from, to, (state) => {
          const tr = state.tr;
          count = replaceText(
            tr,
            matches.map((m) => ({ ...m, block: m.block + shift })),
            replacement,
          );
          return tr;
        });
        return count;
      }
      const tr = view.state.tr;
      const count = replaceText(tr, matches, replacement);
      // One undo step of its own, never gathered with typing.
      if (tr.docChanged) view.dispatch(tr.setMeta(OWN_STEP, true));
      return count;
    },
    blockTexts() {
      readWhole();
      const texts: string[] = [];
      if (windowing.windowed) {
        for (let i = 0, count = engine.block_count(); i < count; i++)
          texts.push(isTextKind(engine.block_kind(i)) ? engine.block_text(i) : "");
        return texts;
      }
      view.state.doc.forEach((block) => texts.push(block.isTextblock ? recordOfNode(block).text : ""));
      return texts;
    },
    drawnTexts() {
      if (!windowing.windowed) return null;
      const doc = view.state.doc;
      const texts = new Map<number, string>();
      for (const [index, at] of windowing.drawnIndexes(doc)) {
        const block = doc.child(at);
        texts.set(index, block.isTextblock ? recordOfNode(block).text : "");
      }
      return texts;
    },
    setMisspellings,
    showAiChanges(markers, labels, act) {
      if (!windowing.windowed) return view.dispatch(showAiChanges(view.state, markers, labels, act));
      aiShown = markers.length ? [markers, labels, act] : null;
      // The change being looked at is drawn, so that it can be brought into view.
      const current = markers.find((m) => m.current);
      if (current && !windowing.drawnIndexes(view.state.doc).has(current.from))
        windowing.drawAround(view, current.from);
      paintAiChanges(markers, labels, act);
    },
    selectedBlockRange() {
      const { from, to, empty } = view.state.selection;
      if (empty) return null;
      const doc = view.state.doc;
      const first = doc.resolve(from).index(0);
      const last = Math.min(doc.childCount, doc.resolve(to).index(0) + 1);
      return { from: engineIndexOf(doc, first), to: engineIndexOf(doc, last) };
    },
    applyAiChange(from, to, html) {
      readWhole();
      if (readOnly()) return false;
      if (windowing.windowed)
        return changeBlocks(0, engine.block_count(), (state) => replaceBlocks(state, from, to, html));
      const tr = replaceBlocks(view.state, from, to, html);
      if (!tr) return false;
      // One undo step of its own, never gathered with typing.
      view.dispatch(tr.setMeta(OWN_STEP, true));
      return true;
    },
    blockShapes() {
      readWhole();
      const count = engine.block_count();
      const shapes: BlockShapes = {
        kinds: new Uint8Array(count),
        indents: new Uint8Array(count),
        lengths: new Uint32Array(count),
      };
      const read = engine.read_blocks();
      for (let i = 0, f = 0; i < count; i++, f += BLOCK_FIELDS) {
        shapes.kinds[i] = read ? read.fields[f] : engine.block_kind(i);
        shapes.indents[i] = read ? read.fields[f + 1] : engine.block_indent(i);
        shapes.lengths[i] = read ? read.fields[f + 7] : engine.block_text(i).length;
      }
      return shapes;
    },
  };
}

/** The block and offset of a position in the note. */
function placeOf(doc: PmNode, pos: number): EditorCaret | null {
  const index = doc.resolve(pos).index(0);
  const block = doc.maybeChild(Math.min(index, doc.childCount - 1));
  if (!block) return null;
  const start = posOfIndex(doc, index) + 1;
  return { blockId: block.attrs.id, offset: block.isTextblock ? Math.max(0, pos - start) : 0 };
}

/** The position of the block with this id; -1 when the note has none. */
function blockPos(doc: PmNode, blockId: number): number {
  let at = -1;
  doc.forEach((node, pos) => {
    if (at < 0 && node.attrs.id === blockId) at = pos;
  });
  return at;
}

/** The position of a block's offset; null when the block is not in the note or holds no text. */
function textPos(doc: PmNode, blockId: number, offset: number): number | null {
  const at = blockPos(doc, blockId);
  const block = at < 0 ? null : doc.nodeAt(at);
  return block?.isTextblock ? at + 1 + Math.max(0, Math.min(offset, block.content.size)) : null;
}

function placeCaret(
  view: EditorView,
  target: CaretTarget,
  lines: () => { line: number; id: number }[],
  focus: boolean,
  to?: EditorCaret,
  inText = false,
): boolean {
  const blockId = "line" in target ? lines().find((l) => l.line === target.line)?.id : target.blockId;
  const offset = "line" in target ? 0 : (target.offset ?? 0);
  if (!blockId) return false;
  const doc = view.state.doc;
  const at = blockPos(doc, blockId);
  if (at < 0) return false;
  const block = doc.nodeAt(at)!;
  if ("blockId" in target && target.cell) {
    const dom = view.nodeDOM(at);
    return dom instanceof HTMLElement && focusCellOf(view, dom, target.cell);
  }
  const head = to ? textPos(doc, to.blockId, to.offset) : null;
  if ((to || inText) && !block.isTextblock) return false;
  if (to && head === null) return false;
  const anchor = at + 1 + Math.max(0, Math.min(offset, block.content.size));
  const selection = block.isTextblock
    ? TextSelection.create(doc, anchor, head ?? anchor)
    : NodeSelection.create(doc, at);
  view.dispatch(view.state.tr.setSelection(selection).scrollIntoView());
  if (focus) view.focus();
  // Brought to the middle of the view, not just to its edge.
  (view.nodeDOM(at) as HTMLElement | null)?.scrollIntoView?.({ block: "center" });
  return true;
}
