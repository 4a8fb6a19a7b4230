// Making a recap: the lines that changed since each note's starting point go to the AI service, its
// answer streams back, and the finished recap is kept as a session of the note.
import { useStore } from "../../../store";
import { findNote } from "../../../library/tree";
import { noteTextOf } from "../../../library/noteTexts";
import { takeSnapshot } from "../../../library/workSnapshot";
import { localDayKey } from "../../../library/dayKeys";
import { localTimeZone } from "../../../shared/dates";
import { translate } from "../../../strings";
import type { StringKey } from "../../../strings";
import type { OutgoingMessage } from "../client";
import { onceAFrame } from "../streamFrames";
import { currentConnection, keptFromAi, openAiRequest } from "../gate";
import { failureText } from "../failures";
import { changedLines, EVIDENCE_LIMIT, type Evidence, type RecapBaseline, type RecapSession } from "./recapRules";
import { commitRecap, noteBaseline } from "./recapSessions";

type RecapOutcome =
  | { kind: "done"; session: RecapSession; kept: boolean }
  | { kind: "stopped" }
  | { kind: "failed"; message: { key: StringKey; status?: number } };

/** The most notes a daily recap reads, the most recently edited first. */
const DAILY_NOTES = 5;

const get = () => useStore.getState();
const newRunId = () => `cw-${crypto.randomUUID()}`;

const SYSTEM =
  "You recap changes to the user's notes in Tovrin, a note-taking application. You get the lines that " +
  "changed since the user last looked, each with its line number. Write a short recap (at most five " +
  "bullet points) of what changed and where the user left off, in the language of the notes. End each " +
  'point with the lines it comes from, written as "(line 3)" or "(lines 3, 5)". Use only the lines given.';

const CHANGE_WORDS: Record<Evidence["change"], string> = {
  added: "added",
  changed: "changed",
  removed: "removed",
  kept: "as it is",
};

function evidenceText(evidence: Evidence[]): string {
  return evidence
    .map((e) => {
      const line = `line ${e.line} ${CHANGE_WORDS[e.change]}: ${e.text}`;
      return e.change === "changed" && e.before !== undefined ? `${line}   (was: ${e.before})` : line;
    })
    .join("\n");
}

function baselineWords(baseline: RecapBaseline | null, now: number): string {
  if (!baseline) return "The note has no starting point yet: these are its lines.";
  const hours = Math.max(0, Math.round((now - baseline.source.capturedAt) / 3_600_000));
  return `Changes since the user last looked, about ${hours} hours ago.`;
}

interface NoteChanges {
  noteId: string;
  title: string;
  baseline: RecapBaseline | null;
  snapshot: ReturnType<typeof takeSnapshot>;
  evidence: Evidence[];
  complete: boolean;
  total: number;
}

async function changesOf(noteId: string, limit: number, now: number): Promise<NoteChanges | null> {
  const found = findNote(get().notebooks, noteId);
  if (!found) return null;
  const baseline = await noteBaseline(noteId).catch(() => null);
  // A text that cannot be read makes no recap, rather than one of an empty note.
  const text = await noteTextOf(noteId).catch(() => null);
  if (text === null) return null;
  const snapshot = takeSnapshot(noteId, found.note.title, text, now);
  const { evidence, complete, total } = changedLines(baseline?.source ?? null, snapshot, limit);
  return { noteId, title: found.note.title, baseline, snapshot, evidence, complete, total };
}

async function ask(
  noteIds: string[],
  messages: OutgoingMessage[],
  onText: (text: string) => void,
  signal: AbortSignal,
): Promise<{ kind: "done"; answer: string; account: string } | Exclude<RecapOutcome, { kind: "done" }>> {
  const resolved = openAiRequest(noteIds);
  if (!resolved.ok) return { kind: "failed", message: failureText(resolved.failure, get().aiConnectionMode) };
  let answer = "";
  const drawn = onceAFrame({
    onText: (delta) => {
      answer += delta;
      onText(answer);
    },
    onThinking: () => undefined,
  });
  const outcome = await resolved.send(messages, drawn, signal);
  drawn.flush();
  if (outcome.kind === "stopped") return outcome;
  if (outcome.kind === "failed")
    return { kind: "failed", message: failureText(outcome.failure, resolved.connection.mode) };
  return { kind: "done", answer: answer.trim(), account: resolved.connection.mode };
}

function sessionOf(
  changes: NoteChanges,
  kind: RecapSession["kind"],
  evidence: Evidence[],
  complete: boolean,
  total: number,
  answer: string,
  account: string,
  now: number,
  opened: boolean,
): RecapSession {
  const lastEdit = get().continueWork.contentActivity[changes.noteId];
  return {
    runId: newRunId(),
    noteId: changes.noteId,
    noteTitle: changes.title,
    kind,
    createdAt: now,
    sourceHash: changes.snapshot.hash,
    source: changes.snapshot,
    ...(changes.baseline
      ? { baselineAt: changes.baseline.source.capturedAt, baselineKind: changes.baseline.kind }
      : {}),
    evidence,
    coverage: { complete, lines: total, shown: evidence.length },
    answer,
    unsavedIncluded: false,
    ...(lastEdit !== undefined ? { lastEdit } : {}),
    ...(opened ? { openedAt: now } : {}),
    accountKey: account,
  };
}

/**
 * Recaps one note while the user watches: the answer so far goes to `onText`, and the finished recap
 * is committed as an opened session (so it can become the note's new starting point).
 */
export async function recapNote(
  noteId: string,
  onText: (answer: string) => void,
  signal: AbortSignal,
  now: () => number = Date.now,
): Promise<RecapOutcome> {
  const at = now();
  // A note kept from the AI is not read for a recap at all, even when nothing would be sent.
  if (keptFromAi([noteId])) return { kind: "failed", message: { key: "aiFailKeptFromAi" } };
  const changes = await changesOf(noteId, EVIDENCE_LIMIT, at);
  if (!changes) return { kind: "failed", message: { key: "recapNoteMissing" } };
  let answer: string;
  let account: string;
  if (changes.baseline && changes.total === 0) {
    // Nothing to ask the service about.
    answer = translate(get().language, "recapNothingChanged");
    const resolved = currentConnection();
    account = resolved.ok ? resolved.connection.mode : "";
    onText(answer);
  } else {
    const messages: OutgoingMessage[] = [
      { role: "system", content: SYSTEM },
      {
        role: "user",
        content: `Note “${changes.title}”. ${baselineWords(changes.baseline, at)}\n\n${evidenceText(changes.evidence)}`,
      },
    ];
    const reply = await ask([noteId], messages, onText, signal);
    if (reply.kind !== "done") return reply;
    ({ answer, account } = reply);
  }
  const session = sessionOf(
    changes,
    "note",
    changes.evidence,
    changes.complete,
    changes.total,
    answer,
    account,
    now(),
    true,
  );
  return { kind: "done", session, kept: await commitRecap(session) };
}

/** The notes last edited on the local day before `now`, the most recent first. */
function notesEditedYesterday(activity: Record<string, number>, now: number): string[] {
  const today = new Date(now);
  const yesterday = localDayKey(new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1));
  return Object.entries(activity)
    .filter(([, at]) => localDayKey(new Date(at)) === yesterday)
    .sort((a, b) => b[1] - a[1])
    .map(([id]) => id);
}

let preparing = false;

/**
 * Prepares the recap of yesterday's notes, once a day, when the user agreed to it. Called when Home
 * opens; a failure leaves the day unprepared so that the next opening tries again.
 */
export async function prepareDailyRecap(now: () => number = Date.now): Promise<void> {
  const work = get().continueWork;
  if (work.dailyConsent !== "granted" || preparing) return;
  const resolved = currentConnection();
  if (!resolved.ok) return;
  const account = resolved.connection.mode;
  const at = now();
  const day = localDayKey(new Date(at));
  const last = work.dailyLastCheck;
  if (last && last.day === day && last.accountKey === account && last.done) return;
  preparing = true;
  const setWork = (patch: Partial<typeof work>) => get().update({ continueWork: { ...get().continueWork, ...patch } });
  try {
    // Notes kept from the AI are left out of the day's recap without a word: nobody asked for them.
    const ids = notesEditedYesterday(work.contentActivity, at).filter(
      (id) => findNote(get().notebooks, id) && !keptFromAi([id]),
    );
    const check = { accountKey: account, day, at };
    if (!ids.length) {
      setWork({ dailyLastCheck: { ...check, done: true } });
      return;
    }
    const perNote = Math.floor(EVIDENCE_LIMIT / Math.min(ids.length, DAILY_NOTES));
    const notes = (await Promise.all(ids.slice(0, DAILY_NOTES).map((id) => changesOf(id, perNote, at)))).filter(
      (n): n is NoteChanges => n !== null,
    );
    if (!notes.length) return;
    const body = notes
      .map((n) => `Note “${n.title}”. ${baselineWords(n.baseline, at)}\n${evidenceText(n.evidence) || "(no changes)"}`)
      .join("\n\n");
    const reply = await ask(
      notes.map((n) => n.noteId),
      [
        { role: "system", content: SYSTEM },
        { role: "user", content: `Recap what I did yesterday in these notes.\n\n${body}` },
      ],
      () => undefined,
      new AbortController().signal,
    );
    if (reply.kind !== "done") {
      setWork({ dailyLastCheck: { ...check, done: false } });
      return;
    }
    const target = notes[0];
    const evidence = notes.flatMap((n) => n.evidence);
    const complete = ids.length <= DAILY_NOTES && notes.every((n) => n.complete);
    const total = notes.reduce((sum, n) => sum + n.total, 0);
    const session = sessionOf(target, "daily", evidence, complete, total, reply.answer, account, now(), false);
    if (!(await commitRecap(session))) {
      setWork({ dailyLastCheck: { ...check, done: false } });
      return;
    }
    setWork({
      dailyLastCheck: { ...check, done: true },
      dailyPrepared: { runId: session.runId, noteId: target.noteId, accountKey: account, day },
      dailyTargetNoteId: target.noteId,
      dailyTimeZone: localTimeZone(),
    });
  } finally {
    preparing = false;
  }
}

/** Records that a note's content was edited now; coarse, so that typing does not rewrite the state. */
export function noteContentEdited(noteId: string, now: () => number = Date.now): void {
  const at = now();
  const work = get().continueWork;
  const last = work.contentActivity[noteId];
  if (last !== undefined && at - last < 60_000 && localDayKey(new Date(last)) === localDayKey(new Date(at))) return;
  const activity = Object.entries({ ...work.contentActivity, [noteId]: at })
    .sort((a, b) => b[1] - a[1])
    .slice(0, 300);
  get().update({ continueWork: { ...work, contentActivity: Object.fromEntries(activity) } });
}
