// Random edits of a note's engine document of every kind the editor makes, for tests that follow
// the engine's changes and compare with a reading of the whole note.
import { BlockKind, type BlockDocument } from "../src/blockeditor/engineLoader";
import { parseImportLine } from "../src/blockeditor/importText";
import { encodeImportText, line, type BlockRecord } from "../src/blockeditor/model";
import { generateDocument } from "./roundTrip";

const K = BlockKind;

// A small generator of its own, so that each run of edits is the same.
function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

type Random = { int(n: number): number; seed(): number };

/** The random source of a run of edits, the same for the same seed. */
export function randomOf(seed: number): Random {
  const random = seeded(seed);
  return { int: (n) => Math.floor(random() * n), seed: () => Math.floor(random() * 1e6) };
}

const recordAt = (doc: BlockDocument, i: number): BlockRecord => parseImportLine(doc.block_encoded(i));
const encode = (records: BlockRecord[]) => encodeImportText(records);
// Generated blocks of the kinds `keep` accepts (every kind when none is given).
const generated = (r: Random, size: number, keep: (b: BlockRecord) => boolean = () => true) =>
  generateDocument(r.seed(), size * 3)
    .filter(keep)
    .slice(0, size);

// Each edit as the editor hands it to the engine: a replacement of blocks, an undo or a redo.
const EDITS: [string, (doc: BlockDocument, r: Random) => void][] = [
  [
    "typing in a block",
    (doc, r) => {
      const i = r.int(doc.block_count());
      const b = recordAt(doc, i);
      const at = r.int(b.text.length + 1);
      doc.replace_blocks(i, 1, encode([{ ...b, text: b.text.slice(0, at) + "k" + b.text.slice(at) }]), 1);
    },
  ],
  [
    "Enter splitting a block",
    (doc, r) => {
      const i = r.int(doc.block_count());
      const b = recordAt(doc, i);
      const at = r.int(b.text.length + 1);
      const rest = line(b.kind === K.Table ? K.Paragraph : b.kind, b.text.slice(at), { indent: b.indent });
      doc.replace_blocks(i, 1, encode([{ ...b, text: b.text.slice(0, at), marks: [] }, rest]));
    },
  ],
  [
    "a delete across blocks",
    (doc, r) => {
      const i = r.int(doc.block_count());
      const count = Math.min(2 + r.int(5), doc.block_count() - i);
      const b = recordAt(doc, i);
      const last = recordAt(doc, i + count - 1);
      doc.replace_blocks(i, count, encode([{ ...b, text: b.text.slice(0, 2) + last.text.slice(2), marks: [] }]));
    },
  ],
  [
    "a paste of blocks of every kind",
    (doc, r) => {
      const i = r.int(doc.block_count());
      doc.replace_blocks(i, r.int(3), encode(generated(r, 1 + r.int(40))));
    },
  ],
  [
    "list items made, indented and numbered anew",
    (doc, r) => {
      const i = r.int(doc.block_count());
      const b = recordAt(doc, i);
      const kind = [K.BulletItem, K.OrderedItem, K.TaskItem, K.Paragraph][r.int(4)];
      const attr = kind === K.BulletItem ? ["", "alpha:upper", "alpha:lower"][r.int(3)] : "";
      const listStart = kind === K.OrderedItem && r.int(3) === 0 ? 1 + r.int(9) : 0;
      doc.replace_blocks(i, 1, encode([line(kind, b.text, { id: b.id, indent: r.int(3), attr, listStart })]));
    },
  ],
  [
    "list runs that number and letter on past an empty or indented paragraph",
    (doc, r) => {
      const passed = () => line(K.Paragraph, r.int(2) ? "" : "aside", { indent: r.int(2) ? 0 : 1 + r.int(2) });
      const item = (kind: BlockKind) => line(kind, "item", { attr: kind === K.BulletItem ? "alpha:upper" : "" });
      const kind = r.int(2) ? K.OrderedItem : K.BulletItem;
      doc.replace_blocks(
        r.int(doc.block_count() + 1),
        0,
        encode([item(kind), passed(), item(kind), passed(), item(kind)]),
      );
    },
  ],
  [
    "an emptied paragraph, which lists run through",
    (doc, r) => {
      const i = r.int(doc.block_count());
      doc.replace_blocks(i, 1, encode([line(K.Paragraph, "", { id: recordAt(doc, i).id })]));
    },
  ],
  [
    "tables, pictures and videos put in",
    (doc, r) => {
      const i = r.int(doc.block_count() + 1);
      const kinds: BlockKind[] = [K.Table, K.Image, K.Video];
      doc.replace_blocks(i, 0, encode(generated(r, 1 + r.int(2), (b) => kinds.includes(b.kind))));
    },
  ],
  [
    "a table's cell typed in",
    (doc, r) => {
      const tables = [...Array(doc.block_count()).keys()].filter((i) => doc.block_kind(i) === K.Table);
      if (!tables.length) return;
      const i = tables[r.int(tables.length)];
      const b = recordAt(doc, i);
      const cells = b.table!.cells.map((cell, c) =>
        c === 0 ? { ...cell, lines: cell.lines.map((l, n) => (n === 0 ? { ...l, text: `${l.text}t` } : l)) } : cell,
      );
      doc.replace_blocks(i, 1, encode([{ ...b, table: { ...b.table!, cells } }]));
    },
  ],
  ["undo", (doc) => void doc.undo()],
  ["redo", (doc) => void doc.redo()],
  [
    "everything but one block deleted",
    (doc, r) => {
      if (r.int(8) === 0) doc.replace_blocks(0, doc.block_count(), encode([line(K.Paragraph, "left")]));
    },
  ],
  ["the note opened anew", (doc, r) => r.int(6) === 0 && doc.import_text(encode(generated(r, 30 + r.int(60))))],
];

/**
 * Makes one edit of `doc` of a kind picked at random, and answers its name; the name goes into
 * `made` when the edit changed the note (some are made only now and then when picked).
 */
export function randomEdit(doc: BlockDocument, r: Random, made: Set<string>): string {
  const [name, edit] = EDITS[r.int(EDITS.length)];
  let changed = false;
  const stop = doc.listen(() => (changed = true));
  try {
    edit(doc, r);
  } finally {
    stop();
  }
  if (changed) made.add(name);
  return name;
}

/** The names of every kind of edit, in order, to compare with the ones a run made. */
export const EDIT_NAMES = EDITS.map(([name]) => name).sort();
