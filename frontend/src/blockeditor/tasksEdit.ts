// Editing a Tasks block's data: titles, steps and due dates. Every result is normalised again,
// so a task with steps stays done exactly when all its steps are.
import { normaliseTasksData, randomId, type TasksData } from "./tasksData";

function edited(data: TasksData, change: (copy: TasksData) => void): TasksData {
  const copy = structuredClone(data);
  change(copy);
  return normaliseTasksData(copy);
}

export function setTasksTitle(data: TasksData, title: string): TasksData {
  return edited(data, (d) => {
    d.title = title;
    // Marks were laid over the old text.
    if (title !== data.title) delete d.titleFormat;
  });
}

export function setTaskTitle(data: TasksData, task: number, title: string): TasksData {
  return edited(data, (d) => {
    const t = d.tasks[task];
    if (!t) return;
    if (title !== t.title) delete t.titleFormat;
    t.title = title;
  });
}

/** Ticks a task; its steps follow it. */
export function setTaskDone(data: TasksData, task: number, done: boolean): TasksData {
  return edited(data, (d) => {
    const t = d.tasks[task];
    if (!t) return;
    t.done = done;
    for (const step of t.steps) step.done = done;
  });
}

/** A task's due date ("YYYY-MM-DD"), or none for "". A date that does not exist is refused. */
export function setTaskDue(data: TasksData, task: number, due: string): TasksData | null {
  const next = edited(data, (d) => {
    const t = d.tasks[task];
    if (!t) return;
    if (due) t.due = due;
    else delete t.due;
  });
  return due && next.tasks[task]?.due !== due ? null : next;
}

export function addTask(data: TasksData): TasksData {
  return edited(data, (d) => d.tasks.push({ id: randomId(), title: "", description: "", done: false, steps: [] }));
}

export function addStep(data: TasksData, task: number): TasksData {
  return edited(data, (d) => d.tasks[task]?.steps.push({ id: randomId(), text: "", done: false }));
}

export function setStepText(data: TasksData, task: number, step: number, text: string): TasksData {
  return edited(data, (d) => {
    const s = d.tasks[task]?.steps[step];
    if (!s) return;
    if (text !== s.text) delete s.format;
    s.text = text;
  });
}

export function setStepDone(data: TasksData, task: number, step: number, done: boolean): TasksData {
  return edited(data, (d) => {
    const s = d.tasks[task]?.steps[step];
    if (s) s.done = done;
  });
}

/** Removes a step; a task left without steps keeps the done state it had. */
export function removeStep(data: TasksData, task: number, step: number): TasksData {
  return edited(data, (d) => d.tasks[task]?.steps.splice(step, 1));
}

/** A timer step taken on a task: "start", "pause", "resume" or "stop", at a time in ms. */
interface TimerActionRecord {
  taskId: string;
  action: string;
  at: number;
}

/** Writes timer actions into a block's Tasks data: the running timer, and on stop the time taken. */
export function applyTimerActions(data: TasksData, actions: TimerActionRecord[]): TasksData {
  const copy = structuredClone(data);
  for (const { taskId, action, at } of actions) {
    const task = copy.tasks.find((t) => t.id === taskId);
    if (!task) continue;
    const timer = task.timer;
    if (action === "start") task.timer = { startedAt: at, pausedAt: null, pausedMs: 0 };
    else if (!timer) continue;
    else if (action === "pause" && timer.pausedAt === null) timer.pausedAt = Math.max(at, timer.startedAt);
    else if (action === "resume" && timer.pausedAt !== null) {
      timer.pausedMs += Math.max(0, at - timer.pausedAt);
      timer.pausedAt = null;
    } else if (action === "stop") {
      const elapsed = Math.max(0, (timer.pausedAt ?? at) - timer.startedAt - timer.pausedMs);
      task.tookMs = Math.round((task.tookMs ?? 0) + elapsed);
      delete task.timer;
    }
  }
  return normaliseTasksData(copy);
}
