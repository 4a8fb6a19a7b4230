import { useQuickNotesStore } from "../../store";
import { useT } from "../../shared/i18n";
import { HomeCustomiser } from "../home/HomeTab";

// The note list's layout and Home's sections, the same controls the list and Home offer in place.
export function LibrarySettings() {
  const t = useT();
  const layout = useQuickNotesStore((s) => s.libraryLayout);
  const setLayout = (value: "rows" | "cards") => useQuickNotesStore.getState().update({ libraryLayout: value });
  return (
    <>
      <h2>{t("settingsLibrary")}</h2>
      <div className="settings-row">
        <span className="settings-label">{t("listLayout")}</span>
        <span className="settings-control">
          <span className="segmented" role="radiogroup" data-pref="libraryLayout">
            {(["rows", "cards"] as const).map((value) => (
              <button
                key={value}
                role="radio"
                aria-checked={layout === value}
                className={layout === value ? "segment on" : "segment"}
                data-value={value}
                onClick={() => setLayout(value)}
              >
                {t(value === "rows" ? "layoutRows" : "layoutCards")}
              </button>
            ))}
          </span>
        </span>
      </div>
      <h3 className="settings-subheading">{t("homeSectionsTitle")}</h3>
      <div className="settings-home">
        <HomeCustomiser />
      </div>
    </>
  );
}
