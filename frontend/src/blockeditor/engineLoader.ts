// Loads the block-document engine (WebAssembly) and wraps its C interface as `BlockDocument`.
// Text goes in as UTF-8 through the engine's input buffer and comes out as UTF-16.

import { BlockKind } from "./engine/blockKinds";

// The kinds come from the engine's own table (engine/block_kinds.def), written out by the build.
export { BlockKind };

interface EngineExports {
  memory: WebAssembly.Memory;
  _initialize?: () => void;
  engine_input(size: number): number;
  out_len(): number;
  doc_new(): number;
  doc_free(h: number): void;
  import_text(h: number): void;
  block_count(h: number): number;
  block_kind(h: number, i: number): number;
  block_indent(h: number, i: number): number;
  block_align(h: number, i: number): number;
  block_dir(h: number, i: number): number;
  block_id(h: number, i: number): number;
  block_list_start(h: number, i: number): number;
  block_text(h: number, i: number): number;
  block_attr(h: number, i: number): number;
  block_tags(h: number, i: number): number;
  block_mark_count(h: number, i: number): number;
  block_marks_json(h: number, i: number, start: number, end: number): number;
  block_encoded(h: number, i: number): number;
  list_number(h: number, i: number): number;
  blocks_read(h: number): number;
  blocks_read_len(): number;
  blocks_fields(): number;
  blocks_marks(): number;
  blocks_marks_len(): number;
  write_html(h: number): number;
  write_html_len(): number;
  write_html_holes(): number;
  write_html_holes_len(): number;
  table_rows(h: number, i: number): number;
  table_cols(h: number, i: number): number;
  table_cell_attr(h: number, i: number, c: number): number;
  table_cell_line_count(h: number, i: number, c: number): number;
  table_cell_line_kind(h: number, i: number, c: number, l: number): number;
  table_cell_line_indent(h: number, i: number, c: number, l: number): number;
  table_cell_line_dir(h: number, i: number, c: number, l: number): number;
  table_cell_line_attr(h: number, i: number, c: number, l: number): number;
  table_cell_line_text(h: number, i: number, c: number, l: number): number;
  table_cell_line_tags(h: number, i: number, c: number, l: number): number;
  table_cell_line_marks_json(h: number, i: number, c: number, l: number): number;
  replace_blocks(h: number, from: number, count: number, hasBlocks: number, group: number): number;
  undo(h: number): number;
  redo(h: number): number;
  can_undo(h: number): number;
  can_redo(h: number): number;
  change_from(h: number): number;
  change_removed(h: number): number;
  change_inserted(h: number): number;
  break_group(h: number): void;
  history_clear(h: number): void;
  history_export(h: number, maxUndo: number, maxRedo: number): number;
  history_import(h: number): number;
}

let engine: EngineExports | null = null;
let loading: Promise<void> | null = null;
const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-16le");
// UTF-8 reads faster than UTF-16 for the mostly ASCII text of whole notes.
const utf8Decoder = new TextDecoder("utf-8", { ignoreBOM: true });

// The module imports nothing today; these answer the few system calls that standard library code
// could bring in, without giving it anything of the page.
const ENOSYS = 52;
function wasiImports(memory: () => WebAssembly.Memory): WebAssembly.Imports {
  return {
    wasi_snapshot_preview1: {
      proc_exit: (code: number) => {
        throw new Error(`block engine exited with ${code}`);
      },
      fd_write: (_fd: number, iovs: number, count: number, written: number) => {
        const view = new DataView(memory().buffer);
        let total = 0;
        for (let i = 0; i < count; i++) total += view.getUint32(iovs + i * 8 + 4, true);
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close: () => 0,
      fd_seek: () => ENOSYS,
      fd_fdstat_get: () => ENOSYS,
      environ_sizes_get: (count: number, size: number) => {
        const view = new DataView(memory().buffer);
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return 0;
      },
      environ_get: () => 0,
      clock_time_get: (_id: number, _precision: bigint, out: number) => {
        new DataView(memory().buffer).setBigUint64(out, BigInt(Math.round(performance.now() * 1e6)), true);
        return 0;
      },
      random_get: (buf: number, len: number) => {
        crypto.getRandomValues(new Uint8Array(memory().buffer, buf, len));
        return 0;
      },
    },
  };
}

async function instantiate(source: BufferSource | Response): Promise<EngineExports> {
  let exports: EngineExports | null = null;
  const imports = wasiImports(() => exports!.memory);
  let result: WebAssembly.WebAssemblyInstantiatedSource;
  if (source instanceof Response) {
    if ((source.headers.get("content-type") ?? "").split(";")[0].trim() === "application/wasm") {
      result = await WebAssembly.instantiateStreaming(source, imports);
    } else {
      console.warn("block engine: not served as application/wasm, compiling the whole body instead");
      result = await WebAssembly.instantiate(await source.arrayBuffer(), imports);
    }
  } else {
    result = await WebAssembly.instantiate(source, imports);
  }
  exports = result.instance.exports as unknown as EngineExports;
  exports._initialize?.();
  return exports;
}

/** Loads the engine once; later calls wait for the same load. `source` replaces the bundled module (tests). */
export function loadEngine(source?: BufferSource): Promise<void> {
  if (engine) return Promise.resolve();
  if (!loading) {
    loading = (async () => {
      if (source) {
        engine = await instantiate(source);
      } else {
        const { default: url } = await import("./engine/blockeditor_engine_bg.wasm?url");
        engine = await instantiate(await fetch(url));
      }
    })();
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

function requireEngine(): EngineExports {
  if (!engine) throw new Error("The block engine is not loaded");
  return engine;
}

function readOut(e: EngineExports, ptr: number): string {
  const length = e.out_len();
  if (length === 0) return "";
  const units = new Uint16Array(e.memory.buffer, ptr, length);
  // Short texts are the common case (attrs, tags); the decoder is faster only for long ones.
  if (length < 48) return String.fromCharCode.apply(null, units as unknown as number[]);
  return decoder.decode(units);
}

function writeIn(e: EngineExports, text: string): void {
  const room = text.length * 3;
  const ptr = e.engine_input(room);
  const { written } = encoder.encodeInto(text, new Uint8Array(e.memory.buffer, ptr, room));
  e.engine_input(written ?? 0);
}

/** How many numbers `read_blocks` gives a block, and a mark. */
export const BLOCK_FIELDS = 11;
export const MARK_FIELDS = 4;

/** Every top-level block in one read (see `BlockDocument.read_blocks`). */
export interface BlocksRead {
  fields: Float64Array;
  marks: Float64Array;
  texts: string;
}

/**
 * The note HTML of a document's ordinary blocks (see `BlockDocument.write_html`): the page writes
 * blocks [holes[2k], holes[2k + 1]) between pieces k and k + 1.
 */
export interface WrittenHtml {
  pieces: string[];
  holes: number[];
}

export interface BlockChange {
  from: number;
  removed: number;
  inserted: number;
}

/** One note document held by the engine. Call `free` when done with it. */
export class BlockDocument {
  private readonly e: EngineExports;
  private handle: number;

  constructor() {
    this.e = requireEngine();
    this.handle = this.e.doc_new();
  }

  free(): void {
    if (this.handle >= 0) this.e.doc_free(this.handle);
    this.handle = -1;
  }

  private listeners: ((change: BlockChange) => void)[] = [];

  /**
   * Tells `listener` of every change of the blocks, after it (`removed` blocks at `from` became
   * `inserted`), until the answer is called.
   */
  listen(listener: (change: BlockChange) => void): () => void {
    this.listeners = [...this.listeners, listener];
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  private told(change: BlockChange): void {
    for (const listener of this.listeners) listener(change);
  }

  /** Replaces the whole document (and drops its history) with the blocks of an import text. */
  import_text(text: string): void {
    const removed = this.block_count();
    writeIn(this.e, text);
    this.e.import_text(this.handle);
    this.told({ from: 0, removed, inserted: this.block_count() });
  }

  block_count(): number {
    return this.e.block_count(this.handle);
  }
  block_kind(i: number): BlockKind {
    return this.e.block_kind(this.handle, i);
  }
  block_indent(i: number): number {
    return this.e.block_indent(this.handle, i);
  }
  block_align(i: number): number {
    return this.e.block_align(this.handle, i);
  }
  block_dir(i: number): number {
    return this.e.block_dir(this.handle, i);
  }
  block_id(i: number): number {
    return this.e.block_id(this.handle, i) >>> 0;
  }
  block_list_start(i: number): number {
    return this.e.block_list_start(this.handle, i);
  }
  block_text(i: number): string {
    return readOut(this.e, this.e.block_text(this.handle, i));
  }
  block_attr(i: number): string {
    return readOut(this.e, this.e.block_attr(this.handle, i));
  }
  block_tags(i: number): string {
    return readOut(this.e, this.e.block_tags(this.handle, i));
  }
  block_mark_count(i: number): number {
    return this.e.block_mark_count(this.handle, i);
  }
  block_marks_json(i: number, start = 0, end = 0x7fffffff): string {
    return readOut(this.e, this.e.block_marks_json(this.handle, i, start, end));
  }
  /**
   * Every top-level block at once: BLOCK_FIELDS numbers a block (kind, indent, align, dir, id,
   * list start, list number, then the lengths of its text, attr and tags, and its mark count),
   * MARK_FIELDS numbers a mark (kind, start, end, length of its value), and those texts one after
   * another, each block's mark values after its tags. Null when a text holds what the block's own
   * accessors would give otherwise: a lone surrogate or bytes that are not UTF-8 (read as U+FFFD)
   * or a byte order mark.
   */
  read_blocks(): BlocksRead | null {
    const ptr = this.e.blocks_read(this.handle);
    const length = this.e.blocks_read_len();
    const texts = length === 0 ? "" : utf8Decoder.decode(new Uint8Array(this.e.memory.buffer, ptr, length));
    if (texts.includes("\uFFFD") || texts.includes("\uFEFF")) return null;
    const count = this.e.block_count(this.handle);
    const buffer = this.e.memory.buffer;
    return {
      fields: new Float64Array(buffer, this.e.blocks_fields(), count * BLOCK_FIELDS).slice(),
      marks: new Float64Array(buffer, this.e.blocks_marks(), this.e.blocks_marks_len()).slice(),
      texts,
    };
  }
  /**
   * The note HTML of the blocks the engine writes itself (paragraphs, headings, quotes, dividers
   * and runs of list items with plain marks, no tags and no marker styles) in one pass, in pieces
   * around holes where the other blocks belong. A hole of list items holds their whole run, so no
   * list is open at a hole's either end.
   */
  write_html(): WrittenHtml {
    const ptr = this.e.write_html(this.handle);
    const bytes = new Uint8Array(this.e.memory.buffer, ptr, this.e.write_html_len());
    const holes = new Uint32Array(this.e.memory.buffer, this.e.write_html_holes(), this.e.write_html_holes_len());
    const pieces: string[] = [];
    const blocks: number[] = [];
    let at = 0;
    for (let h = 0; h < holes.length; h += 3) {
      pieces.push(utf8Decoder.decode(bytes.subarray(at, holes[h])));
      blocks.push(holes[h + 1], holes[h + 2]);
      at = holes[h];
    }
    pieces.push(utf8Decoder.decode(bytes.subarray(at)));
    return { pieces, holes: blocks };
  }
  /** The block as one line of import text. */
  block_encoded(i: number): string {
    return readOut(this.e, this.e.block_encoded(this.handle, i));
  }
  list_number(i: number): number {
    return this.e.list_number(this.handle, i);
  }
  table_rows(i: number): number {
    return this.e.table_rows(this.handle, i);
  }
  table_cols(i: number): number {
    return this.e.table_cols(this.handle, i);
  }
  table_cell_attr(i: number, c: number): string {
    return readOut(this.e, this.e.table_cell_attr(this.handle, i, c));
  }
  table_cell_line_count(i: number, c: number): number {
    return this.e.table_cell_line_count(this.handle, i, c);
  }
  table_cell_line_kind(i: number, c: number, l: number): BlockKind {
    return this.e.table_cell_line_kind(this.handle, i, c, l);
  }
  table_cell_line_indent(i: number, c: number, l: number): number {
    return this.e.table_cell_line_indent(this.handle, i, c, l);
  }
  table_cell_line_dir(i: number, c: number, l: number): number {
    return this.e.table_cell_line_dir(this.handle, i, c, l);
  }
  table_cell_line_attr(i: number, c: number, l: number): string {
    return readOut(this.e, this.e.table_cell_line_attr(this.handle, i, c, l));
  }
  table_cell_line_text(i: number, c: number, l: number): string {
    return readOut(this.e, this.e.table_cell_line_text(this.handle, i, c, l));
  }
  table_cell_line_tags(i: number, c: number, l: number): string {
    return readOut(this.e, this.e.table_cell_line_tags(this.handle, i, c, l));
  }
  table_cell_line_marks_json(i: number, c: number, l: number): string {
    return readOut(this.e, this.e.table_cell_line_marks_json(this.handle, i, c, l));
  }

  /**
   * Replaces `count` blocks at `from` by the blocks of `importText` (none when null), recording
   * the inverse for undo. Edits with the same non-zero `group` in a row make one undo step.
   */
  replace_blocks(from: number, count: number, importText: string | null, group = 0): boolean {
    if (importText !== null) writeIn(this.e, importText);
    return this.changed(this.e.replace_blocks(this.handle, from, count, importText === null ? 0 : 1, group) === 1);
  }
  undo(): boolean {
    return this.changed(this.e.undo(this.handle) === 1);
  }
  redo(): boolean {
    return this.changed(this.e.redo(this.handle) === 1);
  }
  private changed(done: boolean): boolean {
    if (done) this.told(this.last_change());
    return done;
  }
  can_undo(): boolean {
    return this.e.can_undo(this.handle) === 1;
  }
  can_redo(): boolean {
    return this.e.can_redo(this.handle) === 1;
  }
  /** What the last edit, undo or redo changed. */
  last_change(): BlockChange {
    return {
      from: this.e.change_from(this.handle),
      removed: this.e.change_removed(this.handle),
      inserted: this.e.change_inserted(this.handle),
    };
  }
  break_group(): void {
    this.e.break_group(this.handle);
  }
  clear_history(): void {
    this.e.history_clear(this.handle);
  }
  /** The history as text ("PEMRO-HISTORY 2" …), keeping the newest `maxUndo` and `maxRedo` steps. */
  export_history(maxUndo: number, maxRedo: number): string {
    return readOut(this.e, this.e.history_export(this.handle, maxUndo, maxRedo));
  }
  /** False, keeping the current history, when the text was not exported for this document. */
  import_history(text: string): boolean {
    writeIn(this.e, text);
    return this.e.history_import(this.handle) === 1;
  }
}
