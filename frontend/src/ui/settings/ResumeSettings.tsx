import { clearContinueWork } from "../../library/continueWork";
import { useT } from "../../shared/i18n";
import { ask, toast } from "../../shared/overlays";
import { DailyRecapSetting } from "../../features/ai/recap/RecapViews";

// Clears what is kept for continuing where the user left off, after a confirmation.
export function ResumeSettings() {
  const t = useT();
  const clear = async () => {
    const ok = await ask({
      title: t("resumeClearTitle"),
      body: t("resumeClearBody"),
      confirmLabel: t("resumeClearConfirm"),
      danger: true,
    });
    if (!ok) return;
    const cleared = await clearContinueWork();
    toast(cleared ? t("resumeCleared") : t("resumeClearFailed"), { tone: cleared ? "info" : "error" });
  };
  return (
    <>
      <h2>{t("settingsResume")}</h2>
      <p className="settings-note">{t("resumeNote")}</p>
      <DailyRecapSetting />
      <div className="settings-actions">
        <button className="button danger" data-action="clear-continue-work" onClick={() => void clear()}>
          {t("resumeClear")}
        </button>
      </div>
    </>
  );
}
