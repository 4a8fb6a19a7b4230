// What a run of undrawn blocks does to the list numbers and folded sections drawn after it: a box
// carries it, so a list that goes on past a box counts the items inside, and a fold opened before
// a box (or inside it) hides what it covers after it.
import { BlockKind } from "./engineLoader";
import { headingLevel } from "./model";

/** Deepest indent a block takes (as the engine's list numbers count them). */
const MAX_INDENT = 8;
/** Level above every heading's: no heading in the run. */
const NO_HEADING = 7;

/** One block, as much of it as numbers and folds need. */
export interface RunBlock {
  kind: BlockKind;
  indent: number;
  /** An empty paragraph, which neither ends a list nor counts in it. */
  empty: boolean;
  listStart: number;
  /** Its heading level, 0 for a block that is not a heading. */
  level: number;
  folded: boolean;
}

/**
 * Per indent, what the run does to the number of the last ordered item: `n >= 0` sets it to n,
 * `n < 0` adds -n - 1 to it.
 */
type ListRun = number[];

interface RunSummary {
  list: ListRun;
  /** The run's highest heading (lowest level), NO_HEADING when it has none. */
  topHeading: number;
  /** The level of the fold in force at the run's end, reading it with none in force at its start. */
  foldAfter: number;
}

export function summariseRun(count: number, block: (i: number) => RunBlock): RunSummary {
  const list: ListRun = new Array(MAX_INDENT + 1).fill(-1);
  let topHeading = NO_HEADING;
  let fold = 0;
  for (let i = 0; i < count; i++) {
    const b = block(i);
    if (b.level) {
      topHeading = Math.min(topHeading, b.level);
      if (!fold || b.level <= fold) fold = b.folded ? b.level : 0;
    }
    if (b.empty) continue;
    for (let d = b.indent + 1; d <= MAX_INDENT; d++) list[d] = 0;
    const d = Math.min(b.indent, MAX_INDENT);
    if (b.kind !== BlockKind.OrderedItem) list[d] = 0;
    else if (b.listStart > 0) list[d] = b.listStart;
    else list[d] = list[d] >= 0 ? list[d] + 1 : list[d] - 1;
  }
  return { list, topHeading, foldAfter: fold };
}

/** Moves the numbers of the last ordered item at each indent, `last`, past a run. */
export function passRun(last: number[], list: ListRun): void {
  for (let d = 0; d <= MAX_INDENT; d++) {
    const step = list[d] ?? -1;
    last[d] = step >= 0 ? step : last[d] - step - 1;
  }
}

/** A block by its fields (`attr` read only for a heading, the one kind whose attr folds). */
export function runBlock(
  kind: BlockKind,
  indent: number,
  textLength: number,
  listStart: number,
  attr: () => string,
): RunBlock {
  const level = headingLevel(kind);
  return {
    kind,
    indent,
    empty: kind === BlockKind.Paragraph && textLength === 0,
    listStart,
    level,
    folded: level > 0 && attr() === "folded",
  };
}
