// What a note looked like at a moment, for continuing where the user left off: its blocks with
// their line, kind and text, the section each lies in, and a hash that tells two states apart.
import { BlockKind } from "../blockeditor/engineLoader";
import { headingLevel, type BlockRecord } from "../blockeditor/model";
import { readNoteHtml } from "../blockeditor/reader";
import { listNumbers } from "../blockeditor/recordsReader";
import { splitAttr } from "../blockeditor/markerStyle";

interface SnapshotBlock {
  line: number;
  kind: string;
  indent: number;
  text: string;
  style: string;
  task: boolean;
  done: boolean;
  heading: number;
  table: boolean;
  section: string;
  id?: number;
}

export interface Snapshot {
  noteId: string;
  title: string;
  capturedAt: number;
  hash: string;
  blocks: SnapshotBlock[];
}

const KIND_NAMES: Record<number, string> = {
  [BlockKind.Paragraph]: "paragraph",
  [BlockKind.BulletItem]: "bullet",
  [BlockKind.OrderedItem]: "ordered",
  [BlockKind.TaskItem]: "task",
  [BlockKind.Quote]: "quote",
  [BlockKind.Callout]: "callout",
  [BlockKind.Divider]: "divider",
  [BlockKind.CodeBlock]: "code",
  [BlockKind.Image]: "image",
  [BlockKind.Table]: "table",
  [BlockKind.Video]: "video",
  [BlockKind.Tasks]: "tasks",
};

const SECTION_CHARS = 60;

/** The 32-bit FNV-1a hash of the UTF-16 code units of `text`, as 8 lower-case hexadecimal digits. */
export function fnv1a(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, "0");
}

function blockText(record: BlockRecord): string {
  if (!record.table) return record.text;
  return record.table.cells.map((cell) => cell.lines.map((l) => l.text).join(" ")).join(" | ");
}

const cut = (text: string) => (text.length > SECTION_CHARS ? `${text.slice(0, SECTION_CHARS)}…` : text);

/** The section of each block: the nearest heading at or before it, else the nearest numbered line, else
 * the first non-empty text among the block and the next two. */
function sections(records: BlockRecord[], texts: string[], numbers: number[]): string[] {
  let heading = "";
  let numbered = "";
  return records.map((r, i) => {
    if (headingLevel(r.kind) > 0) heading = texts[i].trim();
    else if (r.kind === BlockKind.OrderedItem && texts[i].trim()) numbered = `${numbers[i]}. ${texts[i].trim()}`;
    if (heading) return cut(heading);
    if (numbered) return cut(numbered);
    const next = texts.slice(i, i + 3).find((t) => t.trim());
    return cut(next?.trim() ?? "");
  });
}

/** The snapshot of a note's stored text at `capturedAt`. */
export function takeSnapshot(noteId: string, title: string, html: string, capturedAt: number): Snapshot {
  const records = readNoteHtml(html);
  const texts = records.map(blockText);
  const section = sections(records, texts, listNumbers(records));
  const blocks = records.map((r, i): SnapshotBlock => {
    const level = headingLevel(r.kind);
    const task = r.kind === BlockKind.TaskItem;
    return {
      line: i + 1,
      kind: level > 0 ? `h${level}` : (KIND_NAMES[r.kind] ?? "paragraph"),
      indent: r.indent,
      text: texts[i].replace(/\n/g, " "),
      style: r.attr,
      task,
      done: task && splitAttr(r.attr).base === "1",
      heading: level,
      table: r.kind === BlockKind.Table,
      section: section[i],
      ...(r.id > 0 ? { id: r.id } : {}),
    };
  });
  const hashed = blocks.map((b) => [b.id ?? "", b.kind, b.indent, b.done ? 1 : 0, b.style, b.text].join("\u001f"));
  return { noteId, title, capturedAt, hash: fnv1a(hashed.join("\u001e")), blocks };
}
