// The reminders screen: the groups overdue, today, snoozed, upcoming and history, each in its own
// order and folded as the user left it; the form that adds a reminder (kept as a draft until it is
// added) or edits one; and each reminder's actions.
import { useEffect, useMemo, useState } from "react";
import { useStore as useVanilla } from "zustand";
import { DateField, TimeField } from "../../shared/DateTimeFields";
import { showDate, showDay, useDateLook } from "../../shared/dates";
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
import { isDue } from "./dueCheck";
import { openAtLine, type OpenNote } from "./openAtLine";
import { dueTimeOf, type Reminder, type ReminderAction, type ReminderDraft } from "./reminderClient";
import { composeOver, EMPTY_FORM, formOfCompose, type FormState } from "./reminderForm";
import { GROUP_ORDER, groupReminders } from "./reminderGroups";
import { reminderClient, useReminderView, type ComposeRequest } from "./reminders";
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

const EVENT_NAME: Record<string, StringKey> = {
  created: "reminderEventCreated",
  edited: "reminderEventEdited",
  completed: "reminderEventCompleted",
  reopened: "reminderEventReopened",
  restored: "reminderEventRestored",
  deleted: "reminderEventDeleted",
  dismissed: "reminderEventDismissed",
  snoozed: "reminderEventSnoozed",
  relinked: "reminderEventRelinked",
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
  const look = useDateLook();
  const state = useVanilla(reminderClient.store);
  const compose = useReminderView((s) => s.compose);
  const [sorts, setSorts] = useState(readGroupSort);
  const [collapsed, setCollapsed] = useState(() => readLocal(LOCAL_KEYS.remindersCollapsedGroups));
  const [editing, setEditing] = useState<string | null>(null);
  const [form, setForm] = useState<FormState>(() => opening(compose).form);
  // A request from a line that waits while the form holds what the user typed.
  const [waiting, setWaiting] = useState<ComposeRequest | null>(() => opening(compose).waiting);
  const [snoozing, setSnoozing] = useState<{ id: string; date: string; time: string } | null>(null);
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

  const when = (ms: number) => showDate(ms, "dateTime", look);
  const dueText = (r: Reminder) => showDate(dueTimeOf(r), r.dueTime !== null ? "dateTime" : "date", look);
  const dayText = (day: string) => showDay(day, "date", look);

  const problem =
    state.loadState === "error"
      ? t("remindersLoadError")
      : state.recoveredFromBackup
        ? t("remindersRecovered")
        : state.error;
  const editedTitle = editing ? state.items.find((r) => r.id === editing)?.title : null;

  const row = (r: Reminder, group: ReminderGroup) => (
    <div key={r.id} className="reminder-row" data-reminder-id={r.id} data-status={r.status}>
      <div className="reminder-row-text">
        <strong dir="auto">{r.title}</strong>
        <span className="reminder-when">
          {group === "history"
            ? t(r.status === "completed" ? "reminderCompletedAt" : "reminderDeletedAt", {
                when: when(r.completedAt ?? r.updatedAt),
              })
            : group === "snoozed"
              ? t("reminderBackAt", { when: when(r.snoozedUntil!) })
              : dueText(r)}
        </span>
        <ReminderSource
          reminder={r}
          t={t}
          open={() => {
            close();
            openSource(r, openNote);
          }}
        />
        {r.description && (
          <span dir="auto" className="reminder-description">
            {r.description}
          </span>
        )}
        <details>
          <summary>{t("remindersHistory")}</summary>
          <ul className="reminder-history">
            {r.history.map((e, i) => (
              <li key={i}>
                {EVENT_NAME[e.action]
                  ? t(EVENT_NAME[e.action], { date: e.previousDate ? dayText(e.previousDate) : "" })
                  : e.action}{" "}
                · {when(e.at)}
              </li>
            ))}
          </ul>
        </details>
        {snoozing?.id === r.id && (
          <form
            className="reminder-snooze"
            onSubmit={(e) => {
              e.preventDefault();
              confirmSnooze();
            }}
          >
            <WhenFields
              names={["snoozeDate", "snoozeTime"]}
              date={snoozing.date}
              time={snoozing.time}
              onChange={(part) => setSnoozing((s) => s && { ...s, ...part })}
              t={t}
            />
            <button className="button small primary" type="submit" data-action="confirm-snooze">
              {t("reminderSnoozeConfirm")}
            </button>
            <button className="button small" type="button" onClick={() => setSnoozing(null)}>
              {t("reminderCancelEdit")}
            </button>
          </form>
        )}
      </div>
      <div className="reminder-actions">
        {r.status === "pending" && (
          <>
            <button className="button small" data-action="edit" onClick={() => startEdit(r)}>
              {t("reminderEdit")}
            </button>
            <button className="button small" data-action="snooze" onClick={() => void act(r.id, "snoozed")}>
              {t("remindersSnooze")}
            </button>
            <button className="button small" data-action="snooze-until" onClick={() => startSnooze(r)}>
              {t("reminderSnoozeUntil")}
            </button>
            <button className="button small" data-action="complete" onClick={() => void act(r.id, "completed")}>
              {t("remindersComplete")}
            </button>
            {isDue(r, now) && (
              <button className="button small" data-action="dismiss" onClick={() => void act(r.id, "dismissed")}>
                {t("remindersDismiss")}
              </button>
            )}
          </>
        )}
        {r.status === "completed" && (
          <button className="button small" data-action="reopen" onClick={() => void act(r.id, "reopened")}>
            {t("remindersReopen")}
          </button>
        )}
        {r.status === "deleted" ? (
          <button className="button small" data-action="restore" onClick={() => void act(r.id, "restored")}>
            {t("reminderRestore")}
          </button>
        ) : (
          <button className="button small" data-action="delete" onClick={() => void act(r.id, "deleted")}>
            {t("remindersDelete")}
          </button>
        )}
      </div>
    </div>
  );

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
                {open && groups[group].map((r) => row(r, group))}
              </section>
            );
          })}
        </div>
        <form
          className="reminder-form"
          data-editing={editing ?? undefined}
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          {waiting && (
            <div className="reminder-waiting" role="group" aria-label={t("reminderDraftInForm")}>
              <p>{t("reminderDraftInForm")}</p>
              <button
                type="button"
                className="button small"
                data-action="replace-draft"
                autoFocus
                onClick={() => answerWaiting(true)}
              >
                {t("reminderDraftReplace", { title: waiting.title })}
              </button>
              <button
                type="button"
                className="button small"
                data-action="keep-draft"
                onClick={() => answerWaiting(false)}
              >
                {t("reminderDraftKeep")}
              </button>
            </div>
          )}
          {editedTitle !== null && editedTitle !== undefined && (
            <p className="reminder-form-note">{t("reminderEditing", { title: editedTitle })}</p>
          )}
          {form.source && (
            <p className="reminder-form-source" data-source={form.source.type}>
              <span dir="auto">{form.source.title}</span>
              {form.source.sourceLineText && (
                <>
                  <span className="reminder-line-mark" aria-hidden="true">
                    ›
                  </span>
                  <span dir="auto" className="reminder-line">
                    {form.source.sourceLineText}
                  </span>
                </>
              )}
              <button
                type="button"
                className="icon-button small"
                aria-label={t("reminderSourceRemove")}
                title={t("reminderSourceRemove")}
                onClick={() => setForm({ ...form, source: null })}
              >
                ×
              </button>
            </p>
          )}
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
          <WhenFields
            names={["dueDate", "dueTime"]}
            date={form.date}
            time={form.time}
            onChange={(part) => setForm((f) => ({ ...f, ...part }))}
            t={t}
          />
          {/* Recent titles as buttons rather than the web view's suggestion list, which takes the keyboard. */}
          {titleHistory.length > 0 && (
            <div className="reminder-recent" aria-label={t("reminderRecentTitles")} role="group">
              <span>{t("reminderRecentTitles")}</span>
              {titleHistory.map((title) => (
                <button
                  key={title}
                  type="button"
                  className="button small"
                  dir="auto"
                  data-action="recent-title"
                  onClick={() => setForm((f) => ({ ...f, title }))}
                >
                  {title}
                </button>
              ))}
            </div>
          )}
          <div className="reminder-form-actions">
            {editing !== null && (
              <button className="button" type="button" data-action="cancel-edit" onClick={cancelEdit}>
                {t("reminderCancelEdit")}
              </button>
            )}
            <button className="button primary" type="submit" data-action="add-reminder">
              {editing !== null ? t("reminderSaveChanges") : t("remindersAdd")}
            </button>
          </div>
        </form>
        {error && (
          <p className="reminder-error" role="alert">
            {error}
          </p>
        )}
        {/* Focus starts inside, so Escape closes the dialog however it was opened. */}
        <div className="dialog-actions">
          <button className="button" autoFocus={!compose} onClick={close}>
            {t("remindersClose")}
          </button>
        </div>
      </div>
    </div>
  );
}

// A day and a time of day, as the reminder form and the snooze ask for them.
function WhenFields(props: {
  names: [string, string];
  date: string;
  time: string;
  onChange(part: { date: string } | { time: string }): void;
  t: Translate;
}) {
  const { names, date, time, onChange, t } = props;
  return (
    <>
      <DateField name={names[0]} label={t("remindersFieldDate")} value={date} onChange={(d) => onChange({ date: d })} />
      <TimeField name={names[1]} label={t("remindersFieldTime")} value={time} onChange={(h) => onChange({ time: h })} />
    </>
  );
}

/** Opens a reminder's note, at its line or task when it has one. */
export function openSource(r: Reminder, openNote: OpenNote): void {
  if (r.sourceType !== "note" || !r.sourceId) return;
  openAtLine({ noteId: r.sourceId, blockId: r.sourceBlockId, taskId: r.sourceTaskId }, openNote);
}

/** The note (and line) a reminder is about, as a link that opens it there. */
export function ReminderSource({ reminder: r, t, open }: { reminder: Reminder; t: Translate; open(): void }) {
  if (!r.sourceType || !r.sourceTitle) return null;
  return (
    <button
      className="link-button reminder-source"
      data-action="open-source"
      title={r.sourceBlockId !== null ? t("reminderOpenLine") : undefined}
      disabled={r.sourceType !== "note"}
      onClick={open}
    >
      <span dir="auto">{r.sourceTitle}</span>
      {r.sourceLineText && (
        <>
          <span className="reminder-line-mark" aria-hidden="true">
            ›
          </span>
          <span dir="auto" className="reminder-line">
            {r.sourceLineText}
          </span>
        </>
      )}
    </button>
  );
}

function readDraftForm(): FormState {
  const draft = readReminderDraft();
  return draft
    ? { title: draft.title, description: draft.description, date: draft.date, time: draft.time, source: draft.source }
    : EMPTY_FORM;
}
