// When a recap becomes the note's new starting point, which starting point a note has, and what
// changed since it: the rules every recap follows, kept free of storage and of the AI service.
import { translate } from "../../../strings";
import type { Snapshot } from "../../../library/workSnapshot";

type BaselineKind = "auto" | "recap" | "user";

export type RecapBaseline = {
  noteId: string;
  source: Snapshot;
  kind: BaselineKind;
  setAt: number;
  runId?: string;
};

/** One line of a note that a recap was made from. */
export interface Evidence {
  noteId: string;
  line: number;
  change: "added" | "changed" | "removed" | "kept";
  text: string;
  /** The line's text at the starting point, for a changed or removed line. */
  before?: string;
  section: string;
  blockId?: number;
}

export type RecapSession = {
  runId: string;
  noteId: string;
  noteTitle: string;
  kind: "note" | "daily";
  createdAt: number;
  sourceHash: string;
  source: Snapshot;
  baselineAt?: number;
  baselineKind?: BaselineKind;
  evidence: Evidence[];
  coverage: { complete: boolean; lines: number; shown: number };
  answer: string;
  unsavedIncluded: boolean;
  lastEdit?: number;
  openedAt?: number;
  accountKey: string;
};

/** The most lines one recap hands to the AI; a longer change is recapped in part. */
export const EVIDENCE_LIMIT = 120;

/** An answer that tells nothing: blank, or the empty chat's text in either interface language. */
function saysNothing(answer: string): boolean {
  const text = answer.trim();
  return text === "" || text === translate("en", "aiEmptyChat") || text === translate("ar", "aiEmptyChat");
}

const usable = (s: RecapSession) => s.openedAt !== undefined && s.coverage.complete && !saysNothing(s.answer);

/**
 * The "recap" baseline a committed session brings, or null: only a session the user opened, that covers
 * every change, says something, and is not older than the starting point the note already has.
 */
export function recapBaselineFor(
  session: RecapSession,
  existing: RecapBaseline | null,
  now: number,
): RecapBaseline | null {
  if (!usable(session)) return null;
  if (existing && existing.source.capturedAt > session.source.capturedAt) return null;
  return { noteId: session.noteId, source: session.source, kind: "recap", setAt: now, runId: session.runId };
}

/**
 * The note's starting point as it stands: a "recap" baseline whose session's answer says nothing gives
 * way to the newest other usable session not newer than it; without one the note has none. `changed`
 * tells whether the stored baseline must be replaced.
 */
export function effectiveBaseline(
  stored: RecapBaseline | null,
  sessions: RecapSession[],
): { baseline: RecapBaseline | null; changed: boolean } {
  if (!stored || stored.kind !== "recap") return { baseline: stored, changed: false };
  const own = sessions.find((s) => s.runId === stored.runId);
  // A session pruned away leaves its baseline standing: what it said is no longer known.
  if (!own || !saysNothing(own.answer)) return { baseline: stored, changed: false };
  const stand = sessions
    .filter((s) => s.runId !== stored.runId && usable(s) && s.source.capturedAt <= stored.source.capturedAt)
    .sort((a, b) => b.createdAt - a.createdAt)[0];
  if (!stand) return { baseline: null, changed: true };
  return {
    baseline: { noteId: stored.noteId, source: stand.source, kind: "recap", setAt: stored.setAt, runId: stand.runId },
    changed: true,
  };
}

type Block = Snapshot["blocks"][number];

const evidenceOf = (noteId: string, b: Block, change: Evidence["change"], before?: string): Evidence => ({
  noteId,
  line: b.line,
  change,
  text: b.text,
  ...(before !== undefined ? { before } : {}),
  section: b.section,
  ...(b.id !== undefined ? { blockId: b.id } : {}),
});

/**
 * The lines that differ between the starting point and now, in the order of the note as it is now, the
 * removed lines last. Lines are matched by their block id, and lines without one by their text. Without
 * a starting point the whole note is the evidence. At most `limit` lines are kept; `complete` says whether
 * every change fitted.
 */
export function changedLines(
  before: Snapshot | null,
  after: Snapshot,
  limit = EVIDENCE_LIMIT,
): { evidence: Evidence[]; complete: boolean; total: number } {
  const noteId = after.noteId;
  if (!before) {
    const lines = after.blocks.filter((b) => b.text.trim() !== "");
    const evidence = lines.map((b) => evidenceOf(noteId, b, "kept"));
    return { evidence: evidence.slice(0, limit), complete: evidence.length <= limit, total: evidence.length };
  }
  const beforeById = new Map(before.blocks.filter((b) => b.id !== undefined).map((b) => [b.id, b]));
  const plainBefore = new Map<string, number>();
  for (const b of before.blocks) if (b.id === undefined) plainBefore.set(b.text, (plainBefore.get(b.text) ?? 0) + 1);
  const seenIds = new Set<number>();
  const out: Evidence[] = [];
  for (const b of after.blocks) {
    if (b.id !== undefined && beforeById.has(b.id)) {
      seenIds.add(b.id);
      const old = beforeById.get(b.id)!;
      if (old.text !== b.text || old.done !== b.done || old.kind !== b.kind)
        out.push(evidenceOf(noteId, b, "changed", old.text));
      continue;
    }
    const count = plainBefore.get(b.text) ?? 0;
    if (b.id === undefined && count > 0) {
      plainBefore.set(b.text, count - 1);
      continue;
    }
    if (b.text.trim() !== "") out.push(evidenceOf(noteId, b, "added"));
  }
  for (const b of before.blocks) {
    const gone = b.id !== undefined ? !seenIds.has(b.id) : (plainBefore.get(b.text) ?? 0) > 0;
    if (!gone || b.text.trim() === "") continue;
    if (b.id === undefined) plainBefore.set(b.text, (plainBefore.get(b.text) ?? 0) - 1);
    out.push(evidenceOf(noteId, b, "removed"));
  }
  return { evidence: out.slice(0, limit), complete: out.length <= limit, total: out.length };
}
