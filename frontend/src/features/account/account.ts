// The running page's account client and own-key actions over the core and the main store.
import { useStore as useVanilla } from "zustand";
import { invoke } from "../../host/bridge";
import { useStore } from "../../store";
import { createAccountClient, type AccountView } from "./accountClient";
import { reconcileOwnAiKey, saveOwnAiKey, type OwnKeyDeps } from "./ownAiKey";

export const inShell = (): boolean => typeof window !== "undefined" && Boolean(window.__TOVRIN__);

export const accountClient = createAccountClient({ invoke, now: Date.now });

export function useAccountView<T>(select: (view: AccountView) => T): T {
  return useVanilla(accountClient.view, select);
}

const ownKeyDeps: OwnKeyDeps = {
  invoke,
  get: () => useStore.getState(),
  set: (patch) => useStore.setState(patch),
};

export const reconcileOwnKey = (): Promise<void> => (inShell() ? reconcileOwnAiKey(ownKeyDeps) : Promise.resolve());
export const saveOwnKey = (text: string) => saveOwnAiKey(text, ownKeyDeps);
