// Timers on tasks. The running timer lives in the task-timer store; each start, pause, resume and
// stop is also queued for the task's block, which writes it into the note's Tasks data when it is
// on screen (at once) or the next time it shows (`applyTimerActions`), so the note file keeps the
// timer and the time taken.
import type { StoreApi } from "zustand";
import type { TaskTimer, TaskTimerAction, TaskTimerState } from "../../store/smallStores";

type TimerAction = "start" | "pause" | "resume" | "stop";

interface TimerTarget {
  noteId: string;
  blockId: string;
  taskId: string;
  title: string;
}

type Store = Pick<StoreApi<TaskTimerState>, "getState">;

const sameTask = (a: Omit<TimerTarget, "title">, b: Omit<TimerTarget, "title">) =>
  a.noteId === b.noteId && a.blockId === b.blockId && a.taskId === b.taskId;

const queued = (t: Omit<TimerTarget, "title">, action: TimerAction, at: number): TaskTimerAction => ({
  noteId: t.noteId,
  blockId: t.blockId,
  taskId: t.taskId,
  action,
  at,
});

/** Starts a timer on a task; a timer running on another task is stopped first (one runs at a time). */
export function startTimer(store: Store, target: TimerTarget, plannedMs: number | null, now: number): void {
  const s = store.getState();
  const pending = [...s.pending];
  if (s.current && !sameTask(s.current, target)) pending.push(queued(s.current, "stop", now));
  pending.push(queued(target, "start", now));
  const current: TaskTimer = { ...target, startedAt: now, plannedMs, pausedAt: null, pausedMs: 0, alertedAt: null };
  s.update({ current, pending });
}

export function pauseTimer(store: Store, now: number): void {
  const s = store.getState();
  if (!s.current || s.current.pausedAt !== null) return;
  s.update({ current: { ...s.current, pausedAt: now }, pending: [...s.pending, queued(s.current, "pause", now)] });
}

export function resumeTimer(store: Store, now: number): void {
  const s = store.getState();
  if (!s.current || s.current.pausedAt === null) return;
  const pausedMs = s.current.pausedMs + Math.max(0, now - s.current.pausedAt);
  s.update({
    current: { ...s.current, pausedAt: null, pausedMs },
    pending: [...s.pending, queued(s.current, "resume", now)],
  });
}

export function stopTimer(store: Store, now: number): void {
  const s = store.getState();
  if (!s.current) return;
  s.update({ current: null, pending: [...s.pending, queued(s.current, "stop", now)] });
}

/** Takes one block's queued actions out of the store, oldest first. */
export function takeBlockActions(store: Store, noteId: string, blockId: string): TaskTimerAction[] {
  const s = store.getState();
  const mine = s.pending.filter((a) => a.noteId === noteId && a.blockId === blockId);
  if (mine.length > 0) s.update({ pending: s.pending.filter((a) => !mine.includes(a)) });
  return mine.sort((a, b) => a.at - b.at);
}

/**
 * A timer length as typed: minutes ("25", "1.5"), minutes and seconds ("0:30"), or hours, minutes
 * and seconds ("1:00:00"). Empty text is a timer without a limit (null); text that is none of
 * these, or not above zero, or above 99 hours, is refused (undefined).
 */
export function parseTimerLength(text: string): number | null | undefined {
  const value = text.trim();
  if (value === "") return null;
  let ms: number;
  if (/^\d+(\.\d+)?$/.test(value)) ms = Number(value) * 60_000;
  else {
    const parts = value.match(/^(?:(\d+):)?(\d+):(\d{2})$/);
    if (!parts || Number(parts[3]) > 59 || (parts[1] !== undefined && Number(parts[2]) > 59)) return undefined;
    ms = ((Number(parts[1] ?? 0) * 60 + Number(parts[2])) * 60 + Number(parts[3])) * 1000;
  }
  ms = Math.round(ms);
  return ms > 0 && ms <= 99 * 3_600_000 ? ms : undefined;
}

/** "m:ss", or "h:mm:ss" from an hour on. */
export function formatClock(ms: number): string {
  const total = Math.floor(Math.max(0, ms) / 1000);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}
