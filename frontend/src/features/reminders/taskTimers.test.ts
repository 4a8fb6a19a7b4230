import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import type { TaskTimerState } from "../../store/smallStores";
import {
  formatClock,
  parseTimerLength,
  pauseTimer,
  resumeTimer,
  startTimer,
  stopTimer,
  takeBlockActions,
} from "./taskTimers";

const T0 = 1_780_000_000_000;
const timers = () =>
  createStore<TaskTimerState>()((set) => ({
    current: null,
    pending: [],
    soundOn: true,
    update: (p) => set(p as never),
  }));
const report = { noteId: "n1", blockId: "7", taskId: "taskA1", title: "Write report" };
const other = { noteId: "n2", blockId: "3", taskId: "taskB2", title: "Call" };
describe("task timers", () => {
  it("keeps the running timer in the store and queues each step for the task's block", () => {
    const store = timers();
    startTimer(store, report, 5 * 60_000, T0);
    pauseTimer(store, T0 + 10_000);
    resumeTimer(store, T0 + 40_000);
    expect(store.getState().current).toMatchObject({
      ...report,
      startedAt: T0,
      plannedMs: 300_000,
      pausedAt: null,
      pausedMs: 30_000,
      alertedAt: null,
    });
    stopTimer(store, T0 + 100_000);
    expect(store.getState().current).toBeNull();
    expect(store.getState().pending.map((a) => [a.action, a.at - T0])).toEqual([
      ["start", 0],
      ["pause", 10_000],
      ["resume", 40_000],
      ["stop", 100_000],
    ]);
  });

  it("stops a timer running on another task before starting one", () => {
    const store = timers();
    startTimer(store, other, null, T0);
    startTimer(store, report, 60_000, T0 + 5_000);
    expect(store.getState().current).toMatchObject({ taskId: "taskA1" });
    expect(takeBlockActions(store, "n2", "3").map((a) => a.action)).toEqual(["start", "stop"]);
    // Taken actions leave the queue; the other block's stay for it.
    expect(takeBlockActions(store, "n2", "3")).toEqual([]);
    expect(store.getState().pending.map((a) => [a.blockId, a.action])).toEqual([["7", "start"]]);
  });

  it.each([
    ["", null],
    ["25", 25 * 60_000],
    ["1.5", 90_000],
    ["0:03", 3_000],
    ["1:00:00", 3_600_000],
    [" 2:30 ", 150_000],
    ["0", undefined],
    ["0:00", undefined],
    ["1:75", undefined],
    ["1:60:00", undefined],
    ["ten", undefined],
    ["-5", undefined],
    ["6000", undefined],
  ])("reads the timer length %j as %s ms", (text, ms) => {
    expect(parseTimerLength(text)).toBe(ms);
  });

  it.each([
    [0, "0:00"],
    [3_999, "0:03"],
    [61_000, "1:01"],
    [3_723_000, "1:02:03"],
    [-5, "0:00"],
  ])("shows %i ms as %s", (ms, text) => {
    expect(formatClock(ms)).toBe(text);
  });
});
