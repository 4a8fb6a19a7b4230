// The settings page's account group: the signed-in state with sign-in and sign-out, and the
// user's own AI key (set, replace, remove; once saved, none of it is shown).
import { useCallback, useEffect, useState } from "react";
import { raiseNotice } from "../../host/notices";
import { ask } from "../../shared/overlays";
import { useStore } from "../../store";
import { translate, type StringKey, type StringParams } from "../../strings";
import { accountClient, saveOwnKey, useAccountView } from "./account";
import "./account.css";

function useTexts() {
  const language = useStore((s) => s.language);
  return useCallback((key: StringKey, params?: StringParams) => translate(language, key, params), [language]);
}

function AccountState() {
  const t = useTexts();
  const status = useAccountView((v) => v.status);
  const busy = useAccountView((v) => v.busy);
  const email = useAccountView((v) => v.email);
  const anonymous = useAccountView((v) => v.isAnonymous);
  const error = useAccountView((v) => v.error);
  const who = anonymous || !email ? t("accountAnonymous") : email;
  return (
    <div className="account-state" data-account-status={status} data-account-busy={busy ?? ""}>
      {status === "unavailable" && <p className="settings-note">{t("accountUnavailable")}</p>}
      {status === "loading" && <p className="settings-note">{t("accountLoading")}</p>}
      {status === "signedIn" && (
        <p className="settings-note account-who" dir="auto">
          {t("accountSignedInAs", { email: who })}
        </p>
      )}
      {status === "signedOut" && (
        <p className="settings-note">{busy === "google" ? t("accountWaiting") : t("accountSignedOut")}</p>
      )}
      {error && (
        <p className="settings-note account-error" role="alert">
          {error}
        </p>
      )}
      <div className="settings-actions">
        {status === "signedOut" && busy !== "google" && (
          <button className="button primary" data-action="sign-in" onClick={() => void accountClient.signIn()}>
            {t("accountSignIn")}
          </button>
        )}
        {busy === "google" && (
          <button className="button" data-action="cancel-sign-in" onClick={() => void accountClient.cancelSignIn()}>
            {t("accountCancel")}
          </button>
        )}
        {status === "signedIn" && (
          <button
            className="button"
            data-action="sign-out"
            disabled={busy === "signOut"}
            onClick={() => void accountClient.signOut()}
          >
            {busy === "signOut" ? t("accountSigningOut") : t("accountSignOut")}
          </button>
        )}
      </div>
    </div>
  );
}

function OwnKey() {
  const t = useTexts();
  const key = useStore((s) => s.ownAiKey);
  const [draft, setDraft] = useState("");
  const [busy, setBusy] = useState(false);
  // Nothing typed stays in the field once the user leaves the settings.
  useEffect(() => () => setDraft(""), []);

  const save = async (text: string) => {
    setBusy(true);
    try {
      raiseNotice(await saveOwnKey(text));
      setDraft("");
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="own-key" data-feature="own-ai-key">
      <h3>{t("ownKeyTitle")}</h3>
      <p className="settings-note">{t("ownKeyText")}</p>
      <p className="settings-note" data-own-key={key ? "saved" : "none"}>
        {key ? t("ownKeySaved") : t("ownKeyNone")}
      </p>
      <form
        className="own-key-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (draft.trim()) void save(draft);
        }}
      >
        <input
          className="text-input"
          type="password"
          name="own-ai-key"
          autoComplete="off"
          spellCheck={false}
          dir="ltr"
          placeholder={t("ownKeyPlaceholder")}
          aria-label={t("ownKeyTitle")}
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
        />
        <button className="button" type="submit" data-action="save-own-key" disabled={busy || !draft.trim()}>
          {key ? t("ownKeyReplace") : t("ownKeySave")}
        </button>
        {key && (
          <button
            className="button"
            type="button"
            data-action="remove-own-key"
            disabled={busy}
            onClick={() =>
              void ask({
                title: t("ownKeyRemoveTitle"),
                body: t("ownKeyRemoveBody"),
                confirmLabel: t("ownKeyRemove"),
                danger: true,
              }).then((ok) => {
                if (ok) void save("");
              })
            }
          >
            {t("ownKeyRemove")}
          </button>
        )}
      </form>
    </div>
  );
}

export function AccountSettings() {
  const t = useTexts();
  return (
    <div className="account-panel" data-feature="account">
      <h2>{t("accountTitle")}</h2>
      <AccountState />
      <OwnKey />
    </div>
  );
}
