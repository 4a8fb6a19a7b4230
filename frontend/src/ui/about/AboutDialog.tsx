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

function useVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    void getVersion().then(setVersion, () => setVersion(null));
  }, []);
  return version;
}

function Dialog({ title, children, onClose }: { title: string; children: React.ReactNode; onClose: () => void }) {
  const t = useT();
  return (
    <div className="dialog-backdrop" onMouseDown={onClose}>
      <div
        className="dialog about"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="about-head">
          <span className="app-icon" aria-hidden="true" />
          <h2 className="dialog-title">{title}</h2>
        </div>
        {children}
        <div className="dialog-actions">
          <button className="button primary" autoFocus onClick={onClose}>
            {t("close")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function AboutDialog() {
  const t = useT();
  const version = useVersion();
  const folder = useDataFolder((s) => s.path);
  const close = () => useView.getState().setDialog(null);
  return (
    <Dialog title={t("aboutTitle")} onClose={close}>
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
    </Dialog>
  );
}

export function WhatsNewDialog({ version }: { version: string }) {
  const t = useT();
  const language = useStore((s) => s.language);
  const notes = notesFor(version, language) ?? [];
  return (
    <Dialog title={t("whatsNewTitle", { version })} onClose={() => useView.getState().setDialog(null)}>
      <ul className="whats-new">
        {notes.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
    </Dialog>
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
