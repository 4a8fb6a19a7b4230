// The running page's account client and own-key actions over the core and the main store.
import { useStore as useVanilla } from "zustand";
import { commands } from "../../host/commands";
import { useStore } from "../../store";
import { createAccountClient, type AccountView } from "./accountClient";
import { reconcileOwnAiKey, saveOwnAiKey, settleConnectionMode, type OwnKeyDeps } from "./ownAiKey";

export const inShell = (): boolean => typeof window !== "undefined" && Boolean(window.__TOVRIN__);

export const accountClient = createAccountClient({ commands, now: Date.now });

export function useAccountView<T>(select: (view: AccountView) => T): T {
  return useVanilla(accountClient.view, select);
}

const ownKeyDeps: OwnKeyDeps = {
  commands,
  get: () => useStore.getState(),
  set: (patch) => useStore.setState(patch),
};

let reconciled: Promise<void> | null = null;

// Once per page: a second call shares the first.
export function reconcileOwnKey(): Promise<void> {
  if (!reconciled) reconciled = inShell() ? reconcileOwnAiKey(ownKeyDeps) : Promise.resolve();
  return reconciled;
}

// After the note contents have loaded (and with them any restore from settings.json).
export const settleOwnKeyMode = (): Promise<void> => reconcileOwnKey().then(() => settleConnectionMode(ownKeyDeps));
export const saveOwnKey = (text: string) => saveOwnAiKey(text, ownKeyDeps);
