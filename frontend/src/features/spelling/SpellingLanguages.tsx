// The settings' list of spelling languages: the dictionaries the core has, each by its name in the
// interface language. The choice lasts for this run; every start begins with English and Arabic.
import { useEffect, useState } from "react";
import { commands } from "../../host/commands";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { languageName, toggledLanguages } from "./languages";
import "./spelling.css";

export function SpellingLanguages() {
  const t = useT();
  const language = useStore((s) => s.language);
  const chosen = useStore((s) => s.spellcheckLanguages);
  const [listed, setListed] = useState<string[] | null>(null);
  useEffect(() => {
    let live = true;
    commands.spellcheckLanguages().then(
      (codes) => {
        if (live) setListed(Array.isArray(codes) ? codes.filter((c) => typeof c === "string") : []);
      },
      () => {
        if (live) setListed([]);
      },
    );
    return () => {
      live = false;
    };
  }, []);
  const set = (code: string, on: boolean) =>
    useStore.getState().update({ spellcheckLanguages: toggledLanguages(chosen, code, on, listed ?? []) });

  return (
    <div className="spelling-languages" data-feature="spelling-languages">
      <div className="settings-row">
        <span className="settings-label">{t("spellingLanguages")}</span>
      </div>
      <p className="settings-hint">{t("spellingLanguagesHint")}</p>
      {listed && listed.length === 0 && <p className="empty-hint">{t("spellingLanguagesNone")}</p>}
      <div className="spelling-language-list" role="group" aria-label={t("spellingLanguages")}>
        {(listed ?? []).map((code) => (
          <label key={code} className="spelling-language" data-lang={code}>
            <input type="checkbox" checked={chosen.includes(code)} onChange={(e) => set(code, e.target.checked)} />
            <span>{languageName(code, language)}</span>
          </label>
        ))}
      </div>
    </div>
  );
}
