// The reminders screen: the groups overdue, today, snoozed, upcoming and history, each in its own
// order and folded as the user left it; the form that adds a reminder (kept as a draft until it is
// added) or edits one; and each reminder's actions.
import { useEffect, useMemo, useState } from "react";
import { useStore as useVanilla } from "zustand";
import { useT, type Translate } from "../../shared/i18n";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import {
  GROUP_SORT_DEFAULTS,
  readGroupSort,
  readReminderDraft,
  saveReminderDraft,
  writeGroupSort,
  type GroupSort,
  type ReminderDraftSource,
  type ReminderGroup,
} from "../../store/reminderKeys";
import type { StringKey } from "../../strings";
import type { OpenNote } from "./openAtLine";
import { openSource } from "./ReminderSource";
import type { Reminder, ReminderAction, ReminderDraft } from "./reminderClient";
import { composeOver, EMPTY_FORM, formOfCompose, type FormState } from "./reminderForm";
import { GROUP_ORDER, groupReminders } from "./reminderGroups";
import { reminderClient, useReminderView, type ComposeRequest } from "./reminders";
import { ReminderComposer } from "./ReminderComposer";
import { ReminderRow, type Snoozing } from "./ReminderRow";
import { failureText } from "../../host/failures";
import { localDayKey } from "../../library/dayKeys";

const GROUP_NAME: Record<ReminderGroup, StringKey> = {
  overdue: "reminderGroupOverdue",
  today: "reminderGroupToday",
  snoozed: "reminderGroupSnoozed",
  upcoming: "reminderGroupUpcoming",
  history: "reminderGroupHistory",
};

const SORT_NAME: Record<string, StringKey> = {
  due: "reminderSortDue",
  closest: "reminderSortClosest",
  backSoonest: "reminderSortBackSoonest",
  finished: "reminderSortFinished",
  title: "reminderSortTitle",
  added: "reminderSortAdded",
};

const pad = (n: number) => String(n).padStart(2, "0");
const timeOf = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

// The form as the screen opens: the unfinished reminder, or what a request from a line puts over it.
function opening(compose: ComposeRequest | null): { form: FormState; waiting: ComposeRequest | null } {
  return compose ? composeOver(readDraftForm(), compose) : { form: readDraftForm(), waiting: null };
}

function formOfReminder(r: Reminder): FormState {
  const source: ReminderDraftSource | null =
    r.sourceType && r.sourceId
      ? {
          type: r.sourceType,
          id: r.sourceId,
          title: r.sourceTitle ?? "",
          ...(r.sourceBlockId !== null ? { sourceBlockId: r.sourceBlockId } : {}),
          ...(r.sourceLineText !== null ? { sourceLineText: r.sourceLineText } : {}),
          ...(r.sourceTaskId !== null ? { sourceTaskId: r.sourceTaskId } : {}),
        }
      : null;
  return { title: r.title, description: r.description, date: r.dueDate, time: r.dueTime ?? "", source };
}

function draftOfForm(form: FormState): ReminderDraft {
  const s = form.source;
  return {
    title: form.title,
    description: form.description,
    dueDate: form.date,
    dueTime: form.time || null,
    sourceType: s?.type ?? null,
    sourceId: s?.id ?? null,
    sourceTitle: s?.title ?? null,
    sourceBlockId: typeof s?.sourceBlockId === "number" ? s.sourceBlockId : null,
    sourceLineText: s?.sourceLineText ?? null,
    sourceTaskId: typeof s?.sourceTaskId === "string" ? s.sourceTaskId : null,
  };
}

// Titles used lately, newest first, without repeats.
function rememberTitle(title: string): string[] {
  const clean = title.trim();
  const history = readLocal(LOCAL_KEYS.remindersTitleHistory).filter((t) => t !== clean);
  if (!clean) return history;
  const next = [clean, ...history].slice(0, 10);
  writeLocal(LOCAL_KEYS.remindersTitleHistory, next);
  return next;
}

// The core's own texts about a refused reminder are shown as they are; any other failure keeps the form.
const saveError = (error: unknown, t: Translate) => {
  const text = failureText(error);
  return text.startsWith("Enter a valid") || text.startsWith("Invalid") ? text : t("remindersSaveFailed");
};

export function RemindersScreen({ openNote }: { openNote: OpenNote }) {
  const t = useT();
  const state = useVanilla(reminderClient.store);
  const compose = useReminderView((s) => s.compose);
  const [sorts, setSorts] = useState(readGroupSort);
  const [collapsed, setCollapsed] = useState(() => readLocal(LOCAL_KEYS.remindersCollapsedGroups));
  const [editing, setEditing] = useState<string | null>(null);
  const [form, setForm] = useState<FormState>(() => opening(compose).form);
  // A request from a line that waits while the form holds what the user typed.
  const [waiting, setWaiting] = useState<ComposeRequest | null>(() => opening(compose).waiting);
  const [snoozing, setSnoozing] = useState<Snoozing | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [now, setNow] = useState(Date.now);
  const close = () => useReminderView.setState({ summaryOpen: false, compose: null });

  // A request from a line or a task takes the form, even with the screen already open, unless that
  // would throw away what the user typed into the unfinished reminder: then it waits for their word.
  useEffect(() => {
    if (!compose) return;
    const next = composeOver(readDraftForm(), compose);
    setEditing(null);
    setForm(next.form);
    setWaiting(next.waiting);
  }, [compose]);

  // The unfinished new reminder is kept as it is typed; an edit of an existing one is not a draft.
  useEffect(() => {
    if (editing === null) saveReminderDraft(form);
  }, [form, editing]);

  // The groups follow the clock: a reminder falls due, a snooze ends.
  useEffect(() => {
    const tick = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(tick);
  }, []);
  useEffect(() => setNow(Date.now()), [state.items]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        useReminderView.setState({ summaryOpen: false, compose: null });
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const groups = useMemo(() => groupReminders(state.items, sorts, now), [state.items, sorts, now]);
  const [titleHistory, setTitleHistory] = useState(() => readLocal(LOCAL_KEYS.remindersTitleHistory));

  const act = (id: string, action: ReminderAction, snoozeUntil?: number) =>
    reminderClient.change(id, action, snoozeUntil).then(
      () => setError(null),
      (e) => setError(saveError(e, t)),
    );

  const submit = () => {
    const id = editing;
    reminderClient.saveDraft(draftOfForm(form), id).then(
      () => {
        setTitleHistory(rememberTitle(form.title));
        setError(null);
        setEditing(null);
        // An added reminder's draft is done with; after an edit the unfinished new one comes back.
        setForm(id === null ? EMPTY_FORM : readDraftForm());
        setWaiting(null);
        useReminderView.setState({ compose: null });
      },
      (e) => setError(saveError(e, t)),
    );
  };

  const answerWaiting = (replace: boolean) => {
    if (waiting && replace) setForm(formOfCompose(waiting));
    setWaiting(null);
    useReminderView.setState({ compose: null });
  };

  const startEdit = (r: Reminder) => {
    setWaiting(null);
    setEditing(r.id);
    setForm(formOfReminder(r));
    setError(null);
  };

  const cancelEdit = () => {
    setEditing(null);
    setForm(readDraftForm());
  };

  const toggleGroup = (group: ReminderGroup) => {
    const next = collapsed.includes(group) ? collapsed.filter((g) => g !== group) : [...collapsed, group];
    setCollapsed(next);
    writeLocal(LOCAL_KEYS.remindersCollapsedGroups, next);
  };

  const chooseSort = (group: ReminderGroup, sort: GroupSort) => {
    writeGroupSort(group, sort);
    setSorts({ ...sorts, [group]: sort });
  };

  const startSnooze = (r: Reminder) => {
    const later = new Date(Date.now() + 3_600_000);
    setSnoozing({ id: r.id, date: localDayKey(later), time: timeOf(later) });
  };

  const confirmSnooze = () => {
    if (!snoozing) return;
    const [y, m, d] = snoozing.date.split("-").map(Number);
    const [hh, mm] = snoozing.time.split(":").map(Number);
    const until = new Date(y, m - 1, d, hh || 0, mm || 0).getTime();
    if (!Number.isFinite(until) || until <= Date.now()) {
      setError(t("reminderSnoozeInPast"));
      return;
    }
    void act(snoozing.id, "snoozed", until);
    setSnoozing(null);
  };

  const problem =
    state.loadState === "error"
      ? t("remindersLoadError")
      : state.recoveredFromBackup
        ? t("remindersRecovered")
        : state.error;
  const editedTitle = editing ? state.items.find((r) => r.id === editing)?.title : null;

  return (
    <div className="dialog-backdrop" onMouseDown={close}>
      <div
        className="dialog reminders-summary"
        role="dialog"
        aria-modal="true"
        aria-labelledby="reminders-title"
        data-feature="reminders"
        onMouseDown={(e) => e.stopPropagation()}
      >
        <h2 className="dialog-title" id="reminders-title">
          {t("remindersTitle")}
        </h2>
        {problem && (
          <p className="reminder-problem" role="status">
            {problem}{" "}
            <button className="button small" onClick={() => void reminderClient.load()}>
              {t("remindersRetry")}
            </button>
          </p>
        )}
        <div className="reminder-groups">
          {state.items.length === 0 && <p className="empty-hint">{t("remindersEmpty")}</p>}
          {GROUP_ORDER.filter((g) => groups[g].length > 0).map((group) => {
            const open = !collapsed.includes(group);
            const sort = sorts[group];
            const choices = [GROUP_SORT_DEFAULTS[group].by, ...["due", "title", "added"]].filter(
              (by, i, all) => all.indexOf(by) === i,
            );
            return (
              <section key={group} data-group={group} className="reminder-group">
                <div className="reminder-group-head">
                  <button
                    className="reminder-group-toggle"
                    aria-expanded={open}
                    data-action="toggle-group"
                    onClick={() => toggleGroup(group)}
                  >
                    <span className="reminder-group-chevron" aria-hidden="true">
                      {open ? "▾" : "▸"}
                    </span>
                    <h3>{t(GROUP_NAME[group])}</h3>
                    <span className="reminder-count">{groups[group].length}</span>
                  </button>
                  <select
                    className="select reminder-sort"
                    aria-label={t("reminderSortLabel", { group: t(GROUP_NAME[group]) })}
                    value={sort.by}
                    onChange={(e) => chooseSort(group, { ...sort, by: e.target.value })}
                  >
                    {choices.map((by) => (
                      <option key={by} value={by}>
                        {t(SORT_NAME[by])}
                      </option>
                    ))}
                  </select>
                  <button
                    className="icon-button small reminder-sort-dir"
                    data-action="sort-direction"
                    aria-label={t(sort.dir === "asc" ? "reminderSortAscending" : "reminderSortDescending")}
                    title={t(sort.dir === "asc" ? "reminderSortAscending" : "reminderSortDescending")}
                    onClick={() => chooseSort(group, { ...sort, dir: sort.dir === "asc" ? "desc" : "asc" })}
                  >
                    {sort.dir === "asc" ? "↑" : "↓"}
                  </button>
                </div>
                {open &&
                  groups[group].map((r) => (
                    <ReminderRow
                      key={r.id}
                      reminder={r}
                      group={group}
                      now={now}
                      snoozing={snoozing}
                      setSnoozing={setSnoozing}
                      act={(action) => void act(r.id, action)}
                      open={() => {
                        close();
                        openSource(r, openNote);
                      }}
                      onEdit={() => startEdit(r)}
                      onSnoozeUntil={() => startSnooze(r)}
                      onConfirmSnooze={confirmSnooze}
                    />
                  ))}
              </section>
            );
          })}
        </div>
        <ReminderComposer
          form={form}
          setForm={setForm}
          editing={editing}
          editedTitle={editedTitle ?? null}
          waiting={waiting}
          titleHistory={titleHistory}
          answerWaiting={answerWaiting}
          cancelEdit={cancelEdit}
          submit={submit}
        />
        {error && (
          <p className="reminder-error" role="alert">
            {error}
          </p>
        )}
        {/* Focus starts inside, so Escape closes the dialog however it was opened. */}
        <div className="dialog-actions">
          <label className="reminder-daily-summary">
            <input
              type="checkbox"
              className="switch"
              role="switch"
              data-action="daily-summary"
              checked={state.dailySummaryEnabled}
              disabled={state.loadState !== "ready"}
              onChange={(e) =>
                void reminderClient.setDailySummaryEnabled(e.target.checked).then(
                  () => setError(null),
                  (failure) => setError(saveError(failure, t)),
                )
              }
            />
            <span>{t("remindersDailySummary")}</span>
          </label>
          <button className="button" autoFocus={!compose} onClick={close}>
            {t("remindersClose")}
          </button>
        </div>
      </div>
    </div>
  );
}

function readDraftForm(): FormState {
  const draft = readReminderDraft();
  return draft
    ? { title: draft.title, description: draft.description, date: draft.date, time: draft.time, source: draft.source }
    : EMPTY_FORM;
}
