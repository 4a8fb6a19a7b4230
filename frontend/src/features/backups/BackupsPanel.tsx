// The settings page's backups group.
import { useCallback, useEffect, useState } from "react";
import { raiseNotice } from "../../host/notices";
import { useStore } from "../../store";
import { translate, type StringKey, type StringParams } from "../../strings";
import { ask } from "../../shared/overlays";
import "./backups.css";
import {
  backUpNow,
  backupDayLabel,
  openBackupsFolder,
  loadBackupsOverview,
  planRestore,
  restoreFromBackup,
  type BackupsOverview,
} from "./backupActions";

export function BackupsPanel() {
  const language = useStore((s) => s.language);
  const t = useCallback((key: StringKey, params?: StringParams) => translate(language, key, params), [language]);
  const [overview, setOverview] = useState<BackupsOverview>({ folder: "", newest: null });
  const [busy, setBusy] = useState(false);
  const refresh = useCallback(() => loadBackupsOverview().then(setOverview), []);
  useEffect(() => {
    void refresh();
  }, [refresh]);

  const runBackup = async () => {
    setBusy(true);
    try {
      raiseNotice(await backUpNow());
      await refresh();
    } finally {
      setBusy(false);
    }
  };

  const runRestore = async () => {
    const day = overview.newest?.name;
    if (!day) return;
    setBusy(true);
    try {
      const plan = await planRestore(day);
      if (plan.available.length > 0) {
        const date = backupDayLabel(day, language);
        const lines = [
          t("backupsConfirmText", { count: plan.available.length, date }),
          ...plan.available.map((title) => `• ${title}`),
        ];
        if (plan.other > 0) lines.push(t("backupsConfirmOther", { count: plan.other }));
        const answer = await ask({
          title: t("backupsRestoreMissing"),
          body: lines.join("\n"),
          confirmLabel: t("backupsRestoreMissing"),
        });
        if (answer === null) return;
      }
      const outcome = await restoreFromBackup(day);
      raiseNotice(outcome.notice);
      if (outcome.reload) window.setTimeout(() => window.location.reload(), 1500);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="backups-panel" data-feature="backups">
      <h2>{t("backupsTitle")}</h2>
      <p className="settings-note">{t("backupsFolder", { folder: overview.folder })}</p>
      <p className="settings-note" data-backup-day={overview.newest?.name ?? ""}>
        {overview.newest
          ? t("backupsLast", { date: backupDayLabel(overview.newest.name, language), count: overview.newest.noteFiles })
          : t("backupsNone")}
      </p>
      <div className="settings-actions">
        <button className="button" data-action="open-backups-folder" onClick={() => void openBackupsFolder()}>
          {t("backupsOpenFolder")}
        </button>
        <button className="button" data-action="back-up-now" disabled={busy} onClick={() => void runBackup()}>
          {t("backupsBackUpNow")}
        </button>
        <button
          className="button"
          data-action="restore-missing"
          disabled={busy || !overview.newest}
          onClick={() => void runRestore()}
        >
          {t("backupsRestoreMissing")}
        </button>
      </div>
    </div>
  );
}
