import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import type { TaskTimer, TaskTimerState } from "../../store/smallStores";
import { startTaskTimerCheck } from "./taskTimerCheck";

const START = new Date(2026, 4, 10, 9, 0).getTime();
const timer = (extra: Partial<TaskTimer> = {}): TaskTimer => ({
  noteId: "n",
  blockId: "3",
  taskId: "abcd",
  title: "Write report",
  startedAt: START,
  plannedMs: 60_000,
  pausedAt: null,
  pausedMs: 0,
  alertedAt: null,
  ...extra,
});

let stop: () => void;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => {
  stop();
  vi.useRealTimers();
});

function run(current: TaskTimer | null, { focused = false, soundOn = true, answer = Promise.resolve(true) } = {}) {
  const timers = createStore<TaskTimerState>()((set) => ({
    current,
    pending: [],
    soundOn,
    update: (p) => set(p as never),
  }));
  const calls = { notify: [] as string[][], inPage: 0, chimes: 0 };
  stop = startTaskTimerCheck({
    timers,
    now: () => Date.now(),
    focused: () => focused,
    notify: (title, body) => {
      calls.notify.push([title, body]);
      return answer;
    },
    showInPage: () => {
      calls.inPage++;
    },
    chime: () => {
      calls.chimes++;
    },
    texts: (title) => ({
      title: `Time’s up: ${title || "Untitled task"}`,
      body: "The timer keeps counting until you stop it.",
    }),
  });
  return { timers, calls };
}

describe("task timer check", () => {
  it("alerts once when the planned time is reached, counting paused time out", async () => {
    const { timers, calls } = run(timer({ pausedMs: 30_000 }));
    await vi.advanceTimersByTimeAsync(89_000);
    expect(calls.notify).toEqual([]);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(calls.notify).toEqual([["Time’s up: Write report", "The timer keeps counting until you stop it."]]);
    expect(calls.chimes).toBe(1);
    expect(timers.getState().current!.alertedAt).toBe(START + 90_000);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls.notify).toHaveLength(1);
  });

  it.each([
    ["the window is focused", { focused: true }, 0],
    ["the notification is refused", { answer: Promise.resolve(false) }, 1],
  ])("shows the alert in the page when %s", async (_, options, notifications) => {
    const { calls } = run(timer({ startedAt: START - 120_000 }), { ...options, soundOn: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.inPage).toBe(1);
    expect(calls.notify).toHaveLength(notifications);
    expect(calls.chimes).toBe(0);
  });

  it("does not watch a paused timer or one without a planned time", async () => {
    const { timers, calls } = run(timer({ pausedAt: START - 1, startedAt: START - 120_000 }));
    await vi.advanceTimersByTimeAsync(5_000);
    timers.getState().update({ current: timer({ plannedMs: null, startedAt: START - 120_000 }) });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.notify).toEqual([]);
    timers.getState().update({ current: timer({ startedAt: START - 120_000 }) });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.notify).toHaveLength(1);
  });
});
