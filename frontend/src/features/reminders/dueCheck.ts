// Decides which reminders are due and how each is shown: a desktop notification while the window
// is in the background, the page's own alert while it has the focus. Each alert key once per page.
import type { StoreApi } from "zustand/vanilla";
import { localDayKey } from "../../library/dayKeys";
import { dueTimeOf, type Reminder, type ReminderState } from "./reminderClient";

const DUE_CHECK_MS = 15_000;

export function isDue(r: Reminder, now: number): boolean {
  return r.status === "pending" && dueTimeOf(r) <= now && (r.snoozedUntil === null || r.snoozedUntil <= now);
}

function shouldAlert(r: Reminder, now: number): boolean {
  return isDue(r, now) && (r.snoozedUntil !== null || r.acknowledgedOn !== localDayKey(new Date(now)));
}

function alertKey(r: Reminder): string {
  return `${r.id}:${dueTimeOf(r)}:${r.snoozedUntil ?? ""}`;
}

interface DueCheckPorts {
  reminders: StoreApi<ReminderState>;
  now(): number;
  // The window is visible and has the focus.
  focused(): boolean;
  // Answers false when the core found the window focused after all.
  notify(title: string, body: string): Promise<boolean>;
  showInPage(ids: string[]): void;
  manyDueTitle(count: number): string;
}

export interface DueCheck {
  run(): void;
  // The window gained the focus or its visibility changed.
  windowChanged(): void;
  stop(): void;
}

export function startDueCheck(ports: DueCheckPorts): DueCheck {
  const alerted = new Set<string>();
  const queued: string[] = [];
  const startedAt = ports.now();
  let firstReadyRun = true;

  const queue = (ids: string[]) => {
    for (const id of ids) if (!queued.includes(id)) queued.push(id);
  };

  const run = () => {
    const s = ports.reminders.getState();
    if (s.loadState !== "ready") return;
    const start = firstReadyRun ? startedAt : null;
    firstReadyRun = false;
    const now = ports.now();
    const found = s.items.filter((r) => shouldAlert(r, now) && !alerted.has(alertKey(r)));
    if (found.length === 0) return;
    for (const r of found) alerted.add(alertKey(r));
    if (ports.focused()) {
      ports.showInPage(found.map((r) => r.id));
      return;
    }
    const early = start === null ? [] : found.filter((r) => isDue(r, start));
    const toast = found.filter((r) => !early.includes(r));
    queue(early.map((r) => r.id));
    if (toast.length === 0) return;
    const [title, body] =
      toast.length === 1
        ? [toast[0].title, toast[0].description]
        : [ports.manyDueTitle(toast.length), toast.map((r) => r.title).join(" · ")];
    const fallBack = () => queue(toast.map((r) => r.id));
    ports.notify(title, body).then((shown) => {
      if (shown === false) fallBack();
    }, fallBack);
  };

  const timer = setInterval(run, DUE_CHECK_MS);
  const unsubscribe = ports.reminders.subscribe((s, before) => {
    if (s.items !== before.items || s.loadState !== before.loadState) run();
  });
  run();

  return {
    run,
    windowChanged: () => {
      if (!ports.focused()) return;
      if (queued.length) ports.showInPage(queued.splice(0));
      run();
    },
    stop: () => {
      clearInterval(timer);
      unsubscribe();
    },
  };
}
