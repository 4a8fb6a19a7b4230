// The welcome dialog of a first start: what Tovrin keeps and the keys to begin with. Shown while
// "pemro.welcome" is "pending"; closing it in any way finishes it for good.
import { useEffect, useRef } from "react";
import { create } from "zustand";
import { flushSync } from "react-dom";
import { useT } from "../../shared/i18n";
import { welcomeOnStart } from "../../store/welcome";
import { mainStoreLoad } from "../../store/mainStore";
import { LOCAL_KEYS, writeLocal } from "../../store/localKeys";
import { keysText, primaryKeys } from "../../library/shortcutCatalogue";
import { activeProfile } from "../../library/shortcutProfiles";
import { DialogFrame } from "../../shared/DialogFrame";
import "./welcome.css";

const useWelcome = create<{ open: boolean }>()(() => ({ open: false }));

/** Shows the welcome dialog when this start is owed one. */
export function offerWelcome(): void {
  if (welcomeOnStart(mainStoreLoad)) useWelcome.setState({ open: true });
}

function finish(): void {
  writeLocal(LOCAL_KEYS.welcome, "done");
  flushSync(() => useWelcome.setState({ open: false }));
}

// The shortcuts to begin with, shown with the keys the active profile gives them.
const KEYS: [string, "welcomeKeyPalette" | "welcomeKeyNewNote" | "welcomeKeyQuick" | "welcomeKeyFind"][] = [
  ["palette", "welcomeKeyPalette"],
  ["new-note", "welcomeKeyNewNote"],
  ["open-quick-notes", "welcomeKeyQuick"],
  ["find", "welcomeKeyFind"],
];

export function WelcomeDialog() {
  const t = useT();
  const open = useWelcome((s) => s.open);
  const start = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (open) start.current?.focus();
  }, [open]);
  if (!open) return null;
  const profile = activeProfile();
  return (
    <DialogFrame
      title={t("welcomeTitle")}
      className="welcome-dialog"
      onClose={finish}
      escapeCloses
      buttons={
        <button ref={start} className="button primary" data-action="finish-welcome" onClick={finish}>
          {t("welcomeStart")}
        </button>
      }
    >
      <p className="dialog-body">{t("welcomeText")}</p>
      <ul className="welcome-keys">
        {KEYS.map(([id, what]) => (
          <li key={id}>
            <kbd dir="ltr">{keysText(primaryKeys(profile, id))}</kbd> <span>{t(what)}</span>
          </li>
        ))}
      </ul>
    </DialogFrame>
  );
}
