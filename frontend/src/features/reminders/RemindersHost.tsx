// Reminder alerts, the reminders summary and the time's-up alert, over the whole window.
import { useEffect, useState } from "react";
import { useStore as useVanilla } from "zustand";
import { commands } from "../../host/commands";
import { listen } from "../../host/event";
import { useStore } from "../../store";
import { useTaskTimerStore } from "../../store/smallStores";
import { DateField, TimeField } from "../../shared/DateTimeFields";
import { showDate, useDateLook, type DateLook } from "../../shared/dates";
import { translate, type StringKey, type StringParams } from "../../strings";
import { startDueCheck } from "./dueCheck";
import { dueTimeOf, type Reminder, type ReminderAction } from "./reminderClient";
import { playChime, reminderClient, useReminderView, windowFocused } from "./reminders";
import { isDue } from "./dueCheck";
import { startTaskTimerCheck } from "./taskTimerCheck";
import { stopTimer } from "./taskTimers";
import "./reminders.css";

type T = (key: StringKey, params?: StringParams) => string;
// Opens a note in the editor: the interface's own action, handed in.
type OpenNote = (noteId: string) => void;

function useTexts(): T {
  const language = useStore((s) => s.language);
  return (key, params) => translate(language, key, params);
}

// Opens a timer's note and brings its task into view with its title focused, once the note shows.
function openTimerTask(timer: { noteId: string; blockId: string; taskId: string }, openNote: OpenNote): void {
  openNote(timer.noteId);
  const selector =
    `.editor-frame[data-note-id="${CSS.escape(timer.noteId)}"] .be-tasks[data-block-id="${CSS.escape(timer.blockId)}"]` +
    ` .be-task-row[data-task-id="${CSS.escape(timer.taskId)}"] .be-task-title`;
  const until = Date.now() + 5_000;
  const look = () => {
    const title = document.querySelector<HTMLInputElement>(selector);
    if (title) {
      title.scrollIntoView({ block: "center" });
      title.focus();
    } else if (Date.now() < until) {
      setTimeout(look, 100);
    }
  };
  look();
}

const notifyVia = (notify: typeof commands.notifyDueReminders) => (title: string, body: string) =>
  notify<boolean>({ title, body });

export function RemindersHost({ openNote }: { openNote: OpenNote }) {
  const view = useReminderView();
  const t = useTexts();

  useEffect(() => {
    const tNow = () => translate(useStore.getState().language, "remindersManyDue");
    void reminderClient.load();
    const check = startDueCheck({
      reminders: reminderClient.store,
      now: Date.now,
      focused: windowFocused,
      notify: notifyVia(commands.notifyDueReminders),
      showInPage: (ids) =>
        useReminderView.setState((s) => ({
          alertIds: [...s.alertIds, ...ids.filter((id) => !s.alertIds.includes(id))],
        })),
      manyDueTitle: (count) => tNow().replace("{{count}}", String(count)),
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
      listen("reminder-toast-clicked", () => useReminderView.setState({ alertIds: [], summaryOpen: true })),
      listen("task-timer-toast-clicked", () => {
        const timer = useTaskTimerStore.getState().current;
        if (timer) openTimerTask(timer, openNote);
      }),
    ];
    return () => {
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
      {view.alertIds.length > 0 && <DueAlert ids={view.alertIds} t={t} />}
      {view.summaryOpen && <Summary t={t} openNote={openNote} />}
      {view.timeUp && (
        <div className="reminder-alert" role="alert" data-feature="time-up">
          <strong>{t("timerTimesUp", { title: view.timeUp.title || t("timerUntitled") })}</strong>
          <span>{t("timerKeepsCounting")}</span>
          <div className="reminder-actions">
            <button
              className="button"
              data-action="open-task"
              onClick={() => {
                openTimerTask(view.timeUp!, openNote);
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
    (error) => setError?.(String(error)),
  );
}

function DueAlert({ ids, t }: { ids: string[]; t: T }) {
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

const when = (r: Reminder, look: DateLook) => showDate(dueTimeOf(r), r.dueTime ? "dateTime" : "date", look);

function Summary({ t, openNote }: { t: T; openNote: OpenNote }) {
  const look = useDateLook();
  const state = useVanilla(reminderClient.store);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState({ title: "", description: "", dueDate: "", dueTime: "" });
  const close = () => useReminderView.setState({ summaryOpen: false });
  // Escape closes it wherever the focus stands, as it does every other dialog.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        useReminderView.setState({ summaryOpen: false });
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const now = Date.now();
  const live = state.items.filter((r) => r.status === "pending");
  const groups: Array<[StringKey, Reminder[]]> = [
    ["remindersDueNow", live.filter((r) => isDue(r, now))],
    ["remindersUpcoming", live.filter((r) => !isDue(r, now))],
    ["remindersDone", state.items.filter((r) => r.status === "completed")],
  ];
  const add = () => {
    reminderClient.saveDraft({ ...form, dueTime: form.dueTime || null }).then(
      () => {
        setError(null);
        setForm({ title: "", description: "", dueDate: "", dueTime: "" });
      },
      (e) =>
        setError(
          String(e).startsWith("Enter a valid") || String(e).startsWith("Invalid")
            ? String(e)
            : t("remindersSaveFailed"),
        ),
    );
  };
  const problem =
    state.loadState === "error"
      ? t("remindersLoadError")
      : state.recoveredFromBackup
        ? t("remindersRecovered")
        : state.error;

  return (
    <div className="dialog-backdrop" onMouseDown={close}>
      <div
        className="dialog reminders-summary"
        role="dialog"
        aria-modal="true"
        data-feature="reminders"
        onMouseDown={(e) => e.stopPropagation()}
      >
        <h2 className="dialog-title">{t("remindersTitle")}</h2>
        {problem && (
          <p className="reminder-problem" role="status">
            {problem}{" "}
            <button className="button small" onClick={() => void reminderClient.load()}>
              {t("remindersRetry")}
            </button>
          </p>
        )}
        <div className="reminder-groups">
          {state.items.every((r) => r.status === "deleted") && <p className="empty-hint">{t("remindersEmpty")}</p>}
          {groups
            .filter(([, list]) => list.length > 0)
            .map(([label, list]) => (
              <section key={label} data-group={label}>
                <h3>{t(label)}</h3>
                {list.map((r) => (
                  <div key={r.id} className="reminder-row" data-reminder-id={r.id}>
                    <div className="reminder-row-text">
                      <strong dir="auto">{r.title}</strong>
                      <span className="reminder-when">
                        {when(r, look)}
                        {r.sourceTitle ? ` · ${r.sourceTitle}` : ""}
                      </span>
                      {r.description && <span dir="auto">{r.description}</span>}
                      <details>
                        <summary>{t("remindersHistory")}</summary>
                        <ul>
                          {r.history.map((e, i) => (
                            <li key={i}>
                              {e.action} · {showDate(e.at, "dateTime", look)}
                            </li>
                          ))}
                        </ul>
                      </details>
                    </div>
                    <div className="reminder-actions">
                      {r.sourceType === "note" && r.sourceId && (
                        <button
                          className="button small"
                          onClick={() => {
                            close();
                            openNote(r.sourceId!);
                          }}
                        >
                          {r.sourceTitle}
                        </button>
                      )}
                      {r.status === "pending" ? (
                        <>
                          <button
                            className="button small"
                            data-action="snooze"
                            onClick={() => act(r.id, "snoozed", setError)}
                          >
                            {t("remindersSnooze")}
                          </button>
                          <button
                            className="button small"
                            data-action="complete"
                            onClick={() => act(r.id, "completed", setError)}
                          >
                            {t("remindersComplete")}
                          </button>
                        </>
                      ) : (
                        <button
                          className="button small"
                          data-action="reopen"
                          onClick={() => act(r.id, "reopened", setError)}
                        >
                          {t("remindersReopen")}
                        </button>
                      )}
                      <button
                        className="button small"
                        data-action="delete"
                        onClick={() => act(r.id, "deleted", setError)}
                      >
                        {t("remindersDelete")}
                      </button>
                    </div>
                  </div>
                ))}
              </section>
            ))}
        </div>
        <form
          className="reminder-form"
          onSubmit={(e) => {
            e.preventDefault();
            add();
          }}
        >
          <input
            className="text-input"
            name="title"
            dir="auto"
            placeholder={t("remindersFieldTitle")}
            value={form.title}
            onChange={(e) => setForm({ ...form, title: e.target.value })}
          />
          <input
            className="text-input"
            name="description"
            dir="auto"
            placeholder={t("remindersFieldDescription")}
            value={form.description}
            onChange={(e) => setForm({ ...form, description: e.target.value })}
          />
          <DateField
            name="dueDate"
            label={t("remindersFieldDate")}
            value={form.dueDate}
            onChange={(dueDate) => setForm((f) => ({ ...f, dueDate }))}
          />
          <TimeField
            name="dueTime"
            label={t("remindersFieldTime")}
            value={form.dueTime}
            onChange={(dueTime) => setForm((f) => ({ ...f, dueTime }))}
          />
          <button className="button primary" type="submit" data-action="add-reminder">
            {t("remindersAdd")}
          </button>
        </form>
        {error && (
          <p className="reminder-error" role="alert">
            {error}
          </p>
        )}
        {/* Focus starts inside, so Escape closes the dialog however it was opened. */}
        <div className="dialog-actions">
          <button className="button" autoFocus onClick={close}>
            {t("remindersClose")}
          </button>
        </div>
      </div>
    </div>
  );
}
