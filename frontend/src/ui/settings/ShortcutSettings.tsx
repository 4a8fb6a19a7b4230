import { useState } from "react";
import { useT } from "../common/i18n";
import { toast } from "../common/overlays";
import { DEFAULT_SHORTCUTS, eventKeys, formatKeys } from "../shortcuts";
import { useBindings } from "../state/shortcutBindings";
import type { StringKey } from "../strings";

export const shortcutName = (id: string): StringKey => `sc${id[0].toUpperCase()}${id.slice(1)}` as StringKey;

export function ShortcutSettings() {
  const t = useT();
  const bindings = useBindings();
  const [recording, setRecording] = useState<string | null>(null);
  const [pending, setPending] = useState<{ id: string; keys: string[]; clash: string } | null>(null);

  const record = (id: string, e: React.KeyboardEvent) => {
    e.preventDefault();
    e.stopPropagation();
    if (e.key === "Escape") { setRecording(null); return; }
    const keys = eventKeys(e.nativeEvent);
    if (!keys.length || ["Ctrl", "Alt", "Shift"].includes(keys[keys.length - 1])) return;
    setRecording(null);
    const clash = bindings.clashOf(id, keys);
    if (clash) setPending({ id, keys, clash });
    else bindings.bind(id, keys);
  };

  const reset = () => {
    const previous = bindings.reset();
    toast(t("shortcutResetDone"), { actionLabel: t("undo"), action: () => bindings.restore(previous), timeoutMs: 10_000 });
  };

  return (
    <>
      <h2>{t("settingsShortcuts")}</h2>
      <div className="shortcut-table" role="table">
        {DEFAULT_SHORTCUTS.map((def) => {
          const keys = bindings.keysOf(def.id);
          return (
            <div key={def.id} className="settings-row" role="row" data-shortcut={def.id}>
              <span className="settings-label" role="cell">{t(shortcutName(def.id))}</span>
              <span className="settings-control" role="cell">
                {recording === def.id
                  ? <button className="button small recording" data-recording-shortcut autoFocus onKeyDown={(e) => record(def.id, e)} onBlur={() => setRecording(null)}>{t("shortcutPress")}</button>
                  : <button className="button small kbd-button" dir="ltr" onClick={() => setRecording(def.id)} aria-label={`${t("shortcutChange")}: ${t(shortcutName(def.id))}`}>
                      {keys ? formatKeys(keys) : t("shortcutNone")}
                    </button>}
                <button className="icon-button small" aria-label={t("shortcutClear")} title={t("shortcutClear")} disabled={!keys} onClick={() => bindings.unbind(def.id)}>×</button>
              </span>
              {pending?.id === def.id && (
                <div className="shortcut-clash" role="alert">
                  <span>{t("shortcutClash", { keys: formatKeys(pending.keys), action: t(shortcutName(pending.clash)) })}</span>
                  <button className="button small primary" onClick={() => { bindings.bind(pending.id, pending.keys); setPending(null); }}>{t("shortcutReplace")}</button>
                  <button className="button small" onClick={() => setPending(null)}>{t("cancel")}</button>
                </div>
              )}
            </div>
          );
        })}
      </div>
      <div className="settings-actions"><button className="button" onClick={reset} data-action="reset-shortcuts">{t("shortcutReset")}</button></div>
    </>
  );
}
