// Paragraph and heading styles: font, size, weight and colour, each left to the editor when unset.
import type { TextStyle, TextStyleKey } from "../../store/preferences";
import { fontWeights } from "../../store/preferenceRules";
import { libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { FONT_FAMILIES, FONT_KEYS } from "../../blockeditor/fonts";
import { fontFamilies } from "../state/prefs";
import { TEXT_STYLE_KEYS } from "../look/textStyleCss";

const SIZES = [8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, 96, 128];
const STYLE_COLOURS = [
  "#c2703d",
  "#d0883c",
  "#b59a46",
  "#6f9f6a",
  "#4fa6a0",
  "#5c8fc9",
  "#928bff",
  "#a07cc5",
  "#c9606f",
];

function sampleStyle(style: TextStyle): React.CSSProperties {
  if (!style.enabled) return {};
  return {
    fontFamily: style.font ? fontFamilies[style.font] : undefined,
    fontWeight: style.weight ?? undefined,
    color: style.color || undefined,
  };
}

function StyleRow({ styleKey }: { styleKey: TextStyleKey }) {
  const t = useT();
  const styles = useStore((s) => s.textStyles);
  const style = styles[styleKey];
  const change = (patch: Partial<TextStyle>) =>
    libraryActions.setPreference("textStyles", { ...styles, [styleKey]: { ...style, ...patch } });
  const label = styleKey === "paragraph" ? t("paragraphStyle") : t("headingStyle", { level: styleKey.slice(1) });
  const sizes =
    style.size !== null && !SIZES.includes(style.size) ? [...SIZES, style.size].sort((a, b) => a - b) : SIZES;
  const unset = !style.font && style.size === null && style.weight === null && !style.color;
  return (
    <div className="settings-row text-style-row" data-text-style={styleKey}>
      <span className="settings-label">
        <span className="text-style-sample" style={sampleStyle(style)}>
          {label}
        </span>
      </span>
      <span className="settings-control">
        {styleKey === "paragraph" ? (
          <span aria-hidden="true" />
        ) : (
          <input
            type="checkbox"
            className="switch"
            role="switch"
            aria-label={`${t("textStyleUse")}: ${label}`}
            title={t("textStyleUse")}
            checked={style.enabled}
            data-field="enabled"
            onChange={(e) => change({ enabled: e.target.checked })}
          />
        )}
        <select
          className="select"
          aria-label={`${t("textStyleFont")}: ${label}`}
          data-field="font"
          value={style.font}
          disabled={!style.enabled}
          onChange={(e) => change({ font: e.target.value })}
        >
          <option value="">
            {t("textStyleFont")}: {t("textStyleDefault")}
          </option>
          {FONT_KEYS.map((f) => (
            <option key={f} value={f}>
              {FONT_FAMILIES[f]}
            </option>
          ))}
        </select>
        <select
          className="select"
          aria-label={`${t("size")}: ${label}`}
          data-field="size"
          value={style.size ?? ""}
          disabled={!style.enabled}
          onChange={(e) => change({ size: e.target.value ? Number(e.target.value) : null })}
        >
          <option value="">
            {t("size")}: {t("textStyleDefault")}
          </option>
          {sizes.map((z) => (
            <option key={z} value={z}>
              {z}
            </option>
          ))}
        </select>
        <select
          className="select"
          aria-label={`${t("weight")}: ${label}`}
          data-field="weight"
          value={style.weight ?? ""}
          disabled={!style.enabled}
          onChange={(e) => change({ weight: e.target.value ? Number(e.target.value) : null })}
        >
          <option value="">
            {t("weight")}: {t("textStyleDefault")}
          </option>
          {fontWeights(style.font).map((w) => (
            <option key={w} value={w}>
              {w}
            </option>
          ))}
        </select>
        <span className="swatches" role="radiogroup" aria-label={`${t("colour")}: ${label}`} data-field="color">
          <button
            className={style.color ? "swatch none" : "swatch none on"}
            role="radio"
            aria-checked={!style.color}
            disabled={!style.enabled}
            title={t("textStyleColourClear")}
            aria-label={t("textStyleColourClear")}
            data-value=""
            onClick={() => change({ color: "" })}
          />
          {STYLE_COLOURS.map((c) => (
            <button
              key={c}
              className={style.color === c ? "swatch on" : "swatch"}
              role="radio"
              aria-checked={style.color === c}
              disabled={!style.enabled}
              style={{ background: c }}
              title={c}
              aria-label={c}
              data-value={c}
              onClick={() => change({ color: c })}
            />
          ))}
        </span>
        <button
          className="button small"
          data-action="reset-text-style"
          disabled={unset}
          onClick={() => change({ font: "", size: null, weight: null, color: "" })}
        >
          {t("textStyleReset")}
        </button>
      </span>
    </div>
  );
}

export function TextStyleSettings() {
  const t = useT();
  return (
    <>
      <h2>{t("textStyles")}</h2>
      <p className="settings-hint">{t("textStylesHint")}</p>
      {TEXT_STYLE_KEYS.map((key) => (
        <StyleRow key={key} styleKey={key} />
      ))}
    </>
  );
}
