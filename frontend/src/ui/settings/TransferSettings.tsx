import { applySettingsImport, chooseSettingsImport, exportSettings } from "../../library";
import { translate as translateData } from "../../strings";
import { useLibrary } from "../state/store";
import { useT } from "../common/i18n";
import { ask } from "../common/overlays";

// The settings travel as one file: exported where the user chooses, imported after a confirmation.
export function TransferSettings() {
  const t = useT();
  const language = useLibrary((s) => s.language);
  const importSettings = async () => {
    const choice = await chooseSettingsImport();
    if (choice.kind !== "ready") return;
    const ok = await ask({
      title: translateData(language, "settings.replace.title"),
      body: translateData(language, "settings.replace.text"),
      confirmLabel: translateData(language, "settings.replace.confirm"),
      danger: true,
    });
    if (!ok) return;
    applySettingsImport(choice.snapshot);
    window.location.reload();
  };
  return (
    <>
      <h2>{t("settingsTransfer")}</h2>
      <p className="settings-note">{translateData(language, "settings.group.title")}</p>
      <div className="settings-actions">
        <button className="button" data-action="export-settings" onClick={() => void exportSettings()}>{t("exportSettings")}</button>
        <button className="button" data-action="import-settings" onClick={() => void importSettings()}>{t("importSettings")}</button>
      </div>
    </>
  );
}
