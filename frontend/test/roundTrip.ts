// A seeded generator of note documents that the writer and reader must carry through unchanged:
// every block kind, mark, list style, marker style, table line kind and Tasks form.
import { BlockKind } from "../src/blockeditor/engineLoader";
import { FONT_KEYS } from "../src/blockeditor/fonts";
import { joinAttr, type MarkerStyle } from "../src/blockeditor/markerStyle";
import { HEADING_KINDS, MarkKind, line, type BlockRecord, type LineRecord, type Mark } from "../src/blockeditor/model";

/** A small deterministic random source (mulberry32). */
function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = [
  "note",
  "a",
  "<b>",
  "x & y",
  '"quoted"',
  "it's",
  "مرحبا",
  "ünï",
  "  two  spaces",
  "tab\there",
  "😀",
  "#1",
  "\\path",
];
const COLOURS = ["rgb(194, 112, 61)", "rgb(255, 243, 163)", "rgba(0, 0, 255, 0.5)", "rgb(0, 0, 0)"];
const TAGS = ["important", "idea", "study", "my-tag", "x_1"];
const LINKS = ["https://example.com/?a=1&b='2'", "pemro://guide/step_1", "pemro://note/n1/block/3", "mailto:a@b.de"];

export function generateDocument(seed: number, size = 30): BlockRecord[] {
  const random = seeded(seed);
  const int = (n: number) => Math.floor(random() * n);
  const pick = <T>(items: readonly T[]): T => items[int(items.length)];
  const chance = (p: number) => random() < p;
  let nextId = 1;

  const text = (allowBreaks: boolean, allowEmpty = true): string => {
    if (allowEmpty && chance(0.1)) return "";
    const words = Array.from({ length: 1 + int(5) }, () => pick(WORDS));
    let t = words.join(" ");
    if (allowBreaks && chance(0.2)) t = `${t}\n${pick(WORDS)}`;
    return t;
  };
  // Marks stay off the halves of a surrogate pair and may nest or overlap.
  const marks = (t: string): Mark[] => {
    const units = [...t].reduce<number[]>((acc, ch) => [...acc, acc[acc.length - 1] + ch.length], [0]);
    const out: Mark[] = [];
    if (units.length < 2) return out;
    for (let n = int(4); n > 0; n--) {
      const a = pick(units);
      const b = pick(units);
      if (a === b) continue;
      const k = int(10) as MarkKind;
      const v =
        k === MarkKind.Bold
          ? pick(["", "500", "700", "900"])
          : k === MarkKind.Link
            ? pick(LINKS)
            : k === MarkKind.Color || k === MarkKind.Highlight
              ? pick(COLOURS)
              : k === MarkKind.FontSize
                ? `${10 + int(30)}px`
                : k === MarkKind.FontFamily
                  ? pick(FONT_KEYS)
                  : "";
      if (out.some((m) => m.k === k)) continue;
      out.push({ k, s: Math.min(a, b), e: Math.max(a, b), v });
    }
    return out;
  };
  const tags = () => (chance(0.2) ? TAGS.filter(() => chance(0.4)) : []);
  const markerStyle = (): MarkerStyle =>
    chance(0.3)
      ? {
          c: chance(0.5) ? pick(["#f00", "red", "rgb(1, 2, 3)"]) : undefined,
          s: chance(0.4) ? 8 + int(60) : undefined,
          hd: chance(0.3) ? 1 + int(6) : undefined,
          b: chance(0.3) || undefined,
          i: chance(0.3) || undefined,
          f: chance(0.2) ? pick(FONT_KEYS) : undefined,
        }
      : {};
  const common = () => ({
    id: nextId++,
    tags: tags(),
    indent: chance(0.3) ? int(4) : 0,
    align: chance(0.3) ? int(5) : 0,
    dir: int(3),
  });
  const withText = (kind: BlockKind, breaks = true): BlockRecord => {
    const t = text(breaks);
    return line(kind, t, { ...common(), marks: marks(t) });
  };

  const cellLine = (): LineRecord => {
    const kind = pick([
      BlockKind.Paragraph,
      BlockKind.Paragraph,
      BlockKind.Heading2,
      BlockKind.BulletItem,
      BlockKind.OrderedItem,
      BlockKind.TaskItem,
      BlockKind.CodeBlock,
      BlockKind.Image,
      BlockKind.Video,
    ]);
    const base = { tags: tags(), dir: int(3) };
    if (kind === BlockKind.Image)
      return line(kind, "", {
        tags: base.tags,
        attr: JSON.stringify({ src: "asset://0123456789abcdef0123456789abcdef.png", w: 10 + int(300) }),
      });
    if (kind === BlockKind.Video)
      return line(kind, "", { tags: base.tags, attr: JSON.stringify({ provider: "youtube", videoId: "v" + int(99) }) });
    if (kind === BlockKind.CodeBlock)
      return line(kind, text(false).replace(/\n/g, ""), { ...base, attr: pick(["", "python", "js"]) });
    const t = text(false, kind !== BlockKind.Paragraph || chance(0.5));
    const extra: Partial<LineRecord> = { ...base, marks: marks(t) };
    if (kind === BlockKind.TaskItem) extra.attr = chance(0.5) ? "1" : "";
    if (kind === BlockKind.OrderedItem) extra.attr = pick(["", "ordered-style:dash", "ordered-style:wrapped-paren"]);
    if (kind === BlockKind.BulletItem) extra.attr = pick(["", "◦", "▸"]);
    if (kind === BlockKind.BulletItem || kind === BlockKind.OrderedItem || kind === BlockKind.TaskItem)
      extra.indent = int(3);
    return line(kind, t, extra);
  };

  const blocks: BlockRecord[] = [];
  for (let n = 0; n < size; n++) {
    const kind = pick([
      BlockKind.Paragraph,
      BlockKind.Paragraph,
      ...HEADING_KINDS,
      BlockKind.BulletItem,
      BlockKind.BulletItem,
      BlockKind.OrderedItem,
      BlockKind.OrderedItem,
      BlockKind.TaskItem,
      BlockKind.Quote,
      BlockKind.Callout,
      BlockKind.Divider,
      BlockKind.CodeBlock,
      BlockKind.Image,
      BlockKind.Table,
      BlockKind.Video,
      BlockKind.Tasks,
    ]);
    switch (kind) {
      case BlockKind.Paragraph: {
        const b = withText(kind);
        b.attr = joinAttr("", { c: markerStyle().c, hd: markerStyle().hd });
        blocks.push(b);
        break;
      }
      case BlockKind.BulletItem: {
        const b = withText(kind);
        b.attr = joinAttr(pick(["", "◦", "▪", "alpha:upper", "alpha:lower"]), markerStyle());
        blocks.push(b);
        break;
      }
      case BlockKind.OrderedItem: {
        const b = withText(kind);
        b.attr = joinAttr(
          pick([
            "",
            "ordered-style:period",
            "ordered-style:dash",
            "ordered-style:close-paren;decimal-at=1",
            "ordered-style:wrapped-paren;cycle-from=1",
          ]),
          markerStyle(),
        );
        b.listStart = chance(0.2) ? 1 + int(20) : 0;
        blocks.push(b);
        break;
      }
      case BlockKind.TaskItem: {
        const b = withText(kind);
        b.attr = joinAttr(chance(0.5) ? "1" : "", { c: markerStyle().c, s: markerStyle().s });
        blocks.push(b);
        break;
      }
      case BlockKind.Callout: {
        const b = withText(kind);
        b.attr = pick(["", "🔥", "⚠️"]);
        blocks.push(b);
        break;
      }
      case BlockKind.Divider:
        blocks.push(line(kind, "", common()));
        break;
      case BlockKind.CodeBlock:
        blocks.push(
          line(kind, `${text(false)}\n  ${text(false)} < > &`, {
            ...common(),
            attr: pick(["", "typescript", "plaintext", "rust"]),
          }),
        );
        break;
      case BlockKind.Image:
        blocks.push(
          line(kind, text(false), {
            ...common(),
            attr: JSON.stringify({
              src: chance(0.5) ? "asset://0123456789abcdef0123456789abcdef.png" : "https://example.com/a.png?x=1&y=2",
              w: 100 + int(600),
              h: 50 + int(400),
              iw: 1000,
              ih: 500,
              bytes: 1 + int(100000),
              caption: chance(0.5) ? text(false) : undefined,
              alt: chance(0.3) ? text(false) : undefined,
            }),
          }),
        );
        break;
      case BlockKind.Video:
        blocks.push(
          line(kind, "", {
            ...common(),
            attr: JSON.stringify({
              provider: pick(["youtube", "vimeo"]),
              videoId: `id${int(1000)}`,
              url: chance(0.5) ? "https://youtu.be/x?a=1&b=2" : undefined,
              displayWidth: chance(0.5) ? 320 + int(400) : undefined,
              aspectRatio: chance(0.5) ? 4 / 3 : undefined,
              caption: chance(0.5) ? text(false) : undefined,
            }),
          }),
        );
        break;
      case BlockKind.Table: {
        const rows = 1 + int(3);
        const cols = 1 + int(3);
        const settings = [
          chance(0.5) ? "header=1" : "",
          chance(0.2) ? "noborder=1" : "",
          chance(0.3) ? `cols=${Array(cols).fill(100).join(",")}` : "",
        ]
          .filter(Boolean)
          .join(";");
        blocks.push(
          line(kind, "", {
            id: nextId++,
            attr: settings,
            table: {
              rows,
              cols,
              cells: Array.from({ length: rows * cols }, () => ({
                attr: chance(0.2) ? "align=2" : "",
                lines: Array.from({ length: 1 + int(3) }, cellLine),
              })),
            },
          }),
        );
        break;
      }
      case BlockKind.Tasks:
        blocks.push(
          line(kind, "", {
            ...common(),
            attr: JSON.stringify({
              v: 1,
              title: chance(0.5) ? text(false) : "",
              tasks: Array.from({ length: int(3) }, (_, t) => ({
                id: `task${seed}x${t}`,
                title: text(false),
                description: chance(0.5) ? `${text(false)}\n${text(false)}` : "",
                done: chance(0.5),
                steps: Array.from({ length: int(3) }, (_s, s) => ({
                  id: `step${seed}x${t}x${s}`,
                  text: text(false),
                  done: chance(0.5),
                })),
                due: chance(0.3) ? "2026-02-28" : undefined,
              })),
            }),
          }),
        );
        break;
      default:
        blocks.push(withText(kind));
    }
  }
  return blocks;
}

/** A long note of ordinary text: headings, paragraphs with a few marks, and lists (benchmarks). */
export function generateNote(blocks: number, seed = 7): BlockRecord[] {
  const random = seeded(seed);
  const words = [
    "the",
    "note",
    "editor",
    "keeps",
    "every",
    "block",
    "of",
    "text",
    "with",
    "its",
    "marks",
    "list",
    "item",
    "مرحبا",
  ];
  const sentence = (n: number) => Array.from({ length: n }, () => words[Math.floor(random() * words.length)]).join(" ");
  const out: BlockRecord[] = [];
  for (let i = 0; i < blocks; i++) {
    const r = random();
    const kind =
      i % 40 === 0
        ? BlockKind.Heading2
        : r < 0.6
          ? BlockKind.Paragraph
          : r < 0.8
            ? BlockKind.BulletItem
            : r < 0.9
              ? BlockKind.OrderedItem
              : BlockKind.TaskItem;
    const text = sentence(kind === BlockKind.Heading2 ? 4 : 6 + Math.floor(random() * 10));
    const marks: Mark[] = random() < 0.3 ? [{ k: MarkKind.Bold, s: 0, e: Math.min(8, text.length), v: "" }] : [];
    out.push(
      line(kind, text, { id: i + 1, marks, indent: kind === BlockKind.Paragraph ? 0 : Math.floor(random() * 2) }),
    );
  }
  return out;
}
