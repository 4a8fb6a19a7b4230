// The preferences the interface sets, with the bounds enforced when a value is set.
import { FONT_FAMILIES } from "../../blockeditor/fonts";
import type { Preferences } from "../../store";
import { normaliseInterfaceScale } from "../../store/normalisers";
import { normaliseBulletPresets, normaliseTextStyles } from "../../store/preferenceRules";

export type UiPreferences = Preferences;

// The CSS family of each font key, as the interface's stylesheets name it.
export const fontFamilies: Record<string, string> = Object.fromEntries(
  Object.entries(FONT_FAMILIES).map(([key, family]) => [key, `"${family}"`]),
);

function clampZoom(value: number): number {
  if (!Number.isFinite(value)) return 100;
  return Math.min(170, Math.max(75, Math.round(value / 5) * 5));
}

function clampFontSize(value: number): number {
  if (!Number.isFinite(value)) return 14;
  return Math.min(24, Math.max(8, Math.round(value)));
}

// The change that setting `key` to `value` makes, or null when the value is not one it allows.
export function applyPreference<K extends keyof Preferences>(
  key: K,
  value: Preferences[K],
): Partial<Preferences> | null {
  if (key === "interfaceScale") return { interfaceScale: normaliseInterfaceScale(value) };
  if (key === "textStyles") return { textStyles: normaliseTextStyles(value) };
  if (key === "bulletPresets") return { bulletPresets: normaliseBulletPresets(value) };
  if (key === "appScale") return { appScale: clampZoom(Number(value)) };
  if (key === "editorBaseFontSizeEn" || key === "editorBaseFontSizeAr") return { [key]: clampFontSize(Number(value)) };
  if (key === "noteWidth")
    return {
      noteWidth: ["readable", "wide", "full"].includes(String(value))
        ? (value as Preferences["noteWidth"])
        : "readable",
    };
  if (key === "startupPage" && !["resume", "home"].includes(String(value))) return null;
  return { [key]: value } as Partial<Preferences>;
}
