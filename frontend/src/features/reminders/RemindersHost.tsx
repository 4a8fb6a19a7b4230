// Reminder alerts, the reminders summary and the time's-up alert, over the whole window.
import { useEffect } from "react";
import { useStore as useVanilla } from "zustand";
import { commands } from "../../host/commands";
import { listen } from "../../host/event";
import { useStore } from "../../store";
import { alsoWriteBack } from "../../library/vanishedNotes";
import { useTaskTimerStore } from "../../store/smallStores";
import { translate, type StringKey, type StringParams } from "../../strings";
import { startDueCheck } from "./dueCheck";
import { offerDailySummary } from "./dailySummary";
import type { Reminder, ReminderAction } from "./reminderClient";
import { playChime, reminderClient, useReminderView, windowFocused } from "./reminders";
import { openAtLine, type OpenNote } from "./openAtLine";
import { openSource, ReminderSource } from "./ReminderSource";
import { RemindersScreen } from "./RemindersScreen";
import { startTaskTimerCheck } from "./taskTimerCheck";
import { stopTimer } from "./taskTimers";
import "./reminders.css";
import { failureText } from "../../host/failures";

type T = (key: StringKey, params?: StringParams) => string;

function useTexts(): T {
  const language = useStore((s) => s.language);
  return (key, params) => translate(language, key, params);
}

const notifyVia = (notify: typeof commands.notifyDueReminders) => (title: string, body: string) =>
  notify({ title, body });

export function RemindersHost({ openNote }: { openNote: OpenNote }) {
  const view = useReminderView();
  const t = useTexts();

  useEffect(() => {
    void reminderClient
      .load()
      .then(() =>
        offerDailySummary(reminderClient.store.getState(), Date.now(), () =>
          useReminderView.setState({ summaryOpen: true }),
        ),
      );
    const stopWriteBack = alsoWriteBack(() => reminderClient.writeBack());
    const check = startDueCheck({
      reminders: reminderClient.store,
      now: Date.now,
      focused: windowFocused,
      notify: notifyVia(commands.notifyDueReminders),
      showInPage: (ids) =>
        useReminderView.setState((s) => ({
          alertIds: [...s.alertIds, ...ids.filter((id) => !s.alertIds.includes(id))],
        })),
      manyDueTitle: (count) => translate(useStore.getState().language, "remindersManyDue", { count }),
    });
    const stopTimer = startTaskTimerCheck({
      timers: useTaskTimerStore,
      now: Date.now,
      focused: windowFocused,
      notify: notifyVia(commands.notifyTaskTimer),
      showInPage: (timer) => useReminderView.setState({ timeUp: timer }),
      chime: playChime,
      texts: (title) => {
        const language = useStore.getState().language;
        return {
          title: translate(language, "timerTimesUp", { title: title || translate(language, "timerUntitled") }),
          body: translate(language, "timerKeepsCounting"),
        };
      },
    });
    const changed = () => check.windowChanged();
    window.addEventListener("focus", changed);
    document.addEventListener("visibilitychange", changed);
    const unlisten = [
      listen("reminder-toast-clicked", () =>
        useReminderView.setState({ alertIds: [], summaryOpen: true, compose: null }),
      ),
      listen("task-timer-toast-clicked", () => {
        const timer = useTaskTimerStore.getState().current;
        if (timer) openAtLine({ noteId: timer.noteId, blockId: timer.blockId, taskId: timer.taskId }, openNote);
      }),
    ];
    return () => {
      stopWriteBack();
      check.stop();
      stopTimer();
      window.removeEventListener("focus", changed);
      document.removeEventListener("visibilitychange", changed);
      for (const stop of unlisten)
        void stop.then(
          (f) => f(),
          () => undefined,
        );
    };
  }, [openNote]);

  return (
    <>
      {view.alertIds.length > 0 && <DueAlert ids={view.alertIds} t={t} openNote={openNote} />}
      {view.summaryOpen && <RemindersScreen openNote={openNote} />}
      {view.timeUp && (
        <div className="reminder-alert" role="alert" data-feature="time-up">
          <strong>{t("timerTimesUp", { title: view.timeUp.title || t("timerUntitled") })}</strong>
          <span>{t("timerKeepsCounting")}</span>
          <div className="reminder-actions">
            <button
              className="button"
              data-action="open-task"
              onClick={() => {
                openAtLine(view.timeUp!, openNote);
                useReminderView.setState({ timeUp: null });
              }}
            >
              {t("timerOpen")}
            </button>
            <button
              className="button"
              data-action="stop-timer"
              onClick={() => {
                stopTimer(useTaskTimerStore, Date.now());
                useReminderView.setState({ timeUp: null });
              }}
            >
              {t("timerStop")}
            </button>
            <button className="button" onClick={() => useReminderView.setState({ timeUp: null })}>
              {t("remindersDismiss")}
            </button>
          </div>
        </div>
      )}
    </>
  );
}

function act(id: string, action: ReminderAction, setError?: (e: string | null) => void) {
  reminderClient.change(id, action).then(
    () => setError?.(null),
    (error) => setError?.(failureText(error)),
  );
}

function DueAlert({ ids, t, openNote }: { ids: string[]; t: T; openNote: OpenNote }) {
  const items = useVanilla(reminderClient.store, (s) => s.items);
  const shown = ids
    .map((id) => items.find((r) => r.id === id))
    .filter((r): r is Reminder => !!r && r.status === "pending");
  const drop = (id: string) => useReminderView.setState((s) => ({ alertIds: s.alertIds.filter((x) => x !== id) }));
  if (shown.length === 0) return null;
  return (
    <div className="reminder-alert" role="alert" data-feature="reminder-alert">
      {shown.map((r) => (
        <div key={r.id} className="reminder-alert-item" data-reminder-id={r.id}>
          <strong dir="auto">{r.title}</strong>
          {r.description && <span dir="auto">{r.description}</span>}
          <ReminderSource
            reminder={r}
            t={t}
            open={() => {
              drop(r.id);
              openSource(r, openNote);
            }}
          />
          <div className="reminder-actions">
            <button
              className="button"
              data-action="snooze"
              onClick={() => {
                act(r.id, "snoozed");
                drop(r.id);
              }}
            >
              {t("remindersSnooze")}
            </button>
            <button
              className="button"
              data-action="complete"
              onClick={() => {
                act(r.id, "completed");
                drop(r.id);
              }}
            >
              {t("remindersComplete")}
            </button>
            <button
              className="button"
              data-action="dismiss"
              onClick={() => {
                act(r.id, "dismissed");
                drop(r.id);
              }}
            >
              {t("remindersDismiss")}
            </button>
          </div>
        </div>
      ))}
    </div>
  );
}
