import { applySettingsImport, chooseSettingsImport, exportSettings } from "../../library";
import { useT } from "../../shared/i18n";
import { ask } from "../../shared/overlays";

// The settings travel as one file: exported where the user chooses, imported after a confirmation.
export function TransferSettings() {
  const t = useT();
  const importSettings = async () => {
    const choice = await chooseSettingsImport();
    if (choice.kind !== "ready") return;
    const ok = await ask({
      title: t("settingsReplaceTitle"),
      body: t("settingsReplaceText"),
      confirmLabel: t("settingsReplaceConfirm"),
      danger: true,
    });
    if (!ok) return;
    applySettingsImport(choice.snapshot);
    window.location.reload();
  };
  return (
    <>
      <h2>{t("settingsTransfer")}</h2>
      <p className="settings-note">{t("settingsGroupTitle")}</p>
      <div className="settings-actions">
        <button className="button" data-action="export-settings" onClick={() => void exportSettings()}>
          {t("exportSettings")}
        </button>
        <button className="button" data-action="import-settings" onClick={() => void importSettings()}>
          {t("importSettings")}
        </button>
      </div>
    </>
  );
}
