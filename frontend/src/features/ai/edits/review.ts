// The changes of a note under review: which proposed changes are still open, where each sits in
// the note now, and the decisions taken on them, as functions over the conversations.
import type { AiConversation, EditHunk, HunkStatus } from "../../../store/conversations";
import type { AiChangeMarker } from "../../../blockeditor/aiChanges";
import { fnv1a } from "../../../library/workSnapshot";
import { locate, proposedHtml, type FormattingLevel } from "./proposedEdit";

interface OpenChange {
  /** The message and the hunk: "messageId:hunkId". */
  key: string;
  messageId: string;
  hunk: EditHunk;
  /** True when none of the message's changes was taken yet: a version of the note comes first. */
  firstOfTask: boolean;
}

export const changeKey = (messageId: string, hunkId: string) => `${messageId}:${hunkId}`;

/** The pending changes proposed for a note whose texts are at hand, oldest answer first. */
export function openChanges(conversations: readonly AiConversation[], noteId: string): OpenChange[] {
  const result: OpenChange[] = [];
  for (const c of conversations)
    for (const m of c.messages ?? []) {
      const edit = m.proposedEdit;
      if (!edit || edit.noteId !== noteId || !Array.isArray(edit.hunks)) continue;
      const firstOfTask = !edit.hunks.some((h) => h.status === "accepted");
      for (const hunk of edit.hunks)
        if (hunk.status === "pending" && !hunk.detailsLost)
          result.push({ key: changeKey(m.id, hunk.id), messageId: m.id, hunk, firstOfTask });
    }
  return result;
}

export interface PlacedChange extends OpenChange {
  from: number;
  to: number;
}

/** Where each open change's lines are in the note now, in the note's order; changes whose lines are gone are left out. */
export function placeChanges(lines: readonly string[], changes: readonly OpenChange[]): PlacedChange[] {
  const placed: PlacedChange[] = [];
  for (const change of changes) {
    const at = locate(lines, change.hunk.originalText, null, placed);
    if (at) placed.push({ ...change, ...at });
  }
  return placed.sort((a, b) => a.from - b.from);
}

export function markersOf(
  placed: readonly PlacedChange[],
  level: FormattingLevel,
  current: string | null,
  dropsLinks?: (count: number) => string,
): AiChangeMarker[] {
  return placed.map((p) => ({
    id: p.key,
    from: p.from,
    to: p.to,
    html: proposedHtml(p.hunk.proposedText, level),
    ...(p.hunk.reason ? { reason: p.hunk.reason } : {}),
    ...(p.hunk.droppedLinks && dropsLinks ? { warning: dropsLinks(p.hunk.droppedLinks) } : {}),
    current: p.key === current,
  }));
}

/** The decisions on changes (by key) written into the conversations, with the undo step that took them. */
export function decide(
  conversations: AiConversation[],
  keys: ReadonlySet<string>,
  status: HunkStatus,
  taken?: EditHunk["taken"],
): AiConversation[] {
  let changed = false;
  const result = conversations.map((c) => {
    let here = false;
    const messages = c.messages.map((m) => {
      const edit = m.proposedEdit;
      if (!edit || !edit.hunks.some((h) => keys.has(changeKey(m.id, h.id)))) return m;
      here = true;
      return {
        ...m,
        proposedEdit: {
          ...edit,
          hunks: edit.hunks.map((h) =>
            keys.has(changeKey(m.id, h.id)) ? { ...h, status, ...(taken && { taken }) } : h,
          ),
        },
      };
    });
    if (!here) return c;
    changed = true;
    return { ...c, messages };
  });
  return changed ? result : conversations;
}

/** The status each change (by key) has now; keys of no change are left out. */
function statusesOf(conversations: readonly AiConversation[], keys: readonly string[]): Map<string, HunkStatus> {
  const wanted = new Set(keys);
  const found = new Map<string, HunkStatus>();
  for (const c of conversations)
    for (const m of c.messages ?? [])
      for (const h of m.proposedEdit?.hunks ?? []) {
        const key = changeKey(m.id, h.id);
        if (wanted.has(key)) found.set(key, h.status);
      }
  return found;
}

/** Changes put into a note in one undo step: the note's lines just before and just after (stamped). */
interface TakenStep {
  keys: string[];
  before: string;
  after: string;
}

/** What a step keeps of the note's lines: short enough to store, and told apart as their texts are. */
export const linesStamp = (lines: readonly string[]): string => {
  const text = lines.join("\n");
  return `${fnv1a(text)}.${text.length}`;
};

// Older steps than these are past what the editor's kept history can undo.
const MOST_TAKEN_STEPS = 50;

// The changes of a note that an undo step put in, with that step.
function* takenChanges(conversations: readonly AiConversation[], noteId: string) {
  for (const c of conversations)
    for (const m of c.messages ?? []) {
      const edit = m.proposedEdit;
      if (!edit || edit.noteId !== noteId || !Array.isArray(edit.hunks)) continue;
      for (const h of edit.hunks) if (h.taken) yield { key: changeKey(m.id, h.id), taken: h.taken };
    }
}

/** The undo steps that put changes into a note, oldest first, as the changes keep them. */
export function takenStepsOf(conversations: readonly AiConversation[], noteId: string): TakenStep[] {
  const steps = new Map<number, TakenStep>();
  for (const { key, taken } of takenChanges(conversations, noteId)) {
    const step = steps.get(taken.step) ?? { keys: [], before: taken.before, after: taken.after };
    step.keys.push(key);
    steps.set(taken.step, step);
  }
  return [...steps.entries()]
    .sort(([a], [b]) => a - b)
    .slice(-MOST_TAKEN_STEPS)
    .map(([, step]) => step);
}

/** The order of the next undo step that puts changes into a note. */
export function nextTakenStep(conversations: readonly AiConversation[], noteId: string): number {
  let last = 0;
  for (const { taken } of takenChanges(conversations, noteId)) last = Math.max(last, taken.step);
  return last + 1;
}

/**
 * The decisions as the note's lines now tell them (`stamp`, as linesStamp gives it): lines back to
 * a step's `before` (undone) open its changes again, lines at its `after` (done again) accept them
 * again. Unchanged conversations come back as they were. The history is a line, and keys pressed
 * faster than the lines are read pass over the lines between: the steps after the newest one the
 * lines stand at are undone with it, and the steps whose lines after lead on to that point were
 * done again.
 */
export function followTakenSteps(
  conversations: AiConversation[],
  steps: readonly TakenStep[],
  stamp: string,
): AiConversation[] {
  // A change that leaves the lines' texts as they were cannot be told from its undo.
  const standsAt = (step: TakenStep) => step.before !== step.after && (stamp === step.before || stamp === step.after);
  let at = steps.length - 1;
  while (at >= 0 && !standsAt(steps[at])) at--;
  if (at < 0) return conversations;
  const undoneTo = stamp === steps[at].before;
  const undone = steps.slice(undoneTo ? at : at + 1).flatMap((s) => s.keys);
  const done: string[] = [];
  for (let i = undoneTo ? at - 1 : at, reach = stamp; i >= 0 && steps[i].after === reach; i--) {
    done.push(...steps[i].keys);
    reach = steps[i].before;
  }
  const statuses = statusesOf(conversations, [...undone, ...done]);
  // Undo opens what was accepted; redo accepts whatever was decided while it was out.
  const open = undone.filter((k) => statuses.get(k) === "accepted");
  const accept = done.filter((k) => statuses.has(k) && statuses.get(k) !== "accepted");
  let result = conversations;
  if (open.length) result = decide(result, new Set(open), "pending");
  if (accept.length) result = decide(result, new Set(accept), "accepted");
  return result;
}

/**
 * The pending changes whose lines are no longer in the note as they were (the user's typing changed
 * them). A change waiting behind another open change over the same lines is not stale: it is
 * offered once that one is decided.
 */
export function staleChanges(lines: readonly string[], changes: readonly OpenChange[]): OpenChange[] {
  return changes.filter((c) => !locate(lines, c.hunk.originalText, null));
}

/** The change after (or before) `current` in the note's order, going round. */
export function stepChange(placed: readonly PlacedChange[], current: string | null, step: 1 | -1): string | null {
  if (placed.length === 0) return null;
  const index = placed.findIndex((p) => p.key === current);
  if (index < 0) return placed[step === 1 ? 0 : placed.length - 1].key;
  return placed[(index + step + placed.length) % placed.length].key;
}
