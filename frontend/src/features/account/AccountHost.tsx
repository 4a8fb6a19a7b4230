// Starts the account client when the main layout first shows; the screens read its state. Once
// the note contents have loaded, the own-key connection is checked again against the stored key.
import { useEffect } from "react";
import { useStore } from "../../store";
import { accountClient, inShell, settleOwnKeyMode } from "./account";

export function AccountHost() {
  const hydrated = useStore((s) => s.noteContentsHydrated);
  useEffect(() => {
    if (inShell()) void accountClient.start();
  }, []);
  useEffect(() => {
    if (hydrated && inShell()) void settleOwnKeyMode();
  }, [hydrated]);
  return null;
}
