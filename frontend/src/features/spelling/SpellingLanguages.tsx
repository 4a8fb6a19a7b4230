// The settings' list of spelling languages: the dictionaries the core has, each by its name in the
// interface language. The choice lasts for this run; every start begins with English and Arabic.
import { useEffect, useState } from "react";
import { commands } from "../../host/commands";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { dictionaryPackage, languageName, toggledLanguages } from "./languages";
import { spellingService } from "./editorSpelling";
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
  // The chosen languages whose dictionary is not installed; a language is tried when it is ticked.
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    let live = true;
    void Promise.all(chosen.map(async (code) => [code, await spellingService.ensure(code)] as const)).then((loaded) => {
      if (live) setMissing(new Set(loaded.filter(([, ok]) => !ok).map(([code]) => code)));
    });
    return () => {
      live = false;
    };
  }, [chosen]);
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
          <label
            key={code}
            className="spelling-language"
            data-lang={code}
            data-missing={missing.has(code) || undefined}
          >
            <input type="checkbox" checked={chosen.includes(code)} onChange={(e) => set(code, e.target.checked)} />
            <span>{languageName(code, language)}</span>
            {missing.has(code) && (
              <span className="spelling-language-missing">
                {t("spellingDictionaryMissing", { package: dictionaryPackage(code) })}
              </span>
            )}
          </label>
        ))}
      </div>
    </div>
  );
}
