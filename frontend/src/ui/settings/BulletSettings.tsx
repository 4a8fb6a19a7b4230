// The bullet presets: the built-ins and up to four of the user's own, each with keys that apply it
// in a note (checked against every shortcut before they are taken).
import { useState } from "react";
import { keysText, type KeyList } from "../../library/shortcutCatalogue";
import { findClash, keysOfPress } from "../../library/shortcutMatching";
import { activeProfile } from "../../library/shortcutProfiles";
import type { BulletPreset } from "../../store/preferences";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { ask, toast } from "../../shared/overlays";
import { newId } from "../../library/ids";
import {
  addOwnPreset,
  builtinNameKey,
  glyphSample,
  isBuiltinPreset,
  OWN_PRESET_LIMIT,
  removeOwnPreset,
  setPresetKeys,
} from "../look/bullets";
import { shortcutActionKey } from "../../strings/actionNames.en";
import type { StringKey } from "../../strings";

const REFUSALS: Record<"tooLong" | "limit" | "exists", StringKey> = {
  tooLong: "bulletTooLong",
  limit: "bulletOwnLimit",
  exists: "bulletExists",
};

export function usePresetName(): (preset: BulletPreset) => string {
  const t = useT();
  return (preset) => {
    const key = builtinNameKey(preset);
    return key ? t(key) : preset.name;
  };
}

export function BulletSettings() {
  const t = useT();
  const presets = useStore((s) => s.bulletPresets);
  const nameOf = usePresetName();
  const [recording, setRecording] = useState<string | null>(null);
  const [clash, setClash] = useState<{ id: string; text: string } | null>(null);
  const own = presets.filter((p) => !isBuiltinPreset(p)).length;
  const save = (next: BulletPreset[]) => libraryActions.setPreference("bulletPresets", next);

  const record = (preset: BulletPreset, e: React.KeyboardEvent) => {
    e.preventDefault();
    e.stopPropagation();
    if (e.key === "Escape") {
      setRecording(null);
      return;
    }
    const keys: KeyList = keysOfPress(e.nativeEvent);
    if (!keys.length) return;
    setRecording(null);
    const found = findClash(keys, { presetId: preset.id }, activeProfile(), presets);
    if (!found) {
      setClash(null);
      save(setPresetKeys(presets, preset.id, keys));
      return;
    }
    const other =
      found.kind === "shortcut"
        ? t(shortcutActionKey(found.id))
        : nameOf(presets.find((p) => p.id === found.presetId) ?? preset);
    setClash({ id: preset.id, text: t("shortcutClash", { keys: keysText(keys), action: other }) });
  };

  const add = async () => {
    const text = await ask({
      title: t("bulletAddTitle"),
      label: t("bulletAddGlyph"),
      input: true,
      initial: "",
      confirmLabel: t("bulletAdd"),
    });
    if (text === null) return;
    const result = addOwnPreset(presets, text, `bullet-${newId()}`);
    if (result.ok) save(result.presets);
    else if (result.reason !== "blank") toast(t(REFUSALS[result.reason]), { tone: "warning" });
  };

  return (
    <>
      <h2>{t("bulletPresets")}</h2>
      <p className="settings-hint">{t("bulletPresetsHint")}</p>
      {presets.map((preset) => (
        <div key={preset.id} className="settings-row bullet-row" data-bullet-preset={preset.id}>
          <span className="settings-label">
            <span className="bullet-glyph" aria-hidden="true">
              {glyphSample(preset.glyph)}
            </span>{" "}
            <span className="bullet-name" dir="auto">
              {nameOf(preset)}
            </span>
          </span>
          <span className="settings-control">
            {recording === preset.id ? (
              <button
                className="button small recording"
                data-recording-shortcut
                autoFocus
                onKeyDown={(e) => record(preset, e)}
                onBlur={() => setRecording(null)}
              >
                {t("shortcutPress")}
              </button>
            ) : (
              <button
                className="button small kbd-button"
                dir="ltr"
                aria-label={`${t("bulletKeys")}: ${nameOf(preset)}`}
                onClick={() => {
                  setClash(null);
                  setRecording(preset.id);
                }}
              >
                {preset.shortcut?.length ? keysText(preset.shortcut) : t("shortcutNone")}
              </button>
            )}
            <button
              className="icon-button small"
              aria-label={t("shortcutClear")}
              title={t("shortcutClear")}
              disabled={!preset.shortcut?.length}
              onClick={() => save(setPresetKeys(presets, preset.id, []))}
            >
              ×
            </button>
            {!isBuiltinPreset(preset) && (
              <button
                className="button small danger"
                data-action="remove-bullet"
                onClick={() => save(removeOwnPreset(presets, preset.id))}
              >
                {t("bulletRemove")}
              </button>
            )}
          </span>
          {clash?.id === preset.id && (
            <div className="shortcut-clash" role="alert">
              <span>{clash.text}</span>
              <button className="button small" onClick={() => setClash(null)}>
                {t("cancel")}
              </button>
            </div>
          )}
        </div>
      ))}
      <div className="settings-actions">
        <button
          className="button"
          data-action="add-bullet"
          disabled={own >= OWN_PRESET_LIMIT}
          onClick={() => void add()}
        >
          {t("bulletAdd")}
        </button>
        {own >= OWN_PRESET_LIMIT && <span className="settings-hint">{t("bulletOwnLimit")}</span>}
      </div>
    </>
  );
}
