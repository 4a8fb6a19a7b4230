// The form that adds a reminder or edits one: the request from a line waiting for the user's word,
// the note it is about, title, description, when, and the titles used lately.
import type { Dispatch, SetStateAction } from "react";
import { useT } from "../../shared/i18n";
import type { FormState } from "./reminderForm";
import type { ComposeRequest } from "./reminders";
import { WhenFields } from "./WhenFields";

export function ReminderComposer(props: {
  form: FormState;
  setForm: Dispatch<SetStateAction<FormState>>;
  editing: string | null;
  editedTitle: string | null;
  waiting: ComposeRequest | null;
  titleHistory: string[];
  answerWaiting(replace: boolean): void;
  cancelEdit(): void;
  submit(): void;
}) {
  const { form, setForm, editing, editedTitle, waiting, titleHistory, answerWaiting, cancelEdit, submit } = props;
  const t = useT();
  return (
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
          <button type="button" className="button small" data-action="keep-draft" onClick={() => answerWaiting(false)}>
            {t("reminderDraftKeep")}
          </button>
        </div>
      )}
      {editedTitle !== null && <p className="reminder-form-note">{t("reminderEditing", { title: editedTitle })}</p>}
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
  );
}
