// One reminder in its group: when it is due or was finished, the note it is about, its history and
// its actions; "snooze until" opens its fields in place.
import type { Dispatch, SetStateAction } from "react";
import { showDate, showDay, useDateLook } from "../../shared/dates";
import { useT } from "../../shared/i18n";
import type { ReminderGroup } from "../../store/reminderKeys";
import type { StringKey } from "../../strings";
import { isDue } from "./dueCheck";
import { dueTimeOf, type Reminder, type ReminderAction } from "./reminderClient";
import { ReminderSource } from "./ReminderSource";
import { WhenFields } from "./WhenFields";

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

export interface Snoozing {
  id: string;
  date: string;
  time: string;
}

export function ReminderRow(props: {
  reminder: Reminder;
  group: ReminderGroup;
  now: number;
  snoozing: Snoozing | null;
  setSnoozing: Dispatch<SetStateAction<Snoozing | null>>;
  act(action: ReminderAction): void;
  open(): void;
  onEdit(): void;
  onSnoozeUntil(): void;
  onConfirmSnooze(): void;
}) {
  const { reminder: r, group, now, snoozing, setSnoozing, act, open, onEdit, onSnoozeUntil, onConfirmSnooze } = props;
  const t = useT();
  const look = useDateLook();
  const when = (ms: number) => showDate(ms, "dateTime", look);
  const dueText = showDate(dueTimeOf(r), r.dueTime !== null ? "dateTime" : "date", look);
  const dayText = (day: string) => showDay(day, "date", look);
  return (
    <div className="reminder-row" data-reminder-id={r.id} data-status={r.status}>
      <div className="reminder-row-text">
        <strong dir="auto">{r.title}</strong>
        <span className="reminder-when">
          {group === "history"
            ? t(r.status === "completed" ? "reminderCompletedAt" : "reminderDeletedAt", {
                when: when(r.completedAt ?? r.updatedAt),
              })
            : group === "snoozed"
              ? t("reminderBackAt", { when: when(r.snoozedUntil!) })
              : dueText}
        </span>
        <ReminderSource reminder={r} t={t} open={open} />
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
              onConfirmSnooze();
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
            <button className="button small" data-action="edit" onClick={onEdit}>
              {t("reminderEdit")}
            </button>
            <button className="button small" data-action="snooze" onClick={() => act("snoozed")}>
              {t("remindersSnooze")}
            </button>
            <button className="button small" data-action="snooze-until" onClick={onSnoozeUntil}>
              {t("reminderSnoozeUntil")}
            </button>
            <button className="button small" data-action="complete" onClick={() => act("completed")}>
              {t("remindersComplete")}
            </button>
            {isDue(r, now) && (
              <button className="button small" data-action="dismiss" onClick={() => act("dismissed")}>
                {t("remindersDismiss")}
              </button>
            )}
          </>
        )}
        {r.status === "completed" && (
          <button className="button small" data-action="reopen" onClick={() => act("reopened")}>
            {t("remindersReopen")}
          </button>
        )}
        {r.status === "deleted" ? (
          <button className="button small" data-action="restore" onClick={() => act("restored")}>
            {t("reminderRestore")}
          </button>
        ) : (
          <button className="button small" data-action="delete" onClick={() => act("deleted")}>
            {t("remindersDelete")}
          </button>
        )}
      </div>
    </div>
  );
}
