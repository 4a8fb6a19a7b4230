// Editable forms of Table and Tasks blocks. Each edit replaces the block's fields in one
// transaction, so the engine mirrors it as one undoable change; inputs keep their own keys.
import type { Node as PmNode } from "prosemirror-model";
import { Selection, TextSelection } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { schema } from "./schema";
import { encodeBlock, type BlockRecord } from "./model";
import { parseImportLine } from "./importText";
import { showAssetImage } from "./mediaData";
import { debugLog, isDebugOn } from "./diagnostics";
import { recordsReader } from "./recordsReader";
import {
  addColumn,
  addRow,
  cellLook,
  cellText,
  hasHeader,
  isBorderless,
  nextCell,
  removeColumn,
  removeRow,
  setCellLines,
  toggleHeader,
} from "./tableEdit";
import { CellEditor, cellFocused, type CellExit } from "./cellEditor";

type CellPlace = Parameters<CellEditor["focus"]>[0];
import { parseTasksData, type TasksData } from "./tasksData";
import type { DateFieldPort, TaskTimerPort } from "./types";
import {
  addStep,
  addTask,
  applyTimerActions,
  removeStep,
  setStepDone,
  setStepText,
  setTaskDone,
  setTaskDue,
  setTaskTitle,
  setTasksTitle,
} from "./tasksEdit";
import { tableHtml } from "./writer";
import { normaliseColour } from "./storedNotes";
import { textDirection } from "./textDirection";
import type { EditorTexts } from "./editorTexts";

/** Marks a transaction that carries text typed into a form field. */
export const FORM_TYPING = "be-form-typing";

/** Marks a field whose text reaches the note only on Enter or on leaving it: undo there is the field's own. */
const OWN_UNDO = "data-own-undo";

/** Whether undo pressed at `element` is the field's own rather than the note's. */
export function keepsOwnUndo(element: Element): boolean {
  return element.closest(`[${OWN_UNDO}]`) !== null;
}

/** Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y (Cmd on a Mac). */
function isHistoryKey(event: Event): boolean {
  if (event.type !== "keydown") return false;
  const key = event as KeyboardEvent;
  const letter = key.key.toLowerCase();
  return (key.ctrlKey || key.metaKey) && !key.altKey && (letter === "z" || (letter === "y" && !key.shiftKey));
}

function safeHref(href: string): boolean {
  return /^(https?:|mailto:|tel:|#|\/|pemro:)/i.test(href.trim());
}

function button(label: string, title: string, className: string, run: () => void): HTMLButtonElement {
  const b = document.createElement("button");
  b.type = "button";
  b.className = className;
  b.textContent = label;
  b.title = title;
  b.addEventListener("mousedown", (event) => event.preventDefault());
  b.addEventListener("click", run);
  return b;
}

function textInput(className: string, value: string, placeholder: string, readOnly: boolean): HTMLInputElement {
  const input = document.createElement("input");
  input.type = "text";
  input.className = className;
  input.value = value;
  input.placeholder = placeholder;
  input.readOnly = readOnly;
  input.spellcheck = true;
  // Each field reads in its own text's direction, whatever the interface language.
  input.dir = "auto";
  return input;
}

abstract class FormView implements NodeView {
  dom: HTMLElement;
  /** The field value this view last showed or wrote; an update carrying it needs no new render. */
  protected shown = "";

  constructor(
    protected node: PmNode,
    protected view: EditorView,
    protected getPos: () => number | undefined,
    protected readOnly: boolean,
    protected texts: EditorTexts,
    protected resolveAsset?: (ref: string) => Promise<string>,
  ) {
    this.dom = document.createElement("div");
    this.dom.contentEditable = "false";
    // Ctrl+Enter goes on in a new paragraph below the block, Ctrl+End to the end of the note and
    // Ctrl+Home to its start: the keyboard never stays caught in a block's fields, even in a block
    // that ends the note. A field of several lines first takes Ctrl+End and Ctrl+Home to its own
    // end and start, as any text box does.
    this.dom.addEventListener("keydown", (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      if (event.key !== "Enter" && event.key !== "End" && event.key !== "Home") return;
      // A table cell of several lines took the key to its own end or start.
      if (event.key !== "Enter" && event.defaultPrevented) return;
      const field = event.target;
      if (event.key === "End" && field instanceof HTMLTextAreaElement && field.selectionEnd < field.value.length)
        return;
      if (event.key === "Home" && field instanceof HTMLTextAreaElement && field.selectionStart > 0) return;
      event.preventDefault();
      if (event.key === "Enter") this.leaveBelow(true);
      else if (event.key === "End") this.leaveToEnd();
      else this.leaveToStart(event);
    });
  }

  /** Puts the caret in the block after this one, in a new paragraph when `always` or when none follows. */
  protected leaveBelow(always = false): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    const after = pos + this.node.nodeSize;
    const tr = this.view.state.tr;
    if (!this.readOnly && (always || !tr.doc.nodeAt(after))) tr.insert(after, schema.nodes.paragraph.create());
    if (!tr.doc.nodeAt(after)) return;
    this.view.focus();
    this.view.dispatch(tr.setSelection(Selection.near(tr.doc.resolve(after))).scrollIntoView());
  }

  /** Puts the caret in the block before this one, when there is one. */
  protected leaveAbove(): void {
    const pos = this.getPos();
    if (pos === undefined || pos === 0) return;
    const tr = this.view.state.tr;
    this.view.focus();
    this.view.dispatch(tr.setSelection(Selection.near(tr.doc.resolve(pos - 1), -1)).scrollIntoView());
  }

  /** The caret to the end of the note; a note that ends with a block of fields gets a paragraph to end in. */
  protected leaveToEnd(): void {
    const tr = this.view.state.tr;
    const last = tr.doc.lastChild;
    if (last && !last.isTextblock && !this.readOnly) tr.insert(tr.doc.content.size, schema.nodes.paragraph.create());
    this.view.focus();
    this.view.dispatch(tr.setSelection(TextSelection.atEnd(tr.doc)).scrollIntoView());
  }

  /**
   * The caret to the start of the note, as Ctrl+Home in the note's own text puts it (a note drawn
   * near the view only draws its first line first); never a change to the note.
   */
  protected leaveToStart(event: KeyboardEvent): void {
    this.view.focus();
    if (this.view.someProp("handleKeyDown", (handle) => handle(this.view, event))) return;
    const { doc } = this.view.state;
    const start = Selection.findFrom(doc.resolve(0), 1, true) ?? Selection.atStart(doc);
    this.view.dispatch(this.view.state.tr.setSelection(start).scrollIntoView());
  }

  protected abstract field(node: PmNode): string;
  protected abstract render(): void;
  /** The block's own texts in reading order, which set its direction when it has none of its own. */
  protected abstract ownTexts(): string[];

  // A block set to a direction keeps it; any other reads as its first letter does, never as the
  // labels of its buttons (which follow the interface language), and an empty one as the note.
  protected showDirection(): void {
    const set = this.node.attrs.dir === 2 ? "rtl" : this.node.attrs.dir === 1 ? "ltr" : textDirection(this.ownTexts());
    if (set) this.dom.dir = set;
    else this.dom.removeAttribute("dir");
  }

  update(node: PmNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    if (this.field(node) !== this.shown) this.render();
    return true;
  }

  stopEvent(event: Event): boolean {
    const target = event.target as Element | null;
    const control = target?.closest?.(
      "input, textarea, button, .be-task-check, .be-step-check, .be-task-due, .be-cell-editor",
    );
    if (!control) return false;
    // Undo and redo are the note's, whose history holds the form's edits and its typing; only a
    // field that hands its text over later keeps the field's own.
    return !(isHistoryKey(event) && !keepsOwnUndo(control));
  }

  ignoreMutation(): boolean {
    return true;
  }

  /** `typed` for text typed into one of the form's fields: gathered into one undo step like typing. */
  protected commit(attrs: Record<string, unknown>, shown: string, typed = false): void {
    const pos = this.getPos();
    if (pos === undefined || this.readOnly) return;
    this.shown = shown;
    const tr = this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, ...attrs });
    this.view.dispatch(typed ? tr.setMeta(FORM_TYPING, true) : tr);
    this.showDirection();
  }
}

export class TableView extends FormView {
  private current = 0;
  private cells: CellEditor[] = [];

  constructor(
    node: PmNode,
    view: EditorView,
    getPos: () => number | undefined,
    readOnly: boolean,
    texts: EditorTexts,
    resolveAsset?: (ref: string) => Promise<string>,
  ) {
    super(node, view, getPos, readOnly, texts, resolveAsset);
    this.render();
  }

  protected field(node: PmNode): string {
    return node.attrs.record;
  }

  private record(): BlockRecord {
    return parseImportLine(this.node.attrs.record);
  }

  protected ownTexts(): string[] {
    return (this.record().table?.cells ?? []).map(cellText);
  }

  private write(next: BlockRecord, focus: number | null, typed = false): void {
    if (focus !== null) this.current = focus;
    const record = encodeBlock(next);
    if (record === this.node.attrs.record) return;
    // A changed grid is rendered anew; a typed cell is already on screen.
    const before = this.record().table;
    const sameGrid =
      next.table?.rows === before?.rows && next.table?.cols === before?.cols && next.attr === this.node.attrs.attr;
    if (next.table?.rows !== before?.rows)
      debugLog("tableRowDebug", () => ({ block: this.getPos(), rows: [before?.rows, next.table?.rows], focus }));
    debugLog("tableHistoryDebug", () => ({ block: this.getPos(), typed, sameGrid, undoStep: !typed }));
    this.commit({ record, attr: next.attr }, sameGrid ? record : "", typed);
  }

  // A table drawn anew loses its sideways scroll, and the note may move under it: both are noted.
  private watchScrollJump(): void {
    const left = this.dom.querySelector(".be-table-scroll")?.scrollLeft ?? 0;
    const scroller = this.dom.closest(".editor-scroll");
    const top = scroller?.scrollTop ?? 0;
    requestAnimationFrame(() => {
      const leftAfter = this.dom.querySelector(".be-table-scroll")?.scrollLeft ?? 0;
      const topAfter = scroller?.scrollTop ?? 0;
      if (left !== leftAfter || top !== topAfter)
        debugLog("tableScrollJumpDebug", () => ({
          block: this.getPos(),
          left: [left, leftAfter],
          top: [top, topAfter],
        }));
    });
  }

  private focusCell(cell: number, at: CellPlace = "end"): void {
    this.current = cell;
    this.cells[cell]?.focus(at);
  }

  private dropCells(): void {
    for (const cell of this.cells) cell.destroy();
    this.cells = [];
    cellFocused(this.view, null);
  }

  destroy(): void {
    this.dropCells();
  }

  /** Tab and Shift+Tab go to the next and previous cell, the arrows from a cell's first or last line to the cell above or below. */
  private leaveCell(c: number, exit: CellExit): void {
    const t = this.record().table;
    if (!t) return;
    if (exit === "next" || exit === "previous") {
      const next = nextCell(t, c, exit === "previous");
      if (next !== null) this.focusCell(next);
      // Tab in the last cell adds a row and goes on in its first cell, as in any table editor.
      else if (exit === "next") this.write(addRow(this.record(), t.rows), t.rows * t.cols);
      return;
    }
    const next = c + (exit === "down" ? t.cols : -t.cols);
    if (next >= 0 && next < t.rows * t.cols) this.focusCell(next, exit === "down" ? "start" : "end");
    else if (exit === "down") this.leaveBelow();
    else this.leaveAbove();
  }

  protected render(): void {
    const { node, dom } = this;
    this.shown = node.attrs.record;
    const r = this.record();
    const t = r.table;
    dom.className = "be-block be-table";
    dom.classList.toggle("be-borderless", isBorderless(r));
    this.showDirection();
    const hadFocus = dom.contains(dom.ownerDocument.activeElement);
    // The caret of the cell being edited goes back where it was once the cells are drawn anew.
    const focused = this.cells.findIndex((cell) => cell.view.hasFocus());
    const caret = focused >= 0 ? this.cells[focused].caret() : null;
    this.dropCells();
    if (isDebugOn("tableScrollJumpDebug")) this.watchScrollJump();
    dom.replaceChildren();
    if (!t) return;
    if (!this.readOnly) {
      const tools = document.createElement("div");
      tools.className = "be-table-tools";
      const row = () => Math.floor(this.current / t.cols);
      const col = () => this.current % t.cols;
      const x = this.texts;
      tools.append(
        button(x.tableAddRow, x.tableAddRowHint, "be-table-add-row", () =>
          this.write(addRow(this.record(), row() + 1), (row() + 1) * t.cols + col()),
        ),
        button(x.tableRemoveRow, x.tableRemoveRowHint, "be-table-remove-row", () =>
          this.write(removeRow(this.record(), row()), Math.max(0, row() - 1) * t.cols + col()),
        ),
        button(x.tableAddColumn, x.tableAddColumnHint, "be-table-add-col", () =>
          this.write(addColumn(this.record(), col() + 1), row() * (t.cols + 1) + col() + 1),
        ),
        button(x.tableRemoveColumn, x.tableRemoveColumnHint, "be-table-remove-col", () =>
          this.write(removeColumn(this.record(), col()), row() * (t.cols - 1) + Math.max(0, col() - 1)),
        ),
        button(x.tableHeader, x.tableHeaderHint, "be-table-header", () =>
          this.write(toggleHeader(this.record()), this.current),
        ),
      );
      tools.querySelector(".be-table-header")?.setAttribute("aria-pressed", String(hasHeader(r)));
      dom.append(tools);
    }
    const holder = document.createElement("div");
    holder.className = "be-table-scroll";
    // The writer escapes every text and attribute; links are made inert here.
    holder.innerHTML = tableHtml(recordsReader([r]), 0);
    for (const a of Array.from(holder.querySelectorAll("a")))
      if (!safeHref(a.getAttribute("href") ?? "")) a.removeAttribute("href");
    for (const img of Array.from(holder.querySelectorAll("img"))) {
      const src = img.getAttribute("src") ?? "";
      if (src.startsWith("asset://")) {
        img.removeAttribute("src");
        showAssetImage(img, src, this.resolveAsset);
      } else if (!/^(https?:|data:image\/)/i.test(src)) {
        img.removeAttribute("src");
      }
    }
    // Header and body cells come out in row-major order; each is a small editor of its lines.
    Array.from(holder.querySelectorAll<HTMLElement>("th, td")).forEach((el, c) => {
      showCellLook(el, t.cells[c].attr);
      el.addEventListener("mousedown", () => (this.current = c));
      if (this.readOnly) return;
      el.replaceChildren();
      const cell = new CellEditor(
        el,
        t.cells[c].lines,
        {
          changed: (lines, typed) => this.write(setCellLines(this.record(), c, lines), null, typed),
          leave: (exit) => this.leaveCell(c, exit),
        },
        { text: "", texts: this.texts, resolveAsset: this.resolveAsset },
      );
      cell.view.dom.dataset.cell = String(c);
      cell.view.dom.addEventListener("focus", () => {
        this.current = c;
        cellFocused(this.view, cell);
      });
      this.cells.push(cell);
    });
    dom.append(holder);
    if (hadFocus) {
      const target = Math.min(this.current, t.rows * t.cols - 1);
      this.focusCell(target, target === focused && caret ? caret : "start");
    }
    if (isDebugOn("tableColFitDebug"))
      requestAnimationFrame(() =>
        debugLog("tableColFitDebug", () => ({
          block: this.getPos(),
          cols: t.cols,
          width: holder.clientWidth,
          needed: holder.scrollWidth,
          fits: holder.scrollWidth <= holder.clientWidth,
        })),
      );
  }
}

const CELL_ALIGN = ["", "left", "center", "right", "justify"];

/** A cell drawn with its own alignment and shading. */
function showCellLook(el: HTMLElement, attr: string): void {
  const { align, shading } = cellLook(attr);
  if (align) el.style.textAlign = CELL_ALIGN[align];
  const colour = shading && normaliseColour(shading);
  if (colour) el.style.backgroundColor = colour;
}

export class TasksView extends FormView {
  private timers: TaskTimerPort | null;
  private onReminder: ((blockId: number, taskId: string, taskTitle: string) => void) | null;
  private onTemplate: ((attr: string) => void) | null;
  private stopWatching = () => {};
  private tick: ReturnType<typeof setInterval> | null = null;
  /** The task whose timer-length form is open. */
  private timerFormFor: string | null = null;
  /** The running timer this view last drew, to redraw only when it changes. */
  private timerShown = "null";
  private dateField: DateFieldPort | null;
  /** Takes away the date fields drawn last. */
  private unmountDates: (() => void)[] = [];

  constructor(
    node: PmNode,
    view: EditorView,
    getPos: () => number | undefined,
    readOnly: boolean,
    texts: EditorTexts,
    timers?: TaskTimerPort,
    onReminder?: (blockId: number, taskId: string, taskTitle: string) => void,
    dateField?: DateFieldPort,
    onTemplate?: (attr: string) => void,
  ) {
    super(node, view, getPos, readOnly, texts);
    this.timers = readOnly ? null : (timers ?? null);
    this.onReminder = readOnly ? null : (onReminder ?? null);
    this.onTemplate = readOnly ? null : (onTemplate ?? null);
    this.dateField = readOnly ? null : (dateField ?? null);
    this.render();
    if (this.timers) {
      // Store changes arrive while the store is notifying; the block answers after it.
      const changed = () => queueMicrotask(() => this.timersChanged());
      this.stopWatching = this.timers.subscribe(changed);
      changed();
    }
  }

  destroy(): void {
    this.stopWatching();
    if (this.tick !== null) clearInterval(this.tick);
    this.tick = null;
    this.takeDatesAway();
  }

  private takeDatesAway(): void {
    const unmount = this.unmountDates;
    this.unmountDates = [];
    // Not while the editor is drawing: the fields go once it has finished.
    queueMicrotask(() => unmount.forEach((take) => take()));
  }

  /** A task's due date: the interface's date field with its calendar, else a text field. */
  private dueField(task: { due?: string }, t: number): HTMLElement {
    const x = this.texts;
    const port = this.dateField;
    if (port) {
      const host = document.createElement("span");
      host.className = "be-task-due";
      host.setAttribute(OWN_UNDO, "");
      this.unmountDates.push(
        port.mount(host, task.due ?? "", x.taskDueLabel, (value) => {
          const next = setTaskDue(this.data(), t, value);
          if (next) this.write(next, false);
        }),
      );
      return host;
    }
    const due = textInput("be-task-due", task.due ?? "", x.taskDue, this.readOnly);
    due.title = x.taskDueHint;
    this.onCommit(due, () => {
      const next = setTaskDue(this.data(), t, due.value.trim());
      due.setAttribute("aria-invalid", String(next === null));
      if (next) this.write(next, false);
    });
    return due;
  }

  private blockId(): number {
    return Number(this.node.attrs.id) || 0;
  }

  /** Writes the timer steps queued for this block into its data, else redraws a changed timer. */
  private timersChanged(): void {
    const timers = this.timers;
    const id = this.blockId();
    if (!timers || id === 0 || this.getPos() === undefined) return;
    const actions = timers.take(id);
    if (actions.length > 0) {
      const next = applyTimerActions(this.data(), actions);
      const attr = JSON.stringify(next);
      if (attr !== this.node.attrs.attr) this.commit({ attr }, "");
      this.render();
    } else if (JSON.stringify(timers.running(id)) !== this.timerShown) {
      this.render();
    }
  }

  private timerControls(task: TasksData["tasks"][number], row: HTMLElement): HTMLElement | null {
    const timers = this.timers;
    if (!timers) return null;
    const x = this.texts;
    const running = timers.running(this.blockId());
    if (running && running.taskId === task.id) {
      const clock = document.createElement("span");
      clock.className = "be-timer-clock";
      const paused = running.pausedAt !== null;
      const show = () => {
        const elapsed = Math.max(0, (running.pausedAt ?? timers.now()) - running.startedAt - running.pausedMs);
        clock.textContent =
          timers.formatClock(elapsed) + (running.plannedMs ? ` / ${timers.formatClock(running.plannedMs)}` : "");
        clock.dataset.timerState = paused
          ? "paused"
          : running.plannedMs && elapsed >= running.plannedMs
            ? "up"
            : "running";
      };
      show();
      if (!paused) this.tick = setInterval(show, 1000);
      row.append(
        clock,
        button(
          paused ? x.timerResume : x.timerPause,
          paused ? x.timerResumeHint : x.timerPauseHint,
          "be-timer-pause",
          () => (paused ? timers.resume() : timers.pause()),
        ),
        button(x.timerStop, x.timerStopHint, "be-timer-stop", () => timers.stop()),
      );
      return null;
    }
    if (task.tookMs) {
      const took = document.createElement("span");
      took.className = "be-timer-took";
      took.title = x.timerTook;
      took.textContent = timers.formatClock(task.tookMs);
      row.append(took);
    }
    row.append(
      button("⏱", x.timerOpenHint, "be-timer-open", () => {
        this.timerFormFor = this.timerFormFor === task.id ? null : task.id;
        this.render();
        this.dom.querySelector<HTMLInputElement>(".be-timer-length")?.focus();
      }),
    );
    if (this.timerFormFor !== task.id) return null;
    const form = document.createElement("div");
    form.className = "be-timer-form";
    const length = textInput("be-timer-length", "", x.timerLength, false);
    length.spellcheck = false;
    length.setAttribute(OWN_UNDO, "");
    const start = () => {
      const planned = timers.parseLength(length.value);
      length.setAttribute("aria-invalid", String(planned === undefined));
      if (planned === undefined || this.blockId() === 0) return;
      this.timerFormFor = null;
      timers.start(this.blockId(), task.id, task.title, planned);
    };
    length.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        start();
      } else if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        this.timerFormFor = null;
        this.render();
      }
    });
    form.append(
      length,
      button(x.timerStart, x.timerStartHint, "be-timer-start", start),
      button(x.timerCancel, x.timerCancelHint, "be-timer-cancel", () => {
        this.timerFormFor = null;
        this.render();
      }),
    );
    return form;
  }

  protected field(node: PmNode): string {
    return node.attrs.attr;
  }

  private data(): TasksData {
    return parseTasksData(this.node.attrs.attr);
  }

  protected ownTexts(): string[] {
    const data = this.data();
    return [data.title, ...data.tasks.flatMap((t) => [t.title, t.description, ...t.steps.map((s) => s.text)])];
  }

  /** `rerender` for changes to the form's shape; typed text is already on screen. */
  private write(next: TasksData, rerender: boolean, typed = false): void {
    const attr = JSON.stringify(next);
    if (attr === this.node.attrs.attr) return;
    this.commit({ attr }, rerender ? "" : attr, typed);
  }

  /** A tick box; `selector` finds it again after the form is drawn anew, so the focus stays on it. */
  private check(className: string, done: boolean, selector: string, toggle: () => void): HTMLElement {
    const check = document.createElement("span");
    check.className = className;
    check.dataset.checked = String(done);
    check.setAttribute("role", "checkbox");
    check.setAttribute("aria-checked", String(done));
    if (!this.readOnly) check.tabIndex = 0;
    check.addEventListener("mousedown", (event) => {
      event.preventDefault();
      toggle();
    });
    check.addEventListener("keydown", (event) => {
      if (event.key !== " " && event.key !== "Enter") return;
      event.preventDefault();
      this.focusAfter = selector;
      toggle();
    });
    return check;
  }

  /** Saves a text field as it is typed, so a tick or a button pressed right after keeps the text. */
  private onTyped(input: HTMLInputElement, save: (typed: boolean) => void): void {
    input.addEventListener("input", () => save(true));
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        save(false);
      }
    });
  }

  private onCommit(input: HTMLInputElement, save: () => void): void {
    input.setAttribute(OWN_UNDO, "");
    input.addEventListener("change", save);
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        save();
      }
    });
  }

  protected render(): void {
    const { node, dom } = this;
    this.shown = node.attrs.attr;
    const data = this.data();
    const ro = this.readOnly;
    const x = this.texts;
    dom.className = "be-block be-tasks";
    // Found by a timer's block and task when the task is opened from its alert.
    if (this.blockId()) dom.dataset.blockId = String(this.blockId());
    this.showDirection();
    if (node.attrs.indent) dom.dataset.indent = String(node.attrs.indent);
    this.takeDatesAway();
    dom.replaceChildren();
    if (this.tick !== null) clearInterval(this.tick);
    this.tick = null;
    this.timerShown = JSON.stringify(this.timers?.running(this.blockId()) ?? null);
    const title = textInput("be-tasks-title", data.title, x.tasksTitle, ro);
    this.onTyped(title, (typed) => this.write(setTasksTitle(this.data(), title.value), false, typed));
    const keep = this.onTemplate;
    if (keep) {
      const head = document.createElement("div");
      head.className = "be-tasks-head";
      head.append(
        title,
        button("☆", x.tasksTemplateHint, "be-tasks-template", () => keep(JSON.stringify(this.data()))),
      );
      head.lastElementChild?.setAttribute("aria-label", x.tasksTemplateHint);
      dom.append(head);
    } else dom.append(title);
    data.tasks.forEach((task, t) => {
      const row = document.createElement("div");
      row.className = "be-task-row";
      row.dataset.taskId = task.id;
      row.dataset.checked = String(task.done);
      const label = textInput("be-task-title", task.title, x.taskTitle, ro);
      this.onTyped(label, (typed) => this.write(setTaskTitle(this.data(), t, label.value), false, typed));
      const due = this.dueField(task, t);
      const taskCheck = `.be-task-row[data-task-id="${task.id}"] .be-task-check`;
      row.append(
        this.check("be-task-check", task.done, taskCheck, () =>
          this.write(setTaskDone(this.data(), t, !task.done), true),
        ),
        label,
        due,
      );
      if (!ro) {
        row.append(
          button(x.stepAdd, x.stepAddHint, "be-step-add", () => {
            this.focusAfter = `.be-step-text[data-task="${t}"][data-step="${this.data().tasks[t]?.steps.length ?? 0}"]`;
            this.write(addStep(this.data(), t), true);
          }),
        );
      }
      const remind = this.onReminder;
      if (remind && this.blockId() !== 0) {
        row.append(
          button("🔔", x.taskRemindHint, "be-task-remind", () =>
            remind(this.blockId(), task.id, this.data().tasks[t]?.title ?? task.title),
          ),
        );
      }
      const timerForm = this.timerControls(task, row);
      dom.append(row);
      if (timerForm) dom.append(timerForm);
      task.steps.forEach((step, s) => {
        const stepRow = document.createElement("div");
        stepRow.className = "be-step-row";
        stepRow.dataset.checked = String(step.done);
        const text = textInput("be-step-text", step.text, x.stepText, ro);
        text.dataset.task = String(t);
        text.dataset.step = String(s);
        this.onTyped(text, (typed) => this.write(setStepText(this.data(), t, s, text.value), false, typed));
        stepRow.dataset.stepId = step.id;
        const stepCheck = `.be-step-row[data-step-id="${step.id}"] .be-step-check`;
        stepRow.append(
          this.check("be-step-check", step.done, stepCheck, () =>
            this.write(setStepDone(this.data(), t, s, !step.done), true),
          ),
          text,
        );
        if (!ro)
          stepRow.append(
            button("×", x.stepRemoveHint, "be-step-remove", () => this.write(removeStep(this.data(), t, s), true)),
          );
        dom.append(stepRow);
      });
    });
    if (!ro) {
      dom.append(
        button(x.taskAdd, x.taskAddHint, "be-task-add", () => {
          this.focusAfter = ".be-task-row:last-of-type .be-task-title";
          this.write(addTask(this.data()), true);
        }),
      );
    }
    // A freshly added step or task is where typing goes next.
    if (this.focusAfter) dom.querySelector<HTMLElement>(this.focusAfter)?.focus();
    this.focusAfter = null;
  }

  private focusAfter: string | null = null;
}
