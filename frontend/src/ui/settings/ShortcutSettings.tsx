import { useEffect, useMemo, useRef, useState } from "react";
import { keysText, primaryKeys, SHORTCUTS, type KeyList } from "../../library/shortcutCatalogue";
import { findClash, keysOfPress } from "../../library/shortcutMatching";
import {
  activeProfile,
  createProfile,
  deleteProfile,
  loadProfiles,
  renameProfile,
  resetActiveBindings,
  setActiveProfile,
  SHORTCUTS_UPDATED_EVENT,
  updateActiveBindings,
} from "../../library/shortcutProfiles";
import { exportKeymap, importKeymap, type KeymapReport } from "../../library/keymapTransfer";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { ask, toast } from "../../shared/overlays";
import { shortcutActionKey } from "../../strings/actionNames.en";
import { usePresetName } from "./BulletSettings";
import { isShortcutAvailable } from "../shortcutActions";

// Re-renders whenever the active profile or its bindings change.
function useProfiles() {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    const bump = () => setVersion((v) => v + 1);
    window.addEventListener(SHORTCUTS_UPDATED_EVENT, bump);
    return () => window.removeEventListener(SHORTCUTS_UPDATED_EVENT, bump);
  }, []);
  return useMemo(() => ({ ...loadProfiles(), profile: activeProfile() }), [version]); // eslint-disable-line react-hooks/exhaustive-deps
}

function bind(id: string, keys: KeyList, takeFrom?: string): void {
  const profile = activeProfile();
  const bindings = { ...profile.bindings, [id]: keys };
  const bindings2 = { ...profile.bindings2 };
  if (takeFrom) {
    bindings[takeFrom] = [];
    delete bindings2[takeFrom];
  }
  updateActiveBindings(bindings, bindings2);
}

// The active profile's name as a field: Enter or leaving it keeps the name (a blank one keeps the
// old name), Escape puts the old name back.
function ProfileNameField(props: { id: string; name: string; done(byKey: boolean): void }) {
  const t = useT();
  const finished = useRef(false);
  const finish = (value: string | null, byKey: boolean) => {
    if (finished.current) return;
    finished.current = true;
    if (value !== null) renameProfile(props.id, value);
    props.done(byKey);
  };
  return (
    <input
      className="text-input"
      data-action="profile-name"
      aria-label={t("profileName")}
      dir="auto"
      autoFocus
      defaultValue={props.name}
      onFocus={(e) => e.currentTarget.select()}
      onBlur={(e) => finish(e.currentTarget.value, false)}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(e.currentTarget.value, true);
        else if (e.key === "Escape") finish(null, true);
        else return;
        e.preventDefault();
        e.stopPropagation();
      }}
    />
  );
}

export function ShortcutSettings() {
  const t = useT();
  const bullets = useStore((s) => s.bulletPresets);
  const { profiles, activeId, profile } = useProfiles();
  const presetName = usePresetName();
  const actionName = (id: string) => t(shortcutActionKey(id));
  const [recording, setRecording] = useState<string | null>(null);
  const [pending, setPending] = useState<{ id: string; keys: KeyList; clash: string; clashId?: string } | null>(null);
  const [filter, setFilter] = useState("");
  const [naming, setNaming] = useState<string | null>(null);
  const profileChoice = useRef<HTMLSelectElement>(null);
  // The keyboard goes back to the profile list once a name is kept by a key.
  const [refocus, setRefocus] = useState(false);
  useEffect(() => {
    if (refocus && naming === null) profileChoice.current?.focus();
    setRefocus(false);
  }, [refocus, naming]);

  const report = (r: KeymapReport) => {
    if (r) toast(t(r.message, r.params), { tone: r.ok ? "info" : "error" });
  };

  const record = (id: string, e: React.KeyboardEvent) => {
    e.preventDefault();
    e.stopPropagation();
    if (e.key === "Escape") {
      setRecording(null);
      return;
    }
    const keys = keysOfPress(e.nativeEvent);
    if (!keys.length) return;
    setRecording(null);
    const clash = findClash(keys, { shortcutId: id }, profile, bullets);
    if (!clash) bind(id, keys);
    else if (clash.kind === "shortcut") setPending({ id, keys, clash: actionName(clash.id), clashId: clash.id });
    else
      setPending({
        id,
        keys,
        clash: presetName(
          bullets.find((p) => p.id === clash.presetId) ?? { id: clash.presetId, name: clash.name, glyph: "" },
        ),
      });
  };

  const reset = () => {
    const previous = { bindings: activeProfile().bindings, bindings2: activeProfile().bindings2 };
    resetActiveBindings();
    toast(t("shortcutResetDone"), {
      actionLabel: t("undo"),
      action: () => updateActiveBindings(previous.bindings, previous.bindings2),
      timeoutMs: 10_000,
    });
  };

  const needle = filter.trim().toLowerCase();
  const rows = SHORTCUTS.filter(
    (s) =>
      !needle ||
      actionName(s.id).toLowerCase().includes(needle) ||
      s.action.toLowerCase().includes(needle) ||
      keysText(primaryKeys(profile, s.id)).toLowerCase().includes(needle),
  );

  return (
    <>
      <h2>{t("settingsShortcuts")}</h2>
      <div className="settings-row">
        <span className="settings-label">{t("shortcutProfile")}</span>
        <span className="settings-control">
          {naming === activeId ? (
            <ProfileNameField
              key={activeId}
              id={activeId}
              name={profile.name}
              done={(byKey) => {
                setNaming(null);
                setRefocus(byKey);
              }}
            />
          ) : (
            <select
              className="select"
              value={activeId}
              data-action="profile"
              ref={profileChoice}
              onChange={(e) => setActiveProfile(e.target.value)}
            >
              {profiles.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
          )}
          <button className="button small" data-action="new-profile" onClick={() => setNaming(createProfile().id)}>
            {t("newProfile")}
          </button>
          <button className="button small" data-action="rename-profile" onClick={() => setNaming(activeId)}>
            {t("renameProfile")}
          </button>
          <button
            className="button small"
            data-action="delete-profile"
            disabled={profiles.length <= 1}
            title={profiles.length <= 1 ? t("deleteProfileOnlyOne") : undefined}
            onClick={() => {
              // As a version is: the profile's keys go after the user agrees.
              void ask({
                title: t("deleteProfileTitle", { name: profile.name }),
                body: t("deleteProfileBody"),
                confirmLabel: t("deleteProfile"),
                danger: true,
              }).then((ok) => {
                if (ok) deleteProfile(activeId);
                profileChoice.current?.focus();
              });
            }}
          >
            {t("deleteProfile")}
          </button>
        </span>
      </div>
      <div className="settings-actions">
        <input
          className="text-input"
          placeholder={t("shortcutSearch")}
          aria-label={t("shortcutSearch")}
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
        />
        <button className="button" onClick={reset} data-action="reset-shortcuts">
          {t("shortcutReset")}
        </button>
        <button className="button" onClick={() => void exportKeymap().then(report)}>
          {t("exportProfile")}
        </button>
        <button className="button" onClick={() => void importKeymap().then(report)}>
          {t("importProfile")}
        </button>
      </div>
      <div className="shortcut-table" role="table">
        {rows.map((def) => {
          const keys = primaryKeys(profile, def.id);
          return (
            <div
              key={def.id}
              className="settings-row"
              role="row"
              data-shortcut={def.id}
              data-available={isShortcutAvailable(def.id) ? undefined : "false"}
            >
              <span className="settings-label" role="cell" dir="auto">
                {actionName(def.id)}
                {!isShortcutAvailable(def.id) && (
                  <span className="shortcut-unavailable">{t("shortcutUnavailable")}</span>
                )}
              </span>
              <span className="settings-control" role="cell">
                {recording === def.id ? (
                  <button
                    className="button small recording"
                    data-recording-shortcut
                    autoFocus
                    onKeyDown={(e) => record(def.id, e)}
                    onBlur={() => setRecording(null)}
                  >
                    {t("shortcutPress")}
                  </button>
                ) : (
                  <button
                    className="button small kbd-button"
                    dir="ltr"
                    onClick={() => setRecording(def.id)}
                    aria-label={`${t("shortcutChange")}: ${actionName(def.id)}`}
                  >
                    {keys.length ? keysText(keys) : t("shortcutNone")}
                  </button>
                )}
                <button
                  className="icon-button small"
                  aria-label={t("shortcutClear")}
                  title={t("shortcutClear")}
                  disabled={!keys.length}
                  onClick={() => bind(def.id, [])}
                >
                  ×
                </button>
              </span>
              {pending?.id === def.id && (
                <div className="shortcut-clash" role="alert">
                  <span>{t("shortcutClash", { keys: keysText(pending.keys), action: pending.clash })}</span>
                  {pending.clashId && (
                    <button
                      className="button small primary"
                      onClick={() => {
                        bind(pending.id, pending.keys, pending.clashId);
                        setPending(null);
                      }}
                    >
                      {t("shortcutReplace")}
                    </button>
                  )}
                  <button className="button small" onClick={() => setPending(null)}>
                    {t("cancel")}
                  </button>
                </div>
              )}
            </div>
          );
        })}
      </div>
    </>
  );
}
