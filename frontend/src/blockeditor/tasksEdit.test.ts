import { describe, expect, it } from "vitest";
import { MarkKind } from "./model";
import { normaliseTasksData, type TasksData } from "./tasksData";
import {
  addStep,
  addTask,
  removeStep,
  setStepDone,
  setStepText,
  setTaskDone,
  setTaskDue,
  setTaskTitle,
  setTasksTitle,
  applyTimerActions,
} from "./tasksEdit";

const base = (): TasksData =>
  normaliseTasksData({
    v: 1,
    title: "Week",
    tasks: [
      {
        id: "task1",
        title: "Shop",
        description: "",
        done: false,
        titleFormat: { marks: [{ k: MarkKind.Italic, s: 0, e: 4 }] },
        steps: [
          { id: "step1", text: "milk", done: true },
          { id: "step2", text: "eggs", done: false },
        ],
      },
    ],
  });

describe("Tasks editing", () => {
  const cases: [string, (d: TasksData) => TasksData, Partial<TasksData> | ((d: TasksData) => unknown), unknown][] = [
    ["block title", (d) => setTasksTitle(d, "Month\nahead"), (d) => d.title, "Month ahead"],
    [
      "task title drops marks of the old text",
      (d) => setTaskTitle(d, 0, "Buy"),
      (d) => [d.tasks[0].title, d.tasks[0].titleFormat],
      ["Buy", undefined],
    ],
    [
      "same task title keeps its marks",
      (d) => setTaskTitle(d, 0, "Shop"),
      (d) => d.tasks[0].titleFormat?.marks?.length,
      1,
    ],
    ["ticking the last open step ticks the task", (d) => setStepDone(d, 0, 1, true), (d) => d.tasks[0].done, true],
    [
      "unticking a step unticks the task",
      (d) => setStepDone(setStepDone(d, 0, 1, true), 0, 0, false),
      (d) => d.tasks[0].done,
      false,
    ],
    [
      "ticking a task ticks its steps",
      (d) => setTaskDone(d, 0, true),
      (d) => d.tasks[0].steps.map((s) => s.done),
      [true, true],
    ],
    ["step text keeps line breaks", (d) => setStepText(d, 0, 1, "a\r\nb"), (d) => d.tasks[0].steps[1].text, "a\nb"],
    [
      "removing the open step leaves the task done",
      (d) => removeStep(d, 0, 1),
      (d) => [d.tasks[0].steps.length, d.tasks[0].done],
      [1, true],
    ],
    [
      "a new step is open and gets a fresh id",
      (d) => addStep(d, 0),
      (d) => [d.tasks[0].done, /^[a-z0-9]{8}$/.test(d.tasks[0].steps[2].id)],
      [false, true],
    ],
    ["a new task is empty", addTask, (d) => [d.tasks.length, d.tasks[1].title, d.tasks[1].steps], [2, "", []]],
    ["due date", (d) => setTaskDue(d, 0, "2027-02-28")!, (d) => d.tasks[0].due, "2027-02-28"],
    [
      "clearing the due date",
      (d) => setTaskDue(setTaskDue(d, 0, "2027-02-28")!, 0, "")!,
      (d) => "due" in d.tasks[0],
      false,
    ],
    [
      "edits of a missing task change nothing",
      (d) => setStepText(setTaskTitle(d, 4, "x"), 3, 0, "y"),
      (d) => d,
      base(),
    ],
  ];
  it.each(cases)("%s", (_name, edit, pick, expected) => {
    const before = base();
    const after = edit(before);
    expect((pick as (d: TasksData) => unknown)(after)).toEqual(expected);
    expect(before).toEqual(base());
  });

  it.each(["2027-02-30", "2027-2-3", "tomorrow", "1899-12-31"])("refuses the due date %s", (due) => {
    expect(setTaskDue(base(), 0, due)).toBeNull();
  });

  const T0 = 1_780_000_000_000;
  const data = () =>
    normaliseTasksData({
      v: 1,
      title: "",
      tasks: [
        { id: "taskA1", title: "Write report", description: "", done: false, steps: [], tookMs: 2_000 },
        { id: "taskB2", title: "Call", description: "", done: false, steps: [] },
      ],
    });

  it("writes the timer into the Tasks data and adds the time taken when it stops, paused time left out", () => {
    const running = applyTimerActions(data(), [
      { taskId: "taskA1", action: "start", at: T0 },
      { taskId: "taskA1", action: "pause", at: T0 + 10_000 },
    ]);
    expect(running.tasks[0].timer).toEqual({ startedAt: T0, pausedAt: T0 + 10_000, pausedMs: 0 });
    const stopped = applyTimerActions(running, [
      { taskId: "taskA1", action: "resume", at: T0 + 70_000 },
      { taskId: "taskA1", action: "stop", at: T0 + 75_000 },
      // Actions for a task that is gone, or a stop without a timer, change nothing.
      { taskId: "gone0000", action: "stop", at: T0 },
      { taskId: "taskB2", action: "stop", at: T0 },
    ]);
    expect(stopped.tasks[0].timer).toBeUndefined();
    expect(stopped.tasks[0].tookMs).toBe(2_000 + 15_000);
    expect(stopped.tasks[1]).toEqual(data().tasks[1]);
  });
});

describe("Tasks text formats", () => {
  const titleMarks = (marks: unknown[]) =>
    normaliseTasksData({
      v: 1,
      title: "",
      tasks: [{ id: "task1", title: "0123456789", description: "", done: false, steps: [], titleFormat: { marks } }],
    }).tasks[0].titleFormat?.marks;
  const color = (s: number, e: number, v: string) => ({ k: MarkKind.Color, s, e, v });

  it.each([
    [
      "touching marks of one value merge across a mark of another value between them",
      [color(0, 5, "#ff0000"), color(3, 8, "#0000ff"), color(5, 10, "#ff0000")],
      [color(0, 10, "#ff0000"), color(3, 8, "#0000ff")],
    ],
    [
      "colours of 3, 4, 6 and 8 hex digits stay; 5 and 7 digits are dropped",
      ["#abc", "#abcd", "#abcde", "#abcdef", "#abcdef0", "#abcdef01"].map((v, i) => color(i, i + 1, v)),
      [color(0, 1, "#abc"), color(1, 2, "#abcd"), color(3, 4, "#abcdef"), color(5, 6, "#abcdef01")],
    ],
  ])("%s", (_name, marks, expected) => {
    expect(titleMarks(marks)).toEqual(expected);
  });
});
