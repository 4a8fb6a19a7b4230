// Starts the account client when the main layout first shows; the screens read its state.
import { useEffect } from "react";
import { accountClient, inShell } from "./account";

export function AccountHost() {
  useEffect(() => {
    if (inShell()) void accountClient.start();
  }, []);
  return null;
}
