// The words of voice typing in a draft the person edits at the same time. Each event of the engine
// carries the whole utterance heard so far; the dictation replaces only the words it wrote and the
// person left alone, keeps every word the person changed or deleted as the person left it, and puts
// the words heard next where it was writing, after anything the person typed there.

// One word of the utterance and where it stands in the draft the dictation left. `own`: as the
// dictation wrote it; otherwise the person changed or deleted it, and it is theirs from then on.
interface Word {
  text: string;
  at: number;
  length: number;
  own: boolean;
}

// What the dictation left: the draft as it wrote it, the utterance's words in it, and where the words
// heard next go (the end of the words, or of what the person typed right after them).
export interface Dictated {
  draft: string;
  words: Word[];
  end: number;
}

// One change of a write, in the draft as it was before: `removed` characters at `at` gave way to
// `written`. `typing`: words added right after what the person is typing, where a caret stays put.
interface Change {
  at: number;
  removed: number;
  written: string;
  typing?: boolean;
}

export interface DictationEdit {
  draft: string;
  changes: Change[];
}

type Step = "=" | "-" | "+";

// Above this many cells the middle of two texts counts as replaced whole: the person's text then
// stays as it is, and only the dictation's own words further on are touched.
const MOST_CELLS = 1_000_000;

// The steps that turn `a` into `b` (kept, removed, added), a longest common subsequence between
// their common start and end.
function align<T>(a: readonly T[], b: readonly T[]): Step[] {
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let end = 0;
  while (end < a.length - start && end < b.length - start && a[a.length - 1 - end] === b[b.length - 1 - end]) end++;
  const n = a.length - start - end;
  const m = b.length - start - end;
  const middle: Step[] = [];
  if (n * m > MOST_CELLS) {
    middle.push(...Array<Step>(n).fill("-"), ...Array<Step>(m).fill("+"));
  } else {
    const table = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
    for (let i = n - 1; i >= 0; i--)
      for (let j = m - 1; j >= 0; j--)
        table[i][j] =
          a[start + i] === b[start + j] ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
    let i = 0;
    let j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[start + i] === b[start + j]) {
        middle.push("=");
        i++;
        j++;
      } else if (j === m || (i < n && table[i + 1][j] >= table[i][j + 1])) {
        middle.push("-");
        i++;
      } else {
        middle.push("+");
        j++;
      }
    }
  }
  return [...Array<Step>(start).fill("="), ...middle, ...Array<Step>(end).fill("=")];
}

// How the person's edits moved the draft the dictation left: which of its characters are still
// there, and where each place between them stands now, before (`early`) or after (`late`) the text
// typed at that place.
interface Moves {
  kept: Uint8Array;
  early: Int32Array;
  late: Int32Array;
}

function trace(before: string, after: string): Moves {
  const moves = {
    kept: new Uint8Array(before.length),
    early: new Int32Array(before.length + 1),
    late: new Int32Array(before.length + 1),
  };
  let i = 0;
  let j = 0;
  for (const step of align(before.split(""), after.split(""))) {
    if (step === "+") {
      j++;
      continue;
    }
    moves.late[i] = j;
    if (step === "=") {
      moves.kept[i] = 1;
      j++;
    }
    i++;
    moves.early[i] = j;
  }
  moves.late[i] = j;
  return moves;
}

const WORD_CHARACTER = /[\p{L}\p{N}\p{M}]/u;

// The words of the last write as they stand now: still the dictation's when every character is
// there, nothing was typed inside, and no letter was typed against either end.
function follow(words: Word[], moves: Moves, draft: string): Word[] {
  return words.map((word) => {
    const at = moves.late[word.at];
    const end = Math.max(at, moves.early[word.at + word.length]);
    const whole =
      word.own &&
      end - at === word.length &&
      moves.kept.subarray(word.at, word.at + word.length).every((k) => k === 1) &&
      !WORD_CHARACTER.test(draft[at - 1] ?? "") &&
      !WORD_CHARACTER.test(draft[end] ?? "");
    return { text: word.text, at, length: end - at, own: whole };
  });
}

const heardWords = (text: string) => text.split(/\s+/).filter(Boolean);

// What becomes of one word heard: kept where it stands (the dictation's, or the person's version of
// it), written in place of a word of the dictation's own, added at a place, or written nowhere.
type Fate =
  | { kind: "kept"; word: Word; own: boolean }
  | { kind: "replaced"; word: Word }
  | { kind: "added"; at: number }
  | { kind: "dropped"; at: number };

// Writes the utterance heard so far (`text`) into `draft`, which the person may have edited since
// the dictation left `last`. A final text closes the utterance: the next starts where it ended.
export function writeDictation(
  draft: string,
  last: Dictated | null,
  text: string,
  final: boolean,
): { edit: DictationEdit; next: Dictated } {
  const moves = last ? trace(last.draft, draft) : null;
  const old = last && moves ? follow(last.words, moves, draft) : [];
  const writingPlace = last && moves ? moves.late[last.end] : draft.length;
  // The person typed at the writing place since the last write: the words go after their text.
  const typing = !!last && !!moves && moves.late[last.end] > moves.early[last.end];
  const heard = heardWords(text);
  const steps = align(
    old.map((w) => w.text),
    heard,
  );

  const fates: Fate[] = [];
  const removals: Word[] = [];
  const gone = (word: Word) => !word.own && word.length === 0;
  let i = 0;
  for (let k = 0; k < steps.length;) {
    if (steps[k] === "=") {
      const word = old[i++];
      fates.push({ kind: "kept", word, own: word.own });
      k++;
      continue;
    }
    const removed: Word[] = [];
    let added = 0;
    for (; k < steps.length && steps[k] !== "="; k++) {
      if (steps[k] === "-") removed.push(old[i++]);
      else added++;
    }
    const before = old[i - removed.length - 1] as Word | undefined;
    const after = old[i] as Word | undefined;
    // Words heard beyond the ones they replace go beside them; after the last word the dictation
    // wrote, at the writing place, unless they revise a last word that is still the dictation's.
    const lastRemoved = removed.at(-1);
    let cursor = lastRemoved
      ? lastRemoved.at + lastRemoved.length
      : before
        ? before.at + before.length
        : (after?.at ?? writingPlace);
    if (!after && !lastRemoved?.own) cursor = writingPlace;
    // New words among words the person deleted on both sides are not written there.
    const amongDeleted = !!after && (!before || gone(before)) && gone(after);
    for (let n = 0; n < added; n++) {
      const instead = removed[n];
      if (instead?.own) fates.push({ kind: "replaced", word: instead });
      else if (instead) fates.push({ kind: "kept", word: instead, own: false });
      else fates.push({ kind: amongDeleted ? "dropped" : "added", at: cursor });
    }
    for (const word of removed.slice(added)) if (word.own) removals.push(word);
  }

  const wanted: Change[] = [];
  fates.forEach((fate, n) => {
    if (fate.kind === "replaced") wanted.push({ at: fate.word.at, removed: fate.word.length, written: heard[n] });
    else if (fate.kind === "added") {
      const previous = wanted.at(-1);
      if (previous && previous.removed === 0 && previous.at === fate.at && fates[n - 1]?.kind === "added")
        previous.written += " " + heard[n];
      else
        wanted.push({
          at: fate.at,
          removed: 0,
          written: heard[n],
          ...(typing && fate.at === writingPlace && { typing }),
        });
    }
  });
  for (const word of removals) wanted.push(withSpace(draft, word));
  const { edit, placed } = apply(draft, wanted);
  const shift = (at: number) => moved(edit.changes, at);

  const words = fates.map((fate, n): Word => {
    if (fate.kind === "kept")
      return { text: heard[n], at: shift(fate.word.at), length: fate.word.length, own: fate.own };
    if (fate.kind === "dropped") return { text: heard[n], at: shift(fate.at), length: 0, own: false };
    return { text: heard[n], at: 0, length: heard[n].length, own: true };
  });
  // The written words' places, in the order they were written.
  let w = 0;
  fates.forEach((fate, n) => {
    if (fate.kind !== "replaced" && fate.kind !== "added") return;
    words[n].at = placed[w++];
  });
  const written = words.filter((word) => word.own && word.length > 0);
  const end = Math.max(shift(writingPlace), ...written.map((word) => word.at + word.length));
  return { edit, next: { draft: edit.draft, words: final ? [] : words, end } };
}

// The change that takes an own word away, with a space beside it.
function withSpace(draft: string, word: Word): Change {
  if (/\s/.test(draft[word.at - 1] ?? "")) return { at: word.at - 1, removed: word.length + 1, written: "" };
  if (/\s/.test(draft[word.at + word.length] ?? "")) return { at: word.at, removed: word.length + 1, written: "" };
  return { at: word.at, removed: word.length, written: "" };
}

// Makes the changes (in the order of the draft), with a space between an added word and a word
// before or after it, and says where each written word begins.
function apply(draft: string, wanted: Change[]): { edit: DictationEdit; placed: number[] } {
  const order = wanted.map((change, n) => ({ change, n })).sort((a, b) => a.change.at - b.change.at || a.n - b.n);
  const changes: Change[] = [];
  const placed: number[] = [];
  const starts: number[][] = wanted.map(() => []);
  let out = "";
  let from = 0;
  for (const { change, n } of order) {
    const at = Math.max(change.at, from);
    const removed = Math.max(0, change.at + change.removed - at);
    out += draft.slice(from, at);
    let written = change.written;
    if (change.removed === 0 && written) {
      // A caret left where someone is typing stays before the words: a space of their own keeps
      // the next keys from running into the first word.
      if ((out && !/\s$/.test(out)) || change.typing) written = " " + written;
      if (WORD_CHARACTER.test(draft[at] ?? "")) written += " ";
    }
    const begin = out.length + written.indexOf(change.written);
    let offset = 0;
    for (const word of change.written.split(" ")) {
      if (word) starts[n].push(begin + offset);
      offset += word.length + 1;
    }
    changes.push({ at, removed, written, ...(change.typing && { typing: true }) });
    out += written;
    from = at + removed;
  }
  out += draft.slice(from);
  // The words in the order they were asked for, which is the order they were heard.
  for (const list of starts) placed.push(...list);
  return { edit: { draft: out, changes }, placed };
}

// Where a place of the draft before the changes stands after them; text added at the place comes
// before it.
function moved(changes: Change[], at: number): number {
  let shift = 0;
  for (const change of changes) if (change.at + change.removed <= at) shift += change.written.length - change.removed;
  return at + shift;
}

// Where a caret goes after the edit: it keeps its place in the person's text around the words; one
// inside words that were replaced goes to their end, and one where words were added, after them,
// unless the person is typing there.
export function caretAfter(edit: DictationEdit, caret: number): number {
  let shift = 0;
  for (const change of edit.changes) {
    if (change.at > caret || (change.at === caret && (change.removed > 0 || change.typing))) break;
    if (caret < change.at + change.removed) return change.at + shift + change.written.length;
    shift += change.written.length - change.removed;
  }
  return caret + shift;
}
