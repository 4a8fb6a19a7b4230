// The note a reminder is about: shown as a link, and opened at its line or task.
import type { Translate } from "../../shared/i18n";
import { openAtLine, type OpenNote } from "./openAtLine";
import type { Reminder } from "./reminderClient";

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
