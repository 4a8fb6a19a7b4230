// Watches the running task timer and raises the time's-up alert once when its planned time is reached.
import type { StoreApi, UseBoundStore } from "zustand";
import type { TaskTimer, TaskTimerState } from "../../store/smallStores";

const TIMER_CHECK_MS = 1_000;

function elapsedMs(timer: TaskTimer, now: number): number {
  return Math.max(0, (timer.pausedAt ?? now) - timer.startedAt - timer.pausedMs);
}

interface TaskTimerPorts {
  timers: UseBoundStore<StoreApi<TaskTimerState>> | StoreApi<TaskTimerState>;
  now(): number;
  focused(): boolean;
  notify(title: string, body: string): Promise<boolean>;
  showInPage(timer: TaskTimer): void;
  chime(): void;
  texts(title: string): { title: string; body: string };
}

const watching = (t: TaskTimer | null): t is TaskTimer =>
  !!t && !!t.plannedMs && t.pausedAt === null && t.alertedAt === null;

export function startTaskTimerCheck(ports: TaskTimerPorts): () => void {
  let interval: ReturnType<typeof setInterval> | null = null;
  const check = () => {
    const s = ports.timers.getState();
    const timer = s.current;
    if (!watching(timer)) return;
    const now = ports.now();
    if (elapsedMs(timer, now) < timer.plannedMs!) return;
    const alerted = { ...timer, alertedAt: now };
    s.update({ current: alerted });
    if (s.soundOn) ports.chime();
    if (ports.focused()) return ports.showInPage(alerted);
    const { title, body } = ports.texts(timer.title);
    ports.notify(title, body).then(
      (shown) => {
        if (shown === false) ports.showInPage(alerted);
      },
      () => ports.showInPage(alerted),
    );
  };
  const follow = () => {
    const active = watching(ports.timers.getState().current);
    if (active && interval === null) {
      interval = setInterval(check, TIMER_CHECK_MS);
      check();
    } else if (!active && interval !== null) {
      clearInterval(interval);
      interval = null;
    }
  };
  const unsubscribe = ports.timers.subscribe(follow);
  follow();
  return () => {
    unsubscribe();
    if (interval !== null) clearInterval(interval);
  };
}
