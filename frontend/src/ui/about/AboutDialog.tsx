import { useEffect, useState } from "react";
import { getVersion } from "../../host/app";
import { mainStoreLoad } from "../../store/mainStore";
import { whatsNewOnStart } from "../../store/welcome";
import { useT } from "../../shared/i18n";
import { useDataFolder } from "../state/store";
import { useStore } from "../../store";
import { useView } from "../state/view";
import { notesFor } from "./changelog";
import { AboutUpdateCheck } from "../../features/updates/UpdatesHost";
import { DialogFrame } from "../../shared/DialogFrame";

function useVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    void getVersion().then(setVersion, () => setVersion(null));
  }, []);
  return version;
}

// The frame the About and What's new dialogs share: the app's icon by the title, and Close.
function AboutFrame({ title, children, onClose }: { title: string; children: React.ReactNode; onClose: () => void }) {
  const t = useT();
  return (
    <DialogFrame
      title={title}
      className="about"
      onClose={onClose}
      icon={<span className="app-icon" aria-hidden="true" />}
      buttons={
        <button className="button primary" autoFocus onClick={onClose}>
          {t("close")}
        </button>
      }
    >
      {children}
    </DialogFrame>
  );
}

export function AboutDialog() {
  const t = useT();
  const version = useVersion();
  const folder = useDataFolder((s) => s.path);
  const close = () => useView.getState().setDialog(null);
  return (
    <AboutFrame title={t("aboutTitle")} onClose={close}>
      <p className="dialog-body">{t("aboutBody")}</p>
      <p className="dialog-body" data-about-version>
        {version ? t("version", { version }) : "\u00a0"}
      </p>
      <p className="dialog-body">
        <span>{t("notesFolder")}: </span>
        <code className="path" dir="ltr">
          {folder ?? "…"}
        </code>
      </p>
      <AboutUpdateCheck />
    </AboutFrame>
  );
}

export function WhatsNewDialog({ version }: { version: string }) {
  const t = useT();
  const language = useStore((s) => s.language);
  const notes = notesFor(version, language) ?? [];
  return (
    <AboutFrame title={t("whatsNewTitle", { version })} onClose={() => useView.getState().setDialog(null)}>
      <ul className="whats-new">
        {notes.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
    </AboutFrame>
  );
}

// After an update, the notes of the new version show once.
export async function checkWhatsNew(): Promise<void> {
  const version = await getVersion().catch(() => null);
  if (!version) return;
  const language = useStore.getState().language;
  if (whatsNewOnStart(version, mainStoreLoad, (v) => notesFor(v, language) !== null))
    useView.getState().setDialog({ kind: "whatsNew", version });
}
