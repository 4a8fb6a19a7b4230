// The notice after start-up listing notes whose files were not found, with the way out that fits.
import { useState } from "react";
import { raiseNotice } from "../../host/notices";
import { useStore } from "../../store";
import { translate, type StringKey, type StringParams } from "../../strings";
import { useOverlays } from "../../shared/overlays";
import { backupDayLabel, restoreFromBackup } from "./backupActions";
import { archiveMissingNotes, checkMissingNotes, missingNoticeText, type MissingNotesCheck } from "./missingNotes";
import { DialogFrame } from "../../shared/DialogFrame";
import "./backups.css";

let shown = false;

// Once per page, after the note texts are read: checks the newest copy in the background first.
export async function showMissingNotesNotice(openNote: (noteId: string) => void): Promise<void> {
  if (shown) return;
  shown = true;
  const check = await checkMissingNotes();
  if (check) useOverlays.getState().setPanel(<MissingNotesNotice check={check} openNote={openNote} />);
}

function close() {
  useOverlays.getState().setPanel(null);
}

function MissingNotesNotice({ check, openNote }: { check: MissingNotesCheck; openNote: (noteId: string) => void }) {
  const language = useStore((s) => s.language);
  const t = (key: StringKey, params?: StringParams) => translate(language, key, params);
  const [busy, setBusy] = useState(false);
  const count = check.notes.length;
  const date = check.day ? backupDayLabel(check.day, language) : "";

  const restore = async () => {
    if (!check.day) return;
    setBusy(true);
    const outcome = await restoreFromBackup(check.day);
    raiseNotice(outcome.notice);
    setBusy(false);
    if (outcome.notice.kind === "error") return; // the user may try again
    close();
    if (outcome.reload) window.setTimeout(() => window.location.reload(), 1500);
  };
  const archive = () => {
    raiseNotice(archiveMissingNotes(check.notes.map((n) => n.id)));
    close();
  };

  return (
    <DialogFrame
      title={t("missingTitle", { count })}
      className="missing-notes"
      onClose={close}
      escapeCloses
      data={{ "data-feature": "missing-notes" }}
      buttons={
        check.available > 0 ? (
          <>
            <button className="button" onClick={close}>
              {t("missingNotNow")}
            </button>
            <button
              className="button primary"
              data-action="restore-missing"
              disabled={busy}
              onClick={() => void restore()}
            >
              {t("backupsRestoreMissing")}
            </button>
          </>
        ) : (
          <>
            <button className="button" data-action="archive-missing" onClick={archive}>
              {t("missingMoveToArchive")}
            </button>
            <button className="button primary" onClick={close}>
              {t("missingOk")}
            </button>
          </>
        )
      }
    >
      <p className="dialog-body">{t("missingText", { count })}</p>
      <ul className="missing-notes-list">
        {check.notes.map((note) => (
          <li key={note.id}>
            <button
              className="link-button"
              onClick={() => {
                close();
                openNote(note.id);
              }}
            >
              {note.title}
            </button>
            <span className="missing-notes-place">{note.place}</span>
          </li>
        ))}
      </ul>
      <p className="dialog-body" data-missing-text={missingNoticeText(check)}>
        {t(missingNoticeText(check), { date, available: check.available })}
      </p>
    </DialogFrame>
  );
}
