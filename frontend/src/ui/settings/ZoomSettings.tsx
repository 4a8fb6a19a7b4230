// The zoom of each area, and where quick notes and the calendar open.
import { useQuickNotesStore } from "../../store";
import type { QuickNotesAppearance } from "../../store/quickNotesStore";
import type { ZoomArea } from "../../store/preferences";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { percentText, useT } from "../../shared/i18n";
import { SHOWN_ZOOM_AREAS } from "../look/zoomAreas";
import type { StringKey } from "../../strings";

const ZOOMS = Array.from({ length: 20 }, (_, i) => 75 + i * 5);
const AREA_LABELS: Record<ZoomArea, StringKey> = {
  editor: "zoomAreaEditor",
  noteChrome: "zoomAreaNoteChrome",
  explorer: "zoomAreaExplorer",
  notebookList: "zoomAreaNotebookList",
  archive: "zoomAreaArchive",
  notebookOverview: "zoomAreaNotebookOverview",
  chat: "zoomAreaChat",
};

function Placement({ field, label }: { field: "placement" | "calendarPlacement"; label: StringKey }) {
  const t = useT();
  const value = useQuickNotesStore((s) => s.appearance[field]);
  const set = (placement: QuickNotesAppearance["placement"]) =>
    useQuickNotesStore.getState().update((s) => ({ appearance: { ...s.appearance, [field]: placement } }));
  return (
    <div className="settings-row">
      <span className="settings-label">{t(label)}</span>
      <span className="segmented" role="radiogroup" data-quick-pref={field}>
        {(["floating", "footer"] as const).map((p) => (
          <button
            key={p}
            role="radio"
            aria-checked={value === p}
            className={value === p ? "segment on" : "segment"}
            data-value={p}
            onClick={() => set(p)}
          >
            {t(p === "floating" ? "placementFloating" : "placementFooter")}
          </button>
        ))}
      </span>
    </div>
  );
}

// How much of the work shows through a floating panel: 15 to 100 %.
function PanelOpacity() {
  const t = useT();
  const value = useQuickNotesStore((s) => s.appearance.backgroundOpacity);
  const language = useStore((s) => s.language);
  const set = (backgroundOpacity: number) =>
    useQuickNotesStore.getState().update((s) => ({ appearance: { ...s.appearance, backgroundOpacity } }));
  return (
    <div className="settings-row">
      <span className="settings-label">{t("panelOpacity")}</span>
      <span className="settings-control">
        <input
          type="range"
          min={15}
          max={100}
          step={5}
          value={value}
          data-quick-pref="backgroundOpacity"
          aria-label={t("panelOpacity")}
          onChange={(e) => set(Number(e.target.value))}
        />
        <span className="settings-note">{percentText(value, language)}</span>
      </span>
    </div>
  );
}

export function ZoomSettings() {
  const t = useT();
  const scale = useStore((s) => s.interfaceScale);
  const language = useStore((s) => s.language);
  return (
    <>
      <h2>{t("zoomAreas")}</h2>
      <p className="settings-hint">{t("zoomAreasHint")}</p>
      {SHOWN_ZOOM_AREAS.map((area) => (
        <div key={area} className="settings-row">
          <span className="settings-label">{t(AREA_LABELS[area])}</span>
          <span className="settings-control">
            <select
              className="select"
              data-zoom-area={area}
              value={scale[area]}
              onChange={(e) =>
                libraryActions.setPreference("interfaceScale", { ...scale, [area]: Number(e.target.value) })
              }
            >
              {ZOOMS.map((z) => (
                <option key={z} value={z}>
                  {percentText(z, language)}
                </option>
              ))}
            </select>
          </span>
        </div>
      ))}
    </>
  );
}

export function PlacementSettings() {
  const t = useT();
  return (
    <>
      <h2>{t("quickNotes")}</h2>
      <Placement field="placement" label="quickNotesPlacement" />
      <Placement field="calendarPlacement" label="calendarPlacement" />
      <PanelOpacity />
    </>
  );
}
