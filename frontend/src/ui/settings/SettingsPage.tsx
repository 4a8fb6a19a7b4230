import { useState } from "react";
import { useDataFolder, libraryActions } from "../state/store";
import { useStore } from "../../store";
import { useView } from "../state/view";
import { percentText, useT } from "../../shared/i18n";
import { ARABIC_FONTS, ENGLISH_FONTS, FONT_FAMILIES } from "../../blockeditor/fonts";
import type { UiPreferences as Preferences } from "../state/prefs";
import type { StringKey } from "../../strings";
import { SpellingLanguages } from "../../features/spelling/SpellingLanguages";
import { newPagePerHeading2, setNewPagePerHeading2 } from "../../features/printing/printNote";

type Option<V> = { value: V; label: string };

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="settings-row">
      <span className="settings-label">{label}</span>
      <span className="settings-control">{children}</span>
    </div>
  );
}

function Segmented<K extends keyof Preferences>({
  pref,
  options,
}: {
  pref: K;
  options: Array<Option<Preferences[K]>>;
}) {
  const value = useStore((s) => s[pref]);
  const set = libraryActions.setPreference;
  return (
    <span className="segmented" role="radiogroup" data-pref={pref}>
      {options.map((o) => (
        <button
          key={String(o.value)}
          role="radio"
          aria-checked={o.value === value}
          className={o.value === value ? "segment on" : "segment"}
          data-value={String(o.value)}
          onClick={() => set(pref, o.value)}
        >
          {o.label}
        </button>
      ))}
    </span>
  );
}

// Kept in local storage rather than the settings file: a choice about paper, not about the notes.
function PrintPageBreaks() {
  const [on, setOn] = useState(newPagePerHeading2);
  return (
    <input
      type="checkbox"
      className="switch"
      role="switch"
      checked={on}
      data-local="printNewPagePerHeading2"
      onChange={(e) => {
        setNewPagePerHeading2(e.target.checked);
        setOn(e.target.checked);
      }}
    />
  );
}

function Toggle({ pref }: { pref: keyof Preferences }) {
  const value = useStore((s) => s[pref]) as boolean;
  const set = libraryActions.setPreference;
  return (
    <input
      type="checkbox"
      className="switch"
      role="switch"
      checked={value}
      data-pref={pref}
      onChange={(e) => set(pref, e.target.checked as never)}
    />
  );
}

function Select<K extends keyof Preferences>({ pref, options }: { pref: K; options: Array<Option<Preferences[K]>> }) {
  const value = useStore((s) => s[pref]);
  const set = libraryActions.setPreference;
  return (
    <select
      className="select"
      value={String(value)}
      data-pref={pref}
      onChange={(e) =>
        set(pref, (typeof value === "number" ? Number(e.target.value) : e.target.value) as Preferences[K])
      }
    >
      {options.map((o) => (
        <option key={String(o.value)} value={String(o.value)}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

const sizes = Array.from({ length: 17 }, (_, i) => i + 8);
const zooms = Array.from({ length: 20 }, (_, i) => 75 + i * 5);

const SECTIONS: Array<{ id: string; label: StringKey }> = [
  { id: "appearance", label: "settingsAppearance" },
  { id: "editor", label: "settingsEditor" },
  { id: "library", label: "settingsLibrary" },
  { id: "textStyles", label: "textStyles" },
  { id: "bullets", label: "bulletPresets" },
  { id: "zoom", label: "zoomAreas" },
  { id: "panels", label: "quickNotes" },
  { id: "shortcuts", label: "settingsShortcuts" },
  { id: "transfer", label: "settingsTransfer" },
  { id: "resume", label: "settingsResume" },
  { id: "backups", label: "settingsBackups" },
  { id: "account", label: "settingsAccount" },
  { id: "ai", label: "aiSettings" },
  { id: "updates", label: "settingsUpdates" },
  { id: "about", label: "settingsAbout" },
];

export function SettingsPage({ extra }: { extra?: Record<string, React.ReactNode> }) {
  const t = useT();
  const language = useStore((s) => s.language);
  const folder = useDataFolder((s) => s.path);
  return (
    <div className="settings">
      <nav className="settings-nav" aria-label={t("settings")}>
        {SECTIONS.map((s) => (
          <a
            key={s.id}
            href={`#settings-${s.id}`}
            className="settings-nav-link"
            onClick={(e) => {
              e.preventDefault();
              document.getElementById(`settings-${s.id}`)?.scrollIntoView({ block: "start" });
            }}
          >
            {t(s.label)}
          </a>
        ))}
      </nav>
      <div className="settings-body">
        <section id="settings-appearance" className="settings-section">
          <h2>{t("settingsAppearance")}</h2>
          <Row label={t("theme")}>
            <Segmented
              pref="theme"
              options={[
                { value: "dark", label: t("themeDark") },
                { value: "light", label: t("themeLight") },
              ]}
            />
          </Row>
          <Row label={t("editorRecolourOnThemeSwitch")}>
            <Toggle pref="autoRecolorOnThemeSwitch" />
          </Row>
          <Row label={t("interfaceLanguage")}>
            <Segmented
              pref="language"
              options={[
                { value: "en", label: t("languageEnglish") },
                { value: "ar", label: t("languageArabic") },
              ]}
            />
          </Row>
          <Row label={t("englishFont")}>
            <Select pref="englishFont" options={ENGLISH_FONTS.map((f) => ({ value: f, label: FONT_FAMILIES[f] }))} />
          </Row>
          <Row label={t("arabicFont")}>
            <Select pref="arabicFont" options={ARABIC_FONTS.map((f) => ({ value: f, label: FONT_FAMILIES[f] }))} />
          </Row>
          <Row label={t("zoom")}>
            <Select pref="appScale" options={zooms.map((z) => ({ value: z, label: percentText(z, language) }))} />
          </Row>
          <Row label={t("zoomMode")}>
            <Segmented
              pref="interfaceZoomMode"
              options={[
                { value: "app", label: t("zoomModeApp") },
                { value: "editor", label: t("zoomModeEditor") },
              ]}
            />
          </Row>
          <Row label={t("startupPage")}>
            <Segmented
              pref="startupPage"
              options={[
                { value: "resume", label: t("startupResume") },
                { value: "home", label: t("startupHome") },
              ]}
            />
          </Row>
          <Row label={t("timeFormat")}>
            <Segmented
              pref="timeFormat"
              options={[
                { value: "12h", label: t("time12") },
                { value: "24h", label: t("time24") },
              ]}
            />
          </Row>
        </section>
        <section id="settings-editor" className="settings-section">
          <h2>{t("settingsEditor")}</h2>
          <Row label={t("editorFontSizeEn")}>
            <Select pref="editorBaseFontSizeEn" options={sizes.map((z) => ({ value: z, label: String(z) }))} />
          </Row>
          <Row label={t("editorFontSizeAr")}>
            <Select pref="editorBaseFontSizeAr" options={sizes.map((z) => ({ value: z, label: String(z) }))} />
          </Row>
          <Row label={t("noteWidth")}>
            <Segmented
              pref="noteWidth"
              options={[
                { value: "readable", label: t("noteWidthReadable") },
                { value: "wide", label: t("noteWidthWide") },
                { value: "full", label: t("noteWidthFull") },
              ]}
            />
          </Row>
          <Row label={t("showLineNumbers")}>
            <Toggle pref="showLineNumbers" />
          </Row>
          <Row label={t("showMinimap")}>
            <Toggle pref="showMinimap" />
          </Row>
          <Row label={t("printNewPagePerHeading2")}>
            <PrintPageBreaks />
          </Row>
          <Row label={t("showStatusBar")}>
            <Toggle pref="showStatusBar" />
          </Row>
          <Row label={t("showBreadcrumb")}>
            <Toggle pref="showBreadcrumb" />
          </Row>
          <Row label={t("spellcheck")}>
            <Toggle pref="spellcheckEnabled" />
          </Row>
          <SpellingLanguages />
          <Row label={t("markdownShortcuts")}>
            <Toggle pref="markdownInputShortcuts" />
          </Row>
          <Row label={t("confirmNoteDeletion")}>
            <Toggle pref="confirmNoteDeletion" />
          </Row>
        </section>
        {extra &&
          Object.entries(extra).map(([id, node]) => (
            <section key={id} id={`settings-${id}`} className="settings-section">
              {node}
            </section>
          ))}
        <section id="settings-about" className="settings-section">
          <h2>{t("settingsAbout")}</h2>
          <Row label={t("notesFolder")}>
            <code id="notes-folder" className="path" dir="ltr">
              {folder ?? "…"}
            </code>
          </Row>
          <div className="settings-actions">
            <button
              className="button"
              data-action="about"
              onClick={() => useView.getState().setDialog({ kind: "about" })}
            >
              {t("aboutTitle")}
            </button>
          </div>
        </section>
      </div>
    </div>
  );
}
