// Home's offer to set up a profile: shown while the library has no profile notebook, until the user
// set one up, skipped it three times or asked not to see it again.
import { useState } from "react";
import { useT } from "../../../shared/i18n";
import { useStore } from "../../../store";
import { currentConnection } from "../gate";
import { openHubFlow, useHubFlow } from "./HubDialogs";

const MOST_SKIPS = 3;
// A skip holds for the rest of the run; the count decides whether the offer comes back.
let skippedThisRun = false;

export function HubOffer() {
  const t = useT();
  const hub = useStore((s) => s.pemroHub);
  const hasProfile = useStore((s) => s.notebooks.some((nb) => nb.kind === "profile"));
  const flowOpen = useHubFlow((s) => s.open !== null);
  const [skipped, setSkipped] = useState(skippedThisRun);
  if (skipped || hasProfile || flowOpen || hub.dontShowAgain || hub.skipCount >= MOST_SKIPS || !currentConnection().ok)
    return null;
  const setHub = (patch: Partial<typeof hub>) => {
    const s = useStore.getState();
    s.update({ pemroHub: { ...s.pemroHub, ...patch } });
  };
  return (
    <section className="recap hub-offer" data-hub-offer>
      <p>{t("hubOffer")}</p>
      <div className="dialog-actions">
        <button className="button" data-action="hub-offer-never" onClick={() => setHub({ dontShowAgain: true })}>
          {t("hubOfferNever")}
        </button>
        <button
          className="button"
          data-action="hub-offer-skip"
          onClick={() => {
            skippedThisRun = true;
            setSkipped(true);
            setHub({ skipCount: Math.min(MOST_SKIPS, hub.skipCount + 1) });
          }}
        >
          {t("hubOfferSkip")}
        </button>
        <button className="button primary" data-action="hub-offer-setup" onClick={() => openHubFlow("setup")}>
          {t("hubSetup")}
        </button>
      </div>
    </section>
  );
}
