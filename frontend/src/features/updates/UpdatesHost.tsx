// The automatic check after start, the update prompt, the settings group and the About box's
// check button.
import { useCallback, useEffect, useState } from "react";
import { getVersion } from "../../host/app";
import { useStore } from "../../store";
import { translate, type StringKey, type StringParams } from "../../strings";
import { releaseNoteLines, type InstallFailure } from "./updateClient";
import { updateClient, useUpdateView } from "./updates";
import { DialogFrame } from "../../shared/DialogFrame";
import "./updates.css";

// The prompt's words for a failed install: only a failure on the network asks to check the connection.
const INSTALL_FAILURE_TEXT: Record<NonNullable<InstallFailure>, StringKey> = {
  refused: "updatesInstallRefused",
  signature: "updatesInstallUnsigned",
  failed: "updatesInstallFailed",
};

function useTexts() {
  const language = useStore((s) => s.language);
  return useCallback((key: StringKey, params?: StringParams) => translate(language, key, params), [language]);
}

function useRunningVersion(): string {
  const [version, setVersion] = useState("");
  useEffect(() => {
    void getVersion().then(setVersion, () => undefined);
  }, []);
  return version;
}

function StatusLine() {
  const t = useTexts();
  const status = useUpdateView((v) => v.status);
  const version = useRunningVersion();
  if (status === "checking")
    return (
      <p className="settings-note" data-update-status={status}>
        {t("updatesChecking")}
      </p>
    );
  if (status === "upToDate") {
    return (
      <p className="settings-note" data-update-status={status}>
        {t("updatesUpToDateTitle")}. {t("updatesUpToDateText", { version })}
      </p>
    );
  }
  if (status === "failed") {
    return (
      <p className="settings-note update-failed" data-update-status={status}>
        {t("updatesFailedTitle")}. {t("updatesFailedText")}
      </p>
    );
  }
  if (status === "available") {
    const info = updateClient.view.getState().info;
    return (
      <p className="settings-note" data-update-status={status}>
        {t("updatesAvailableTitle", { version: info?.version ?? "" })}
      </p>
    );
  }
  return (
    <p className="settings-note" data-update-status={status}>
      {"\u00a0"}
    </p>
  );
}

function UpdatePrompt() {
  const t = useTexts();
  const language = useStore((s) => s.language);
  const view = useUpdateView((v) => v);
  const version = useRunningVersion();
  const close = () => updateClient.closePrompt();
  let body: React.ReactNode;
  let title: string;
  if (view.status === "available" && view.info) {
    const lines = releaseNoteLines(view.info, language);
    title = t("updatesAvailableTitle", { version: view.info.version });
    const howToGet = view.info.canInstall ? "updatesAvailableText" : "updatesAvailableElsewhere";
    body = (
      <>
        <p className="dialog-body">{t(howToGet, { currentVersion: view.info.currentVersion })}</p>
        {lines.length > 0 && (
          <>
            <h3 className="update-notes-title">{t("updatesWhatsNew")}</h3>
            <ul className="update-notes" dir="auto">
              {lines.map((line, i) => (
                <li key={i}>{line}</li>
              ))}
            </ul>
          </>
        )}
        {view.installing && (
          <div className="update-progress" role="status">
            <span>{t("updatesInstalling")}</span>
            <progress />
          </div>
        )}
        {view.installFailure && (
          <p className="dialog-body update-failed" role="alert">
            {t(INSTALL_FAILURE_TEXT[view.installFailure])}
          </p>
        )}
      </>
    );
  } else if (view.status === "upToDate") {
    title = t("updatesUpToDateTitle");
    body = <p className="dialog-body">{t("updatesUpToDateText", { version })}</p>;
  } else if (view.status === "failed") {
    title = t("updatesFailedTitle");
    body = <p className="dialog-body">{t("updatesFailedText")}</p>;
  } else {
    title = t("updatesChecking");
    body = (
      <div className="update-progress" role="status">
        <progress />
      </div>
    );
  }
  // A download that failed its signature check would fail it again: the same file is not offered
  // twice. A later check may find another.
  const offerInstall =
    view.status === "available" && view.info?.canInstall === true && view.installFailure !== "signature";
  return (
    <DialogFrame
      title={title}
      className="update-prompt"
      onClose={close}
      data={{ "data-feature": "update-prompt", "data-update-status": view.status }}
      buttons={
        offerInstall ? (
          <>
            <button className="button" data-action="update-later" disabled={view.installing} onClick={close}>
              {t("updatesLater")}
            </button>
            <button
              className="button primary"
              data-action="install-update"
              disabled={view.installing}
              autoFocus
              onClick={() => void updateClient.install()}
            >
              {view.installFailure ? t("updatesTryAgain") : t("updatesInstall")}
            </button>
          </>
        ) : (
          <button className="button primary" data-action="update-close" autoFocus onClick={close}>
            {t("updatesClose")}
          </button>
        )
      }
    >
      {body}
    </DialogFrame>
  );
}

export function UpdatesHost() {
  const open = useUpdateView((v) => v.promptOpen);
  useEffect(() => updateClient.scheduleStartCheck(), []);
  return open ? <UpdatePrompt /> : null;
}

// The settings page's updates group: "Check for updates" opens the prompt with the outcome.
export function UpdatesSettings() {
  const t = useTexts();
  const checking = useUpdateView((v) => v.status === "checking");
  return (
    <div className="updates-panel" data-feature="updates">
      <h2>{t("updatesTitle")}</h2>
      <StatusLine />
      <div className="settings-actions">
        <button
          className="button"
          data-action="check-updates"
          disabled={checking}
          onClick={() => void updateClient.checkWithPrompt()}
        >
          {t("updatesCheck")}
        </button>
      </div>
    </div>
  );
}

// In the About box: the outcome shows on the line; the prompt opens only for an update.
export function AboutUpdateCheck() {
  const t = useTexts();
  const checking = useUpdateView((v) => v.status === "checking");
  return (
    <div className="about-update" data-feature="about-update">
      <StatusLine />
      <button
        className="button"
        data-action="about-check-updates"
        disabled={checking}
        onClick={() => void updateClient.checkQuietly()}
      >
        {t("updatesCheck")}
      </button>
    </div>
  );
}
